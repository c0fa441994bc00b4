#include "app/screen_base/wait_overlay.h"

#include "app/colors.h"
#include "core/screen_base/named_timers.h"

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

} // namespace

WaitOverlay *WaitOverlay::of(QWidget *window)
{
    window = window->window();
    if (auto *existing = window->findChild<WaitOverlay *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WaitOverlay(window);
}

WaitOverlay::WaitOverlay(QWidget *window) : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("waitOverlay"));
    setWindowModality(Qt::WindowModal);
    auto *spinner = new Spinner(this);
    auto *text = new QLabel(QStringLiteral("잠시 기다려주세요..."), this);
    text->setObjectName(QStringLiteral("waitText"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 20, 28, 20);
    column->setSpacing(10);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
}

void WaitOverlay::acquire()
{
    if (++m_holders == 1)
        open();
}

void WaitOverlay::release()
{
    if (m_holders == 0)
        return;
    if (--m_holders == 0)
        hide();
}

void WaitOverlay::keyPressEvent(QKeyEvent *event)
{
    event->accept(); // Escape and friends do not close it
}

void WaitOverlay::closeEvent(QCloseEvent *event)
{
    if (m_holders > 0)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace tavlin
