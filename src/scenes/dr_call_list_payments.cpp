/*
 * Shows on the board what DrCallListMoney holds: a strip of chips for held approvals and unused
 * card payments, and the overlays for payment and receipt. Presses go to m_money, and its signals
 * come back to redrawStrip and followOverlays, which bring the widgets in line with its state. The
 * strip and the overlays are built after the constructor has made the connections, so both methods
 * do nothing until their widgets exist, and each build step ends by calling its method to catch
 * up.
 */
#include "scenes/dr_call_list_payments.h"

#include "app/flow_layout.h"
#include "app/overlay.h"
#include "core/call_editor/call_view_layout.h"
#include "core/data_home.h"
#include "scenes/scene_dr_call_list.h"
#include "views/receipt_overlay.h"
#include "views/widget_payment_qvr.h"
#include "views/widget_receipt.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlin {

// Both out pointers are written without a check and must not be null. The widgets they receive
// belong to the returned strip and go with it.
QWidget *makeChipStrip(QWidget *parent, const QString &emptyText, QWidget **chipBox, QLabel **empty)
{
    auto *strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("drCallListCallerStrip"));
    strip->setFixedHeight(36);
    auto *scroll = new QScrollArea(strip);
    scroll->setFrameShape(QFrame::NoFrame);
    // The chip box takes the width of the visible area, which makes the flow layout wrap its
    // chips. The strip keeps its fixed height, so further rows are reached by scrolling down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    *chipBox = new QWidget(scroll);
    (*chipBox)->setObjectName(QStringLiteral("drCallListCallerChips"));
    auto *chips = new FlowLayout(*chipBox, 12, 5);
    chips->setContentsMargins(8, 5, 8, 5);
    *empty = new QLabel(emptyText, *chipBox);
    chips->addWidget(*empty);
    scroll->setWidget(*chipBox);
    auto *layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return strip;
}

DrCallListPayments::DrCallListPayments(DrCallListSceneState &board)
    : QObject(&board), m_board(board),
      m_money(board,
              [&board](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                  board.requestToQvrServer(path, body, std::move(done));
              },
              board.controller(), this)
{
    // Unused payments and held approvals share one strip, so a change of either draws the whole
    // strip again.
    connect(&m_money, &DrCallListMoney::unusedCardPaymentsChanged, this, &DrCallListPayments::redrawStrip);
    connect(&m_money.money(), &CallMoney::heldChanged, this, &DrCallListPayments::redrawStrip);
    connect(&m_money, &DrCallListMoney::overlaysChanged, this, &DrCallListPayments::followOverlays);
    connect(&m_money, &DrCallListMoney::customerPaymentRequested, this, [this](const UnusedCardPaymentItem &item) {
        m_board.goToCustomerPaymentScene(item.idcustomer, item.idbranch, QString::fromStdString(item.phoneNo),
                                         item.idpaymentresult);
    });
    bindDetailActions();
}

// Null while no payment overlay is open.
QvrPaymentView *DrCallListPayments::paymentView() const
{
    return m_paymentView;
}

void DrCallListPayments::bindDetailActions()
{
    // Each binding keeps a pointer to a method and gets the row only at the press; the row must
    // not be null. These four actions have no entry in the label table of
    // DrCallListActions::attach, so a press is not handled twice.
    const auto bind = [this](DetailAction action, void (DrCallListMoney::*run)(const DrCallItem &)) {
        m_board.bindDetailAction(action, [this, run](const DrCallItemPtr &row) { (m_money.*run)(*row); });
    };
    bind(DetailAction::cancel, &DrCallListMoney::onCallCancelSelected);
    bind(DetailAction::refund, &DrCallListMoney::onCallRefundSelected);
    bind(DetailAction::pay, &DrCallListMoney::onPaymentSelected);
    bind(DetailAction::receipt, &DrCallListMoney::onReceiptSelected);
}

QWidget *DrCallListPayments::buildStrip(QWidget *parent)
{
    QWidget *box = nullptr;
    QLabel *empty = nullptr;
    QWidget *strip = makeChipStrip(parent, kNoUnusedCardPaymentText, &box, &empty);
    // Both members must be set before redrawStrip, which gives up while there is no chip box.
    m_chipBox = box;
    m_empty = empty;
    redrawStrip();
    return strip;
}

void DrCallListPayments::redrawStrip()
{
    if (!m_chipBox)
        return;
    // The list is emptied before the old chips are deleted, so it holds only the chips added
    // below. A chip that is already gone is a null pointer, and deleting that does nothing.
    for (const QPointer<QPushButton> &chip : std::exchange(m_chips, {}))
        delete chip.data();
    const auto add = [this](const QString &text, const char *name, std::function<void()> press) {
        auto *chip = new QPushButton(text, m_chipBox);
        chip->setObjectName(QLatin1String(name));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, std::move(press));
        m_chipBox->layout()->addWidget(chip);
        m_chips.append(chip);
    };
    // What a chain left for the operator comes first: pressing it asks again.
    for (const QString &held : m_money.money().heldApprovals())
        add(QStringLiteral("미처리 결제 ") + held, "drCallListHeldChip", [this] { m_money.money().resolve(); });
    // The item is copied into the press, so the chip acts on the payment it shows even if the list
    // has changed since.
    for (const UnusedCardPaymentItem &item : m_money.unusedCardPayments())
        add(unusedCardPaymentChipText(item), "drCallListPaymentChip",
            [this, item] { m_money.onUnusedCardPaymentItemSelected(item); });
    // The text for an empty strip stays in the layout and is only hidden while there is at least
    // one chip.
    m_empty->setVisible(m_chips.isEmpty());
}

void DrCallListPayments::buildOverlays(QWidget *body)
{
    m_body = body;
    QToolButton *close = nullptr;
    m_paymentShade = makeOverlay(body, QStringLiteral("결제 진행"), &m_paymentBox, &m_paymentBody, &close);
    // The payment view decides whether it may go (a payment may still be in progress).
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_paymentView)
            m_paymentView->requestClose();
        else
            m_money.closePaymentOverlay();
    });
    m_receipt = new ReceiptOverlay(body);
    connect(m_receipt, &ReceiptOverlay::closeRequested, &m_money, &DrCallListMoney::closeReceiptOverlay);
    // The shade is placed by hand over the body, so the filter is needed to follow changes of its
    // size.
    body->installEventFilter(this);
    followOverlays();
}

void DrCallListPayments::followOverlays()
{
    // The receipt overlay is created in the same build step as the shade, so this check covers its
    // use below as well.
    if (!m_paymentShade)
        return;
    const auto &args = m_money.paymentOverlay();
    if (!args) {
        // deleteLater is used because the view's own closeRequested signal can lead here while it
        // is still being emitted. The pointer is cleared at once, or an opening before the real
        // deletion would find the old view and make no new one.
        if (m_paymentView)
            m_paymentView->deleteLater();
        m_paymentView = nullptr;
        m_paymentShade->hide();
    } else if (!m_paymentView) {
        // Each opening starts a fresh payment view.
        auto *view = new QvrPaymentView(
            m_board, *args,
            [self = QPointer<DrCallListPayments>(this)](std::optional<PaymentResult> result,
                                                       std::optional<QString> memo, int idpaymweb) {
                // The view can deliver its result after this object is gone, so the guarded
                // pointer is checked first.
                if (self)
                    self->m_money.onPaymentResult(std::move(result), std::move(memo), idpaymweb);
            },
            m_paymentBox);
        connect(view, &QvrPaymentView::closeRequested, &m_money, &DrCallListMoney::closePaymentOverlay);
        m_paymentBody->addWidget(view);
        // Set before the overlay is shown, so a further overlaysChanged, for instance for the
        // receipt, finds the view and leaves a payment in progress alone.
        m_paymentView = view;
        m_paymentShade->show();
        placePaymentOverlay();
        m_paymentShade->raise();
        view->focusFirstCardBox();
    }
    // The receipt is drawn above the payment.
    const auto &receipt = m_money.receiptOverlay();
    // Opened only when no receipt is visible, so a repeated signal does not build again the one
    // being read.
    if (!receipt)
        m_receipt->close();
    else if (!m_receipt->view() || m_receipt->view()->isHidden())
        m_receipt->open(m_board, receipt->payment, receipt->idcustomer);
}

// Covers the body with the shade and centres the payment box on it. Runs at each opening and each
// resize of the body.
void DrCallListPayments::placePaymentOverlay()
{
    if (!m_body || !m_paymentShade)
        return;
    m_paymentShade->setGeometry(m_body->rect());
    // The amount goes into the box height; with no payment open it counts as 0.
    const int card = m_money.paymentOverlay() ? m_money.paymentOverlay()->amount : 0;
    // The box shrinks with a narrow body: if 300 is less than the usual width plus 8, the box
    // becomes 292 wide and is moved to x = 4, leaving 4 on each side. A body under 8 gives 0 and
    // not a negative size. The height follows the same rule.
    const int width = std::min(call_editor::kPaymentBoxWidth, std::max(0, m_body->width() - 8));
    const int height = std::min(call_editor::paymentBoxHeight(card, DataHome::installmentMinimum),
                                std::max(0, m_body->height() - 8));
    m_paymentBox->setFixedSize(width, height);
    m_paymentBox->move((m_body->width() - width) / 2, (m_body->height() - height) / 2);
}

// Only looks at the resize and passes the event on, so the body still handles it itself.
bool DrCallListPayments::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        placePaymentOverlay();
    return QObject::eventFilter(watched, event);
}

} // namespace tavlin
