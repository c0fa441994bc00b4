#include "app/kit/fields/select_all_on_focus.h"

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
        // Queued: the mouse press that brought the focus places the caret after this.
        if (watched == m_edit && event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(m_edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void selectAllOnFocus(QLineEdit *edit)
{
    edit->installEventFilter(new SelectAllOnFocus(edit));
}

} // namespace tavlin
