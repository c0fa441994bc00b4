#include "app/keyboard_habits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace tavlin {

namespace {

const char *const kRingName = "focusRing";

bool isEnterKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// The window whose child window w is (a dialog's owner), or none for a main window.
QWidget *ownerOf(const QWidget *w)
{
    return w->parentWidget() ? w->parentWidget()->window() : nullptr;
}

bool isOrBelongsTo(QWidget *w, const QWidget *owner)
{
    for (; w; w = ownerOf(w))
        if (w == owner)
            return true;
    return false;
}

// The modal dialog on top that keeps the operator's input from window (the window itself, or
// a dialog beside it such as the wait dialog), or none.
QWidget *modalOver(QWidget *window)
{
    // The modal dialog shown last is the one on top.
    QWidget *modal = QApplication::activeModalWidget();
    if (!window || !modal || !modal->isVisible())
        return nullptr;
    window = window->window();
    // Its own dialogs and menus are above it.
    if (isOrBelongsTo(window, modal))
        return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal)
        return modal;
    // A window-modal dialog blocks the windows it belongs to, and every dialog of theirs.
    for (QWidget *owner = ownerOf(modal); owner; owner = ownerOf(owner))
        if (isOrBelongsTo(window, owner))
            return modal;
    return nullptr;
}

// Raises the modal dialog over window, if one is open, and gives it the keys: Qt leaves them
// where the window system put them, and drops them there while that window is blocked.
// False when none is open.
bool activateModalOver(QWidget *window)
{
    QWidget *modal = modalOver(window);
    if (!modal)
        return false;
    modal->raise();
    modal->activateWindow();
    return true;
}

class KeyboardHabits final : public QObject
{
public:
    explicit KeyboardHabits(QApplication &app) : QObject(&app)
    {
        setObjectName(QStringLiteral("keyboardHabits"));
        app.installEventFilter(this);
        connect(&app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Push and tool buttons only: Enter on a check box or a radio button stays the
            // form's (the next field, or the form's confirm).
            auto *button = qobject_cast<QAbstractButton *>(watched);
            if (!qobject_cast<QPushButton *>(watched) && !qobject_cast<QToolButton *>(watched))
                button = nullptr;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (button && button->hasFocus() && button->isEnabled() && isEnterKey(key)) {
                if (!key->isAutoRepeat())
                    button->click();
                return true;
            }
            break;
        }
        case QEvent::WindowActivate:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
                m_lastActive = static_cast<QWidget *>(watched);
                passOnToModal(m_lastActive);
            }
            break;
        case QEvent::ApplicationDeactivate:
            m_lastActive = nullptr;
            break;
        case QEvent::Hide:
            if (watched->isWidgetType())
                returnActivation(static_cast<QWidget *>(watched));
            if (watched->isWidgetType() && m_watched.contains(static_cast<QWidget *>(watched)))
                place();
            break;
        case QEvent::ParentChange:
            if (watched->isWidgetType() && m_watched.contains(static_cast<QWidget *>(watched)))
                follow(m_target);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (watched->isWidgetType() && m_watched.contains(static_cast<QWidget *>(watched)))
                place();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QWidget *now)
    {
        // Every text box of the desk is one field of its form: Tab goes on, never types.
        if (auto *text = qobject_cast<QPlainTextEdit *>(now))
            text->setTabChangesFocus(true);
        else if (auto *rich = qobject_cast<QTextEdit *>(now))
            rich->setTabChangesFocus(true);
        for (const QPointer<QWidget> &w : std::as_const(m_watched))
            if (w)
                w->removeEventFilter(this);
        m_watched.clear();
        m_target = now;
        bringIntoSight(now);
        // Scrolling and layouts move an ancestor, not the focused widget itself.
        for (QWidget *w = now; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            w->installEventFilter(this);
            m_watched << w;
        }
        place();
    }

    // What takes the keyboard comes into sight whole, ring and all, in every scrolling form
    // around it: Tab alone brings a text box's caret line only, and a screen that moves the
    // keyboard itself brings nothing. Not under a click: the widget would slip away from
    // under the release.
    static void bringIntoSight(QWidget *now)
    {
        if (!now || !now->isVisible() || QApplication::mouseButtons() != Qt::NoButton)
            return;
        constexpr int kRing = 2;
        for (QWidget *w = now->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(w);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(now))
                continue;
            // A widget larger than the view shows from its top left.
            const QSize seen = area->viewport()->size();
            const QPoint at = now->mapTo(area->widget(), QPoint(0, 0));
            const int width = std::min(now->width(), seen.width());
            const int height = std::min(now->height(), seen.height());
            area->ensureVisible(at.x() + width / 2, at.y() + height / 2, width / 2 + kRing, height / 2 + kRing);
        }
    }

    // A dialog that closes hands the keyboard back: to the dialog still open over its window
    // (a question the wait dialog covered for a moment), else to the window it came from,
    // which that dialog would keep from taking keys. Desktops do it themselves; without a window
    // manager nobody does, and the keys would go nowhere.
    void returnActivation(QWidget *closed)
    {
        if (!closed->isWindow() || closed->windowType() == Qt::Popup || closed->windowType() == Qt::ToolTip)
            return;
        QWidget *parent = closed->parentWidget();
        if (!parent || m_lastActive != closed || QApplication::activeWindow())
            return;
        QPointer<QWidget> back = parent->window();
        QMetaObject::invokeMethod(
            this,
            [back] {
                if (QApplication::activeWindow())
                    return;
                if (back && back->isVisible() && !activateModalOver(back))
                    back->activateWindow();
            },
            Qt::QueuedConnection);
    }

    // A click on a blocked window makes it the active one (Qt's own relay of the keys to the
    // modal dialog ends at that window), and Qt drops the keys it then gets: the dialog on
    // top takes them, once Qt has finished activating the window.
    void passOnToModal(QWidget *activated)
    {
        if (!modalOver(activated))
            return;
        QMetaObject::invokeMethod(
            this,
            [activated = QPointer<QWidget>(activated)] {
                if (activated && QApplication::activeWindow() == activated)
                    activateModalOver(activated);
            },
            Qt::QueuedConnection);
    }

    QWidget *ringFor(QWidget *window)
    {
        if (QWidget *ring = focusRingOf(window))
            return ring;
        auto *ring = new QWidget(window);
        ring->setObjectName(QLatin1String(kRingName));
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        ring->setAttribute(Qt::WA_StyledBackground);
        ring->setFocusPolicy(Qt::NoFocus);
        m_rings << ring;
        return ring;
    }

    void place()
    {
        QWidget *target = m_target;
        QWidget *window = target ? target->window() : nullptr;
        for (const QPointer<QWidget> &ring : std::as_const(m_rings))
            if (ring && ring->parentWidget() != window)
                ring->hide();
        if (!target || target == window || !target->isVisible()) {
            if (QWidget *ring = window ? focusRingOf(window) : nullptr)
                ring->hide();
            return;
        }
        // The ring sits just outside the widget, cut where a scrolling ancestor cuts it.
        QRect area(target->mapTo(window, QPoint(0, 0)), target->size());
        area.adjust(-2, -2, 2, 2);
        for (QWidget *w = target->parentWidget(); w && w != window; w = w->parentWidget())
            area &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        QWidget *ring = ringFor(window);
        if (area.width() < 4 || area.height() < 4) {
            ring->hide();
            return;
        }
        ring->setGeometry(area);
        ring->show();
        ring->raise();
    }

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_lastActive;
    QList<QPointer<QWidget>> m_watched;
    QList<QPointer<QWidget>> m_rings;
};

} // namespace

void installKeyboardHabits(QApplication &app)
{
    if (app.findChild<QObject *>(QStringLiteral("keyboardHabits"), Qt::FindDirectChildrenOnly))
        return;
    new KeyboardHabits(app);
}

bool entersOrLeavesField(const QEvent *event)
{
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QWidget *focusRingOf(QWidget *window)
{
    return window ? window->findChild<QWidget *>(QLatin1String(kRingName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace tavlin
