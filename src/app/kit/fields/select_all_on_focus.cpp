#include "app/kit/fields/select_all_on_focus.h"

#include "app/keyboard_habits.h"

#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>

namespace tavlin {

namespace {

class SelectAllOnFocus final : public QObject
{
public:
    explicit SelectAllOnFocus(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        if (event->type() == QEvent::FocusOut)
            m_away = !entersOrLeavesField(event);
        if (event->type() != QEvent::FocusIn)
            return false;
        // A dialog's going gives the keyboard back to the field the operator is typing in:
        // nothing to select. Given the field meanwhile (a failed check's), the operator comes
        // to it. Queued: the mouse press that brought the focus places the caret after this.
        if (entersOrLeavesField(event) || !m_away)
            QMetaObject::invokeMethod(m_edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        m_away = false;
        return false;
    }

private:
    QLineEdit *m_edit;
    bool m_away = false; // the keyboard went to a dialog or another window from here
};

} // namespace

void selectAllOnFocus(QLineEdit *edit)
{
    edit->installEventFilter(new SelectAllOnFocus(edit));
}

} // namespace tavlin
