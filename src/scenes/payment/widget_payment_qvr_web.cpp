// The payment panel's customer-direct payment: its section and the waiting overlay.
#include "scenes/payment/widget_payment_qvr.h"

#include "core/payment/qvr_payment_state.h"
#include "core/payment/web_payment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlin {

// Builds the section whose button starts a payment made by the customer. What happens while
// waiting for it is shown by the overlay, not here.
QWidget *QvrPaymentView::buildDirectPay()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("・고객 직접 결제"), box);
    title->setObjectName(QStringLiteral("qvrSectionTitle"));
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("고객이 직접 카드번호를 입력하거나, 카카오페이, 앱카드를 이용하여 결제합니다."), box);
    text->setObjectName(QStringLiteral("qvrWebText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    // Read once, while the panel is built: both the button's text and whether it can be pressed
    // depend on it. With the id 0 the button stays disabled, and redraw does not look at the id
    // again.
    const int idsmsconf = m_state->idsmsconf();
    m_directPay = new QPushButton(directPayButtonText(idsmsconf), box);
    m_directPay->setObjectName(QStringLiteral("qvrWebStart"));
    m_directPay->setEnabled(idsmsconf != 0);
    connect(m_directPay, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->onDirectPayPressed();
    });
    layout->addWidget(m_directPay);
    return box;
}

// Builds what takes the place of the scroll area while a web payment is awaited. The status line
// and the leave button get their texts in redrawWaiting, so they start empty; the stretches above
// and below keep the rows in the middle.
QWidget *QvrPaymentView::buildWaitingOverlay()
{
    auto *shade = new QFrame(this);
    shade->setObjectName(QStringLiteral("qvrWebShade"));
    auto *outer = new QVBoxLayout(shade);
    outer->addStretch();
    m_waitLine = new QLabel(shade);
    m_waitLine->setObjectName(QStringLiteral("qvrWebStatus"));
    m_waitLine->setAlignment(Qt::AlignCenter);
    m_waitLine->setWordWrap(true);
    outer->addWidget(m_waitLine);

    auto *row = new QHBoxLayout;
    row->addStretch();
    m_checkState = new QPushButton(QStringLiteral("결제상태조회"), shade);
    m_checkState->setObjectName(QStringLiteral("qvrWebCheck"));
    m_leave = new QPushButton(shade);
    m_leave->setObjectName(QStringLiteral("qvrWebLeave"));
    row->addWidget(m_checkState);
    row->addWidget(m_leave);
    row->addStretch();
    outer->addLayout(row);

    auto *withdrawRow = new QHBoxLayout;
    withdrawRow->addStretch();
    // Needs no member, since its text and state stay as they are set here.
    auto *withdraw = new QPushButton(QStringLiteral("웹결제진행 취소"), shade);
    withdraw->setObjectName(QStringLiteral("qvrWebWithdraw"));
    withdrawRow->addWidget(withdraw);
    withdrawRow->addStretch();
    outer->addLayout(withdrawRow);
    outer->addStretch();

    connect(m_checkState, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->webPayment().checkState();
    });
    connect(m_leave, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->webPayment().leaveWithoutWaiting();
    });
    connect(withdraw, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->webPayment().withdraw();
    });
    // Hidden explicitly, because a child that was not hidden would appear together with the panel.
    shade->hide();
    return shade;
}

// Brings the overlay into line with the web payment. The texts are set on each call, since they
// can change while the waiting goes on; the switch between card and overlay comes after them.
void QvrPaymentView::redrawWaiting()
{
    if (!m_state)
        return;
    const WebPayment &web = m_state->webPayment();
    m_waitLine->setText(web.statusLine());
    m_leave->setText(web.leaveButtonText());
    const bool waiting = web.waiting();
    // With nothing to switch, the keyboard is left alone; otherwise each change of the status line
    // would pull it back to the first button.
    if (waiting == m_waitingOverlay->isVisible())
        return;
    // The window's keyboard, also while a question over it has the keys.
    QWidget *focus = window()->focusWidget();
    // Has to be found out before the overlay is hidden, which would move the focus. When the
    // waiting ends, a keyboard that was elsewhere in the window stays there.
    const bool onOverlay = focus && m_waitingOverlay->isAncestorOf(focus);
    m_scroll->setVisible(!waiting);
    m_waitingOverlay->setVisible(waiting);
    // The keyboard goes with what is shown: the overlay's first button, or back to the card.
    if (waiting)
        m_checkState->setFocus(Qt::OtherFocusReason);
    else if (onOverlay)
        focusFirstCardBox();
}

} // namespace tavlin
