/*
 * Moves the focus to a widget and puts an event filter on it that swallows one plain Tab. The
 * filter, a child of that widget, removes itself at the first key press, click, input method
 * event, focus loss or hiding.
 */
#include "app/kit/fields/move_on.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tavlin {

namespace {

const char *const kSpentTabName = "spentTab";

class SpentTab final : public QObject
{
public:
    explicit SpentTab(QWidget *next) : QObject(next), m_next(next)
    {
        setObjectName(QLatin1String(kSpentTabName));
        next->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_next)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool tab = key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            // The override comes first on a real keyboard: the press itself is the Tab to spend.
            if (tab && event->type() == QEvent::ShortcutOverride)
                return false;
            // Ended before the result is returned, so a second Tab moves the focus as usual.
            end();
            return tab;
        }
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::FocusOut:
        case QEvent::Hide:
            end();
            return false;
        default:
            return false;
        }
    }

private:
    void end()
    {
        m_next->removeEventFilter(this);
        // Deferred, because end() runs inside this object's own eventFilter.
        deleteLater();
        // Until the deletion happens the object is still a child; without its name, moveOnTo
        // doesn't take it for a live filter and makes a new one.
        setObjectName(QString());
    }

    QWidget *m_next;
};

} // namespace

void moveOnTo(QWidget *next)
{
    next->setFocus(Qt::OtherFocusReason);
    if (!next->findChild<QObject *>(QLatin1String(kSpentTabName), Qt::FindDirectChildrenOnly))
        new SpentTab(next);
}

} // namespace tavlin
