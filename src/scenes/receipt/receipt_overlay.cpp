/*
 * Keeps one shade and box on a page for its whole life and puts a fresh ReceiptView into it at
 * each opening. open first runs close, so at most one view is current, then remembers the focused
 * widget of the page and moves the keyboard into the receipt. Escape and the X only emit
 * closeRequested; the owner has to call close, which drops the view and gives the keyboard back.
 */
#include "scenes/receipt/receipt_overlay.h"

#include "app/screen_base/overlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlin {

namespace {

constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 665;

} // namespace

ReceiptOverlay::ReceiptOverlay(QWidget *page) : QObject(page), m_page(page)
{
    QVBoxLayout *body = nullptr;
    QToolButton *closeButton = nullptr;
    m_shade = makeOverlay(page, QStringLiteral("영수증"), &m_box, &body, &closeButton);
    auto *scroll = new QScrollArea(m_box);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("receiptOverlayColumn"));
    content->setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 8, 16, 8);
    auto *header = new QLabel(content);
    header->setObjectName(QStringLiteral("receiptOverlayPicture"));
    header->setPixmap(QPixmap(QStringLiteral(":/images/receipt.png")));
    header->setAlignment(Qt::AlignCenter);
    m_column->addWidget(header);
    scroll->setWidget(content);
    body->addWidget(scroll);
    connect(closeButton, &QToolButton::clicked, this, &ReceiptOverlay::closeRequested);
    m_shade->installEventFilter(this);
    page->installEventFilter(this);
}

void ReceiptOverlay::open(ScreenHost &host, const PaymentResult &payment, int idcustomer)
{
    close();
    // Focus inside the shade is not recorded, since it would be no place to return to; an earlier
    // m_returnTo is then kept.
    if (QWidget *focus = m_page->window()->focusWidget(); focus && !m_shade->isAncestorOf(focus))
        m_returnTo = focus;
    m_view = new ReceiptView(host, payment, idcustomer);
    m_column->addWidget(m_view);
    m_shade->show();
    place();
    m_shade->raise();
    m_view->emailField()->setFocus(Qt::OtherFocusReason);
}

void ReceiptOverlay::close()
{
    // The keyboard goes back where the work was, not to whatever follows the receipt.
    QWidget *focus = m_page->window()->focusWidget();
    // Has to be read before anything is hidden, because Qt moves the focus away from a widget that
    // is being hidden.
    const bool hadFocus = focus && m_shade->isAncestorOf(focus);
    if (m_view) {
        m_view->hide();
        // Deletion waits for the event loop, as close may be running from a signal of the view
        // itself. The pointer is cleared by hand so that view() stops returning the old view at
        // once.
        m_view->deleteLater();
        m_view = nullptr;
    }
    m_shade->hide();
    if (hadFocus && m_returnTo && m_returnTo->isVisible() && m_returnTo->isEnabled())
        m_returnTo->setFocus(Qt::OtherFocusReason);
}

bool ReceiptOverlay::isOpen() const
{
    // isHidden looks at the shade's own state, so the overlay still counts as open while the page
    // around it is not visible.
    return !m_shade->isHidden();
}

void ReceiptOverlay::place()
{
    m_shade->setGeometry(m_page->rect());
    // The box keeps 10 units free on each side of a small page: a page of 1000 by 800 gives 400 by
    // 665 at (300, 67), and one of 360 by 500 gives 340 by 480 at (10, 10).
    const QSize size(std::min(kBoxWidth, m_page->width() - 20), std::min(kBoxHeight, m_page->height() - 20));
    m_box->setGeometry(
        QRect(QPoint((m_page->width() - size.width()) / 2, (m_page->height() - size.height()) / 2), size));
}

bool ReceiptOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already given the page its new size when this event arrives, so place can read it.
    // The event is passed on, as the page needs it too.
    if (watched == m_page && event->type() == QEvent::Resize)
        place();
    if (watched == m_shade && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavlin
