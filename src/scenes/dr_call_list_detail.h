#pragma once

#include <QFrame>

#include "models/model_dr_call_item.h"

namespace tavlin {

struct DrCallSelectionInputs;

// The detail area of the selected row: state badge, particulars, the action buttons of its
// state and the driver and hand-over boxes. Built only for the selected row whose call is
// loaded; the board drops it when the selection or the row changes.
//
// The per-call actions, payments, driver assignment and hand-over are wired by their own
// board parts; until then their buttons are shown by the rules of the row's state but
// cannot be pressed.
class DrCallDetailView final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallDetailView)

public:
    DrCallDetailView(const DrCallItem &item, DrCallSelectionInputs &inputs, QWidget *parent = nullptr,
                     bool driversLoaded = false);

signals:
    void notice(const QString &text);
    // "고객관리": the board checks for a card payment not yet applied first.
    void customerSelected(int idbranch, const QString &telno);

private:
    QWidget *buildParticulars(const DrCallItem &item);
    QWidget *buildButtons(const DrCallItem &item, bool driversLoaded);
    QWidget *buildBoxes(const DrCallItem &item, bool driversLoaded);

    DrCallSelectionInputs &m_inputs;
};

} // namespace tavlin
