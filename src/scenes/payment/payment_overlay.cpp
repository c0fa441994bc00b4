/*
 * Keeps one payment view in a shaded box over a page: open() builds the view and close() discards
 * it, while the shade and the box stay for the next time. The close button asks the view, whose
 * closeRequested is passed on as the overlay's own; the view stays until close() is called. Resize
 * events of the page are watched to keep the box centred.
 */
#include "scenes/payment/payment_overlay.h"

#include "app/screen_base/overlay.h"
#include "core/editor/call_view_layout.h"
#include "core/home/data_home.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlin {

PaymentOverlay::PaymentOverlay(QWidget *page) : QObject(page), m_page(page)
{
    QToolButton *closeButton = nullptr;
    m_shade = makeOverlay(page, QStringLiteral("결제 진행"), &m_box, &m_column, &closeButton);
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (m_view)
            m_view->requestClose();
        else
            emit closeRequested();
    });
    page->installEventFilter(this);
}

void PaymentOverlay::open(ScreenHost &host, const QvrPaymentArgs &args, QvrPaymentResultFn onResult)
{
    // With a view already open, the new args and onResult go unused and the box keeps the height
    // of the first amount.
    if (!m_view) {
        if (QWidget *focus = m_page->window()->focusWidget(); focus && !m_shade->isAncestorOf(focus))
            m_returnTo = focus;
        m_amount = args.amount;
        m_view = new QvrPaymentView(host, args, std::move(onResult), m_box);
        connect(m_view, &QvrPaymentView::closeRequested, this, &PaymentOverlay::closeRequested);
        m_column->addWidget(m_view);
    }
    m_shade->show();
    place();
    m_shade->raise();
    m_view->focusFirstCardBox();
}

void PaymentOverlay::close()
{
    // The keyboard goes back where the work was, not to whatever follows the overlay.
    QWidget *focus = m_page->window()->focusWidget();
    // Read before the view and the shade are hidden, because hiding moves the focus.
    const bool hadFocus = focus && m_shade->isAncestorOf(focus);
    if (m_view) {
        // deleteLater lets the view finish a signal of its own that may have led here.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = nullptr;
    m_shade->hide();
    if (hadFocus && m_returnTo && m_returnTo->isVisible() && m_returnTo->isEnabled())
        m_returnTo->setFocus(Qt::OtherFocusReason);
}

void PaymentOverlay::place()
{
    m_shade->setGeometry(m_page->rect());
    // At least 8 pixels of the page stay free: a page 300 wide allows a box of at most 292, which
    // then starts 4 from the left.
    const int width = std::min(call_editor::kPaymentBoxWidth, std::max(0, m_page->width() - 8));
    const int height = std::min(call_editor::paymentBoxHeight(m_amount, DataHome::installmentMinimum),
                                std::max(0, m_page->height() - 8));
    m_box->setFixedSize(width, height);
    m_box->move((m_page->width() - width) / 2, (m_page->height() - height) / 2);
}

bool PaymentOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The page already has its new size here, and the event still goes on to it.
    if (watched == m_page && event->type() == QEvent::Resize && m_view)
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace tavlin
