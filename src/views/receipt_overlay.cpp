/*
 * Lays a receipt over another widget, in a centred box on a shade that covers it. The frame is
 * built once in the constructor, while show() makes a new ReceiptView for each payment and hide()
 * discards it. The close button and Escape do not hide anything themselves: they call
 * closeRequested, and whoever supplied it decides whether to call hide(). An event filter on the
 * covered widget keeps shade and box in place when it is resized.
 */
#include "views/receipt_overlay.h"

#include "app/overlay.h"
#include "views/widget_receipt.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

// The covered widget becomes the parent, so the overlay is deleted with it. closeRequested must
// hold a function, as it is called without a check.
ReceiptOverlay::ReceiptOverlay(QWidget *over, std::function<void()> closeRequested)
    : QObject(over), m_over(over), m_closeRequested(std::move(closeRequested))
{
    QVBoxLayout *body = nullptr;
    QToolButton *close = nullptr;
    m_shade = makeOverlay(over, QStringLiteral("영수증"), &m_box, &body, &close);
    auto *scroll = new QScrollArea(m_box);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("receiptOverlayColumn"));
    content->setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 8, 16, 8);
    auto *picture = new QLabel(content);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/receipt.png")));
    picture->setAlignment(Qt::AlignCenter);
    m_column->addWidget(picture);
    scroll->setWidget(content);
    body->addWidget(scroll);
    connect(close, &QToolButton::clicked, this, [this] { m_closeRequested(); });
    over->installEventFilter(this);
    m_shade->installEventFilter(this);
}

void ReceiptOverlay::show(ScreenHost &host, const PaymentResult &payment, int idcustomer)
{
    // Discards the view of an earlier call, so two receipts never stand in the column together.
    hide();
    m_view = new ReceiptView(host, payment, idcustomer);
    m_column->addWidget(m_view);
    m_shade->show();
    place();
    // Brings the shade above siblings that were created or raised after it.
    m_shade->raise();
    m_view->emailField()->setFocus(Qt::OtherFocusReason);
}

void ReceiptOverlay::hide()
{
    if (m_view) {
        m_view->hide();
        // Deletion waits for the event loop, because hide() may be called from a handler of the
        // view itself. It is hidden at once so that it does not show until then.
        m_view->deleteLater();
        m_view = nullptr;
    }
    m_shade->hide();
}

ReceiptView *ReceiptOverlay::view() const
{
    return m_view;
}

bool ReceiptOverlay::isShown() const
{
    // Asks about the shade relative to m_over, so the answer can be true while m_over itself is
    // not on screen.
    return m_shade->isVisibleTo(m_over);
}

void ReceiptOverlay::place()
{
    m_shade->setGeometry(m_over->rect());
    // Leaves at least 10 pixels on either side: with m_over 400 wide and kBoxWidth above 380, the
    // box is 380 wide and starts at 10.
    const QSize size(std::min(kBoxWidth, m_over->width() - 20), std::min(kBoxHeight, m_over->height() - 20));
    m_box->setGeometry(
        QRect(QPoint((m_over->width() - size.width()) / 2, (m_over->height() - size.height()) / 2), size));
}

bool ReceiptOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_over && event->type() == QEvent::Resize)
        place();
    // Keys that the focused field leaves unhandled travel up through its parents, which is how
    // Escape reaches the shade.
    if (watched == m_shade && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavlin
