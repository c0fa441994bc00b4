// The call editor panel: the call history and the card payment laid over the form.
#include "scenes/editor/widget_call_view.h"

#include "app/screen_base/overlay.h"
#include "app/screen_base/scene_common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/public.h"
#include "core/editor/call_view_controller.h"
#include "core/home/data_home.h"
#include "records/call/dr_call.h"
#include "scenes/payment/widget_payment_qvr.h"

namespace tavlin {

using namespace call_editor;

namespace {

// A type below zero or past the end of the table gives an empty name, so the history row still
// shows its date and fee.
QString callTypeName(int callType)
{
    const auto &names = DrCall::callTypeString;
    const std::string_view name = callType >= 0 && size_t(callType) < names.size() ? names[size_t(callType)] : "";
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

// Creates both overlays once. It has to run before followHistory, followPayment and placeOverlays,
// which use the overlay pointers without a null check. The X of the history asks the controller to
// hide it and does not touch the widget, so the controller's state stays the one that
// followHistory reads.
void DrCallView::buildOverlays()
{
    QVBoxLayout *historyBody = nullptr;
    QToolButton *historyClose = nullptr;
    m_historyOverlay = makeOverlay(this, QStringLiteral("과거 이력보기"), &m_historyBox, &historyBody, &historyClose);
    auto *scroll = new QScrollArea(m_historyBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("historyList"));
    rows->setAttribute(Qt::WA_StyledBackground);
    m_historyList = new QVBoxLayout(rows);
    m_historyList->setContentsMargins(8, 4, 8, 4);
    scroll->setWidget(rows);
    historyBody->addWidget(scroll);
    connect(historyClose, &QToolButton::clicked, this, [this] { m_controller.setCallHistoryVisible(false); });

    QToolButton *paymentClose = nullptr;
    m_paymentOverlay = makeOverlay(this, QStringLiteral("결제 진행"), &m_paymentBox, &m_paymentBody, &paymentClose);
    // The payment view decides whether it may go (a payment may still be in progress).
    connect(paymentClose, &QToolButton::clicked, this, [this] {
        // When no payment view was created there is nothing to ask, and the X closes the overlay
        // itself.
        if (auto *view = qobject_cast<QvrPaymentView *>(m_paymentView.data()))
            view->requestClose();
        else
            closePaymentOverlay();
    });
}

// isVisibleTo(this) tells whether the overlay would show if the panel did, so the answer stays
// right while the panel itself is hidden, where isVisible() would say false.
bool DrCallView::paymentOverlayShown() const
{
    return m_paymentOverlay->isVisibleTo(this);
}

void DrCallView::followHistory()
{
    const DrCallViewController &c = m_controller;
    const bool visible = c.callHistoryVisible();
    m_historyOverlay->setVisible(visible);
    if (!visible)
        return;
    m_historyOverlay->raise();
    placeOverlays();
    // The list is loaded once per editor.
    const auto &history = c.callHistory();
    // The number of rows built last time stands for the list, so reopening the history keeps the
    // rows already there.
    if (m_historyShownFor == int(history.size()))
        return;
    m_historyShownFor = int(history.size());
    // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. The
    // trailing stretch has no widget; deleting its null pointer does nothing.
    while (QLayoutItem *item = m_historyList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < history.size(); ++i) {
        const Call2 &call = history[i].call;
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("historyRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        QStringList lines{QString::fromStdString(call.regdate) + QStringLiteral("  ")
                          + formatNumber(0, double(call.fee)) + QStringLiteral("원  ") + callTypeName(call.callType)};
        lines << QStringLiteral("출발: ") + QString::fromStdString(call.start);
        const std::string *vias[] = {&call.via1, &call.via2, &call.via3};
        // Empty stops are skipped but keep their number: with via1 empty and via2 filled, the row
        // shows "경유2" and no "경유1".
        for (int k = 0; k < 3; ++k)
            if (!vias[k]->empty())
                lines << QStringLiteral("경유%1: ").arg(k + 1) + QString::fromStdString(*vias[k]);
        lines << QStringLiteral("도착: ") + QString::fromStdString(call.dest);
        auto *text = new QLabel(lines.join(u'\n'), row);
        text->setWordWrap(true);
        auto *use = new QPushButton(QStringLiteral("사용"), row);
        use->setObjectName(QStringLiteral("callViewButton"));
        // The button remembers an index, not the call. The click looks it up in the controller's
        // present list, and the bounds check drops it if that list has become shorter.
        connect(use, &QPushButton::clicked, this, [this, i] {
            const auto &items = m_controller.callHistory();
            if (i < items.size())
                m_controller.onReuseCallSelected(items[i]);
        });
        line->addWidget(text, 1);
        line->addWidget(use, 0, Qt::AlignVCenter);
        // The row was created without a parent; adding it to the layout hands it to the list
        // widget, which then owns it.
        m_historyList->addWidget(row);
    }
    // The stretch takes the spare height so that a few rows stay at the top. The clearing loop
    // above removes it before the next rebuild.
    m_historyList->addStretch();
}

// Brings the overlay in line with the controller and may run repeatedly while the payment is open:
// an existing view is kept, and the focus is set only on the run that opens the overlay.
void DrCallView::followPayment()
{
    const DrCallViewController &c = m_controller;
    if (!c.paymentOverlayVisible()) {
        // The view's closeRequested leads through closePaymentOverlay to the controller, so the
        // view may still be on the call stack here. deleteLater() waits until it has returned.
        if (m_paymentView)
            m_paymentView->deleteLater();
        // Cleared at once, because the deferred deletion may come later than the next opening,
        // which would then find the old view and not build a new one.
        m_paymentView = nullptr;
        m_paymentOverlay->hide();
        return;
    }
    m_paymentBoxHeight = call_editor::paymentBoxHeight(c.payment().card, DataHome::installmentMinimum);
    // A branch without payment rules gets the header and its X only.
    if (!m_paymentView && m_host && !c.feeCalcData().paymConf.empty()) {
        // The callback holds the panel through a QPointer, so a result that arrives after the
        // panel is gone is dropped.
        auto *view = new QvrPaymentView(
            *m_host, c.paymentViewArgs(),
            [self = QPointer<DrCallView>(this)](std::optional<PaymentResult> result, std::optional<QString> memo,
                                                int idpaymweb) {
                if (self)
                    self->m_controller.onPaymentResult(std::move(result), std::move(memo), idpaymweb);
            },
            m_paymentBox);
        connect(view, &QvrPaymentView::closeRequested, this, &DrCallView::closePaymentOverlay);
        m_paymentBody->addWidget(view);
        m_paymentView = view;
    }
    // Has to be read before show(), after which it would be false on the opening run too, and the
    // payment would not get the focus.
    const bool opens = m_paymentOverlay->isHidden();
    m_paymentOverlay->show();
    m_paymentOverlay->raise();
    // The history is drawn above the payment.
    if (m_historyOverlay->isVisibleTo(this))
        m_historyOverlay->raise();
    placeOverlays();
    // Keys go to the payment from the start: digits typed behind the shade would change
    // the split while the view charges the old amount.
    if (opens) {
        auto *view = qobject_cast<QvrPaymentView *>(m_paymentView.data());
        if (view)
            view->focusFirstCardBox();
        else
            focusInOverlay(m_paymentOverlay, true);
    }
}

bool DrCallView::focusInOverlay(QWidget *overlay, bool next)
{
    // The qualified name is needed: inside the class the member hides the free function of the
    // same name. focusWidget() is the panel's own last focused child.
    return tavlin::focusInOverlay(overlay, focusWidget(), next);
}

bool DrCallView::focusNextPrevChild(bool next)
{
    // An open payment keeps Tab inside it until it closes.
    if (m_paymentOverlay && m_paymentOverlay->isVisibleTo(this))
        return focusInOverlay(m_paymentOverlay, next);
    return QWidget::focusNextPrevChild(next);
}

// Picks up the memo before telling the controller, which may take the view away in response.
// Without a view the controller gets no memo at all, which differs from an empty one.
void DrCallView::closePaymentOverlay()
{
    std::optional<QString> memo;
    if (auto *view = qobject_cast<QvrPaymentView *>(m_paymentView.data()))
        memo = view->memo();
    m_controller.onPaymentOverlayClosed(std::move(memo));
}

void DrCallView::placeOverlays()
{
    m_historyOverlay->setGeometry(rect());
    m_historyBox->setGeometry(rect().adjusted(16, 32, -16, -32));
    m_paymentOverlay->setGeometry(rect());
    // A panel smaller than the box gives it all of its width or height instead: the view
    // scrolls inside, the header with its X stays in view.
    const int boxWidth = std::min(kPaymentBoxWidth, std::max(0, width() - 8));
    // With a wanted height of 600 and a panel 500 high, the box becomes 492 high and sits at y =
    // 4. The inner max keeps the size from going negative in a panel lower than 8.
    const int boxHeight = std::min(m_paymentBoxHeight, std::max(0, height() - 8));
    m_paymentBox->setFixedSize(boxWidth, boxHeight);
    m_paymentBox->move((width() - m_paymentBox->width()) / 2, (height() - boxHeight) / 2);
}

void DrCallView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace tavlin
