#pragma once

#include <QFrame>
#include <QList>

#include <map>

#include "core/board/dr_call_list_filters.h"
#include "records/call/dr_call_item.h"

class QLineEdit;
class QPushButton;

namespace tavlin {

class RadioGroup;

struct DrCallSelectionInputs;
struct HandoverInputs;
struct HandoverProgramInputs;

// The detail area of the selected row: state badge, particulars, the action buttons of its
// state and the driver and hand-over boxes. Built only for the selected row whose call is
// loaded; the board drops it when the selection or the row changes, and keeps it (with what
// is typed in it) when only the driver list or the hand-over settings come in later.
//
// Every button asks through actionRequested; the board binds the handlers by action. The
// hand-over boxes edit `handover` itself.
class DrCallDetailView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallDetailView)

public:
    DrCallDetailView(const DrCallItem &item, DrCallSelectionInputs &inputs, HandoverInputs &handover,
                     QWidget *parent = nullptr, bool driversLoaded = false);

    int iddrcall() const { return m_iddrcall; }
    // The button of an action, when this row shows it.
    QPushButton *button(DetailAction action) const;
    // Every action button with its action, in the order built.
    const QList<std::pair<DetailAction, QPushButton *>> &actionButtons() const { return m_buttons; }
    // The driver box takes the driver line (no box: the line is dropped).
    void setDriverLine(QWidget *line);
    // The driver box of an assignable call shows once the driver list is in.
    void showDriverBox(bool driversLoaded);
    // Empties the external driver's fields.
    void clearExternalDriver();
    // The hand-over boxes show the inputs as they now stand; false when the inputs now ask
    // for other boxes (a program switched on or off), which only a new detail can show.
    bool followHandover();

signals:
    void actionRequested(tavlin::DetailAction action, int iddrcall);

private:
    QPushButton *actionButton(DetailAction action, const QString &label, const char *face, QWidget *parent);
    QWidget *buildParticulars(const DrCallItem &item);
    QWidget *buildButtons(const DrCallItem &item, bool driversLoaded);
    QWidget *buildBoxes(const DrCallItem &item, bool driversLoaded);

    DrCallSelectionInputs &m_inputs;
    HandoverInputs &m_handover;
    const int m_iddrcall;
    QList<std::pair<DetailAction, QPushButton *>> m_buttons;
    QFrame *m_driverBox = nullptr;
    QList<QLineEdit *> m_externalDriverFields;
    // Each hand-over box built, with the inputs it edits.
    struct HandoverBox
    {
        HandoverProgramInputs *in;
        QLineEdit *did;
        RadioGroup *regType;
    };
    QList<HandoverBox> m_handoverBoxes;
    // The programs switched on when the boxes were built.
    QList<bool> m_handoverUse;
};

} // namespace tavlin
