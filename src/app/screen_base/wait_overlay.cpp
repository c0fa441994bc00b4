#include "app/screen_base/wait_overlay.h"

#include "app/colors.h"
#include "app/screen_base/alert_dialog.h"
#include "core/screen_base/named_timers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlin {

namespace {

// A turning arc; it turns only while visible.
class Spinner final : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        m_timers.startRepeating(kTurn, 40, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
    }
    void hideEvent(QHideEvent *) override { m_timers.stop(kTurn); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(seedColor, 4, Qt::SolidLine, Qt::RoundCap));
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.drawArc(r, -m_angle * 16, 270 * 16);
    }

private:
    static inline const QString kTurn = QStringLiteral("turn");
    QtNamedTimers m_timers;
    int m_angle = 0;
};

// What the operator does to a window; the wait keeps it from the window below, as Qt keeps
// what the window system brings from a window a modal one blocks.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool isAltF4(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_F4 && key->modifiers() == Qt::AltModifier;
}

} // namespace

WaitOverlay *WaitOverlay::of(QWidget *window)
{
    window = window->window();
    if (auto *existing = window->findChild<WaitOverlay *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WaitOverlay(window);
}

bool WaitOverlay::heldOver(QWidget *window)
{
    const auto *overlay = window->window()->findChild<WaitOverlay *>(QString(), Qt::FindDirectChildrenOnly);
    return overlay && overlay->holders() > 0;
}

bool WaitOverlay::heldForWork(QWidget *window)
{
    const auto *overlay = window->window()->findChild<WaitOverlay *>(QString(), Qt::FindDirectChildrenOnly);
    return overlay && overlay->m_holders > overlay->m_requestHolders;
}

WaitOverlay::WaitOverlay(QWidget *window) : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("waitOverlay"));
    // Never the window with the keys: its window keeps them (the wait keeps them from it),
    // or the alert over it does; hiding, it has none the window manager could hand back to a
    // window an alert blocks.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    auto *spinner = new Spinner(this);
    auto *text = new QLabel(QStringLiteral("잠시 기다려주세요..."), this);
    text->setObjectName(QStringLiteral("waitText"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 20, 28, 20);
    column->setSpacing(10);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
}

void WaitOverlay::acquire(WaitHold hold)
{
    if (hold == WaitHold::request)
        ++m_requestHolders;
    if (++m_holders > 1)
        return;
    qApp->installEventFilter(this);
    // Centred here: a window manager places a dialog that is not modal where it likes,
    // unless the program named its place.
    adjustSize();
    adjustPosition(parentWidget());
    show();
    // An alert or question already open over the window stays above, and keeps the keys.
    if (auto *alert = qobject_cast<AlertDialog *>(QApplication::activeModalWidget());
        alert && alert->parentWidget() == parentWidget()) {
        alert->raise();
        alert->activateWindow();
    }
}

void WaitOverlay::release(WaitHold hold)
{
    // Only a hold of its own kind: a read's never ends the wait that work holds, nor the reverse.
    if ((hold == WaitHold::request ? m_requestHolders : m_holders - m_requestHolders) == 0)
        return;
    if (hold == WaitHold::request)
        --m_requestHolders;
    if (--m_holders > 0)
        return;
    qApp->removeEventFilter(this);
    hide();
}

bool WaitOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (!event->spontaneous() || !isInput(event->type()) || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    QWidget *target = static_cast<QWidget *>(watched)->window();
    // Alerts and questions are what the operator answers meanwhile; the rest of the window,
    // its other dialogs included, waits.
    if (target == this || qobject_cast<AlertDialog *>(target))
        return false;
    // Kept from the window, its Alt+F4 would end nowhere where no window manager takes it.
    if (target == parentWidget() && isAltF4(event))
        askToCloseWindow();
    for (QWidget *w = target; w; w = w->parentWidget())
        if (w == parentWidget())
            return true;
    return false;
}

void WaitOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape and friends do not end a wait. Alt+F4 reaches the dialog itself where no
    // window manager takes it first.
    if (isAltF4(event))
        askToCloseWindow();
    event->accept();
}

void WaitOverlay::closeEvent(QCloseEvent *event)
{
    if (m_holders == 0) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    // The window system's close of the dialog is the operator's close of the window; code
    // never ends a wait this way.
    if (event->spontaneous())
        askToCloseWindow();
}

void WaitOverlay::askToCloseWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

} // namespace tavlin
