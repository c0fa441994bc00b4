/*
 * Loads one customer's payments, keeps one row selected across reloads and takes a chosen payment
 * through its cancellation. A cancel passes a rights check, the settling of other chains, a
 * question, a reload of the list, a fresh fetch of the record and a journal write before the
 * gateway is called. m_held tells which step is awaited and m_heldPayment for which payment, while
 * the hold under m_holder sits in shared storage and can outlive the controller. Replies and
 * answers arrive as callbacks, so several of them look at the state again before acting.
 */
#include "core/customers/customer_payment_controller.h"

#include "core/desk/hold_names.h"
#include "core/screen_base/command_reply.h"
#include "core/payment/call_money.h"
#include "core/home/data_home.h"
#include "core/net/detached_commands.h"
#include "core/net/log_mask.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/reply_road.h"

#include <QDebug>
#include <QPointer>

namespace tavlin {

namespace {

const QString kLoadTimer = QStringLiteral("firstLoad");

ReplyAlerts fetchAlerts(const char *handler)
{
    return {handler, paymentFetchFailedText(), {}};
}

// Where a cancel goes on after its screen ended.
ServerCommands &detachedCommands()
{
    // Built on first use and kept until the program ends, so a cancel that has lost its screen
    // still has something to send the record request through.
    static DetachedCommands commands;
    return commands;
}

// The hold of a payment tied to no call, and the step it waits on.
void describeHold(quint64 holder, const QString &step)
{
    HeldPayments::describe(holder, HeldDetail::of(0, 0, step));
}

// Holds the payment at `step`; false when the journal could not take it.
bool holdIn(quint64 holder, const PaymentResult &payment, const QString &step)
{
    // The step is described before the payment is held, and lastWriteOk() is asked straight after:
    // it takes no holder, so another write in between would make the answer about that write
    // instead.
    describeHold(holder, step);
    DataHome::holdCardPayment(holder, heldOf(payment));
    return HeldPayments::lastWriteOk();
}

// The answer to a cancel whose screen has ended: recorded as the screen would have, or
// left held for any money screen to settle.
void recordLateCancel(quint64 holder, const PaymentResult &payment, const PaymentCancel::Result &result)
{
    using Outcome = PaymentCancel::Outcome;
    // Used for the log alone, in both branches below, and masked because it carries the approval
    // number.
    const QString what = maskForLog(QStringLiteral("승인번호 %1 (결제번호: %2)")
                                        .arg(approvalOf(payment))
                                        .arg(payment.idpaymentresult));
    switch (result.outcome) {
    case Outcome::cancelled:
        qInfo().noquote() << "late answer to a cancel whose screen ended:" << what << "-" << result.message;
        DataHome::releaseCardPayment(holder);
        return;
    // A refusal may come from a gateway that had cancelled it before: the operator says.
    case Outcome::refused:
    case Outcome::unknown:
    // These three outcomes leave the payment held and differ only in the step named:
    // cancelledNotStored waits on the server's record, the other two on the gateway.
    case Outcome::cancelledNotStored: {
        qWarning().noquote() << "late answer to a cancel whose screen ended, still held:" << what << "-"
                             << result.message;
        // An entry that is already gone is not put back, since holding it again would bring a
        // settled payment before the operator once more.
        const auto &held = DataHome::pendingCardPayments.value();
        const auto it = held.find(holder);
        if (it == held.end())
            return;
        describeHold(holder, result.outcome == Outcome::cancelledNotStored ? held_step::record : held_step::gatewayCancel);
        // Same order as in holdIn(): the step first, then the hold. The payment is copied out
        // because it->second lives in the container of held payments that this call updates.
        // orphan() comes last, when the entry is complete for whichever screen takes it over.
        DataHome::holdCardPayment(holder, DataHome::PendingCardPayment(it->second));
        HeldPayments::orphan(holder);
        return;
    }
    }
}

} // namespace

std::string PaymentItem::toString() const
{
    return "PaymentItem, result: " + result.toString() + ", idpayment: " + std::to_string(idpayment)
        + ", selected: " + (selected ? "true" : "false");
}

// All or nothing: one bad row fails the whole list, so an unreadable third row of five gives an
// error and not a list of two. Rows start unselected; onListReceived() puts the selection on
// afterwards.
Expected<std::vector<PaymentItem>> readPaymentItems(json::Element data)
{
    std::vector<PaymentItem> items;
    if (data.is_null())
        return items;
    auto rows = data.get_array();
    if (rows.error())
        return Expected<std::vector<PaymentItem>>::failure("payment list: data is not an array");
    // value_unsafe() skips the error check, which is allowed only because rows.error() was tested
    // just above.
    for (json::Element row : rows.value_unsafe()) {
        auto result = PaymentResult::fromJson(row);
        if (!result)
            return Expected<std::vector<PaymentItem>>::failure("payment list: " + result.error());
        json::ObjectReader in(row);
        // The reader notes a failed read instead of returning it, so the number means something
        // only once ok() has been asked.
        const int idpayment = in.integer("idpayment");
        if (!in.ok())
            return Expected<std::vector<PaymentItem>>::failure("payment list: " + in.error());
        items.push_back({std::move(result).value(), idpayment, false});
    }
    return items;
}

// m_money is declared before m_cancel and so is built first, while `gateway` still holds its
// value; the std::move for m_cancel comes after. Swapping the two members would hand m_money a
// moved-from gateway. The lambda holds a QPointer and not `this`, because m_cancel may outlive the
// controller.
CustomerPaymentController::CustomerPaymentController(ScreenHost &host, Gateway gateway, int idcustomer,
                                                     int idpaymentresult, QObject *parent)
    : QObject(parent), m_host(host), m_money(host, gateway, drCallLookup(host), this),
      m_cancel(new PaymentCancel(PaymentCancelLink{std::move(gateway),
                                                   [self = QPointer<CustomerPaymentController>(this)](
                                                       int id, ReplyCallback done) {
                                                       // Chosen when the record request goes out, not when
                                                       // the cancel began: the screen can end in between,
                                                       // and m_host is reachable only through a living
                                                       // controller.
                                                       ServerCommands &commands =
                                                           self ? self->m_host.commands() : detachedCommands();
                                                       commands.registerQvrCardCancelPayment(id, std::move(done));
                                                   }},
                                 this)),
      m_idcustomer(idcustomer), m_idpaymentresult(idpaymentresult), m_holder(DataHome::newPaymentHolder())
{
}

// A held cancellation stays held: only the operator lets it go, from any money screen. A
// cancel still at the gateway goes on alone, and its answer is recorded (recordLateCancel).
CustomerPaymentController::~CustomerPaymentController()
{
    // Without a parent the object escapes the deletion of children in ~QObject, which would
    // otherwise end it in the middle of a cancel. The hold is not orphaned here in that case;
    // recordLateCancel() releases or orphans it when the answer comes.
    if (m_cancel->busy())
        m_cancel->setParent(nullptr);
    else if (m_held != Held::none)
        HeldPayments::orphan(m_holder);
}

void CustomerPaymentController::start()
{
    m_host.timers().start(kLoadTimer, kFirstLoadMs, [this] { load(); });
}

void CustomerPaymentController::load(Callback<> then)
{
    m_host.commands().getCardPaymentHistoryList(
        m_idcustomer, replyTo(m_host, kNoReplyText, &readPaymentItems,
                              {this, [this, then](std::vector<PaymentItem> items) {
                                   // The list goes in before `then` runs, so the continuation sees
                                   // the new rows with the selection already carried over. The
                                   // check in cancelPaymentSelected() depends on this order.
                                   onListReceived(std::move(items));
                                   then();
                               }}));
}

void CustomerPaymentController::onListReceived(std::vector<PaymentItem> items)
{
    // The selection follows the payment id; at first the one the screen was opened with.
    const int wanted = m_selectedId != 0 ? m_selectedId : m_idpaymentresult;
    m_payments = std::move(items);
    // Cleared before the search, so a payment missing from the new list leaves nothing selected:
    // with 12 selected and no row 12 in the reply, the id stays 0 and selectedItem() gives null.
    m_selectedId = 0;
    for (PaymentItem &item : m_payments) {
        if (wanted != 0 && item.id() == wanted) {
            item.selected = true;
            m_selectedId = wanted;
            break;
        }
    }
    emit changed();
}

// The pointer leads into m_payments and dies when the next list replaces it. Whatever has to last
// through a question or a request must be copied out first, as the callers do with the id.
const PaymentItem *CustomerPaymentController::selectedItem() const
{
    for (const PaymentItem &item : m_payments)
        if (item.selected)
            return &item;
    return nullptr;
}

void CustomerPaymentController::tap(int idpaymentresult)
{
    const PaymentItem *current = selectedItem();
    onPaymentSelected(idpaymentresult, !(current && current->id() == idpaymentresult));
}

// Selecting a row clears the others, while unselecting touches the named row alone. m_selectedId
// is then worked out from the rows, so it cannot name a payment that is not in the list: selecting
// an unknown id clears every row and gives 0.
void CustomerPaymentController::onPaymentSelected(int idpaymentresult, bool selected)
{
    for (PaymentItem &item : m_payments) {
        if (item.id() == idpaymentresult)
            item.selected = selected;
        else if (selected)
            item.selected = false;
    }
    const PaymentItem *now = selectedItem();
    m_selectedId = now ? now->id() : 0;
    emit changed();
}

// The cancel chain does not lean on this answer. It tests idpayment again after the reload and the
// state on the freshly fetched record.
bool CustomerPaymentController::showsCancel() const
{
    const PaymentItem *item = selectedItem();
    return item && item->idpayment == 0 && item->result.state == 1;
}

// Unlike showsCancel() this ignores idpayment, so a payment applied to a call has its receipt too.
bool CustomerPaymentController::showsReceipt() const
{
    const PaymentItem *item = selectedItem();
    return item && item->id() != 0 && item->result.state == 1;
}

void CustomerPaymentController::receiptSelected()
{
    const PaymentItem *item = selectedItem();
    if (!item)
        return;
    // The receipt opens when the fresh record is in, not at the press, so it is filled from that
    // record and not from the listed row.
    fetchResult(item->id(), "onGetPaymentResultReceived2", [this](PaymentResult fresh) {
        m_shownResult = std::move(fresh);
        m_showReceipt = true;
        emit receiptChanged();
    });
}

void CustomerPaymentController::closeReceipt()
{
    if (!m_showReceipt)
        return;
    m_showReceipt = false;
    emit receiptChanged();
}

void CustomerPaymentController::cancelPaymentSelected()
{
    // A held payment's way out is never refused; a new cancellation at the gateway is.
    if (m_held != Held::none) {
        resolve();
        return;
    }
    if (!m_host.requireRight(StaffRight::manCall))
        return;
    const PaymentItem *item = selectedItem();
    if (!item || m_cancel->busy())
        return;
    // Copied because `item` points into m_payments, which the reload below replaces.
    const int id = item->id();
    // One money chain per payment: one the board or another screen holds is settled first.
    if (m_money.settleFirst(0, id, m_holder))
        return;
    m_host.askYesNo(QStringLiteral("결제를 취소하시겠습니까?"), {this, [this, id] {
                        // What the list showed may be old: the call board may have applied it since.
                        load({this, [this, id] {
                                  // The operator may have tapped another row while the question or
                                  // the reload was open. The cancel goes on only if the payment
                                  // asked about is still the selected one; a payment gone from the
                                  // list ends here as well, since nothing is selected then.
                                  const PaymentItem *now = selectedItem();
                                  if (!now || now->id() != id) {
                                      m_host.alert(QStringLiteral("목록에서 결제를 찾을 수 없습니다."));
                                      return;
                                  }
                                  if (now->idpayment != 0) {
                                      m_host.alert(QStringLiteral("호출에 적용된 결제는 여기서 취소할 수 없습니다."));
                                      return;
                                  }
                                  fetchForCancel(id);
                              }});
                    }});
}

void CustomerPaymentController::fetchForCancel(int idpaymentresult)
{
    fetchResult(idpaymentresult, "onGetPaymentResultReceived", [this](PaymentResult fresh) {
        m_shownResult = fresh;
        cancelFresh(fresh);
    });
}

void CustomerPaymentController::fetchResult(int idpaymentresult, const char *handler,
                                            std::function<void(PaymentResult)> use)
{
    fetchPaymentRecord(m_host, idpaymentresult, handler, {this, std::move(use)});
}

// Works on the fetched record, not on the listed row. The order matters: refusals come while
// nothing is held, then the state turns to cancelling, then the journal is written, and the
// gateway is called last.
void CustomerPaymentController::cancelFresh(const PaymentResult &fresh)
{
    if (fresh.state != 1) {
        m_host.alert(QStringLiteral("완료 상태의 결제가 아니어서 취소할 수 없습니다."));
        return;
    }
    if (fresh.idpaymcomp != 1) {
        m_host.alert(QStringLiteral("이 결제사의 결제는 여기서 취소할 수 없습니다."));
        return;
    }
    // Another chain may have taken it up while the question was open.
    if (m_money.settleFirst(0, fresh.idpaymentresult, m_holder))
        return;
    qInfo().noquote() << "cancelQvrPayment:" << maskForLog(QString::fromStdString(fresh.toString()));
    // Held from here on: the screen is not left meanwhile, and should it end all the same
    // the cancel goes on and its answer is recorded, or the payment stays held and named.
    m_held = Held::cancelling;
    m_heldPayment = fresh;
    // No cancel is sent that the journal does not know of.
    if (!holdIn(m_holder, fresh, held_step::gatewayCancel)) {
        // The gateway has not been called yet, so the hold can go without asking the operator
        // anything.
        releaseCancelling();
        m_host.alert(kJournalFailedText);
        return;
    }
    // The answer is bound to m_cancel and not to this controller, because m_cancel is the one that
    // lives until it arrives. For the same reason holder and payment are captured as copies. The
    // last argument moves the hold on to the record step and tells whether the journal took it.
    m_cancel->cancel(
        fresh,
        {m_cancel, [self = QPointer<CustomerPaymentController>(this), cancel = m_cancel, holder = m_holder,
                    fresh](PaymentCancel::Result result) {
             if (self) {
                 self->onCancelled(fresh, result);
                 return;
             }
             recordLateCancel(holder, fresh, result);
             // With no parent left, the object has to end itself. deleteLater() waits until
             // control is back in the event loop, as the object's own callback is still running
             // here.
             cancel->deleteLater();
         }},
        true, [holder = m_holder, fresh] { return holdIn(holder, fresh, held_step::record); });
}

// Acts in the cancelling state alone, so a call at another time cannot drop a hold that waits for
// the operator.
void CustomerPaymentController::releaseCancelling()
{
    if (m_held != Held::cancelling)
        return;
    m_held = Held::none;
    m_heldPayment.reset();
    DataHome::releaseCardPayment(m_holder);
}

// Turns the outcome into the next state: cancelled frees the payment, refused and unknown become
// gatewayUnknown, cancelledNotStored becomes recordUnmarked. Refused asks the operator at once,
// whereas unknown shows an alert and waits for the next press of the cancel button.
void CustomerPaymentController::onCancelled(const PaymentResult &payment, const PaymentCancel::Result &result)
{
    using Outcome = PaymentCancel::Outcome;
    switch (result.outcome) {
    case Outcome::cancelled:
        releaseCancelling();
        load();
        return;
    case Outcome::refused:
        // The payment most likely stands (the list still marks it "취소필요"), unless the
        // gateway had cancelled it before: the operator says which, at once.
        m_held = Held::gatewayUnknown;
        m_heldPayment = payment;
        holdIn(m_holder, payment, held_step::gatewayCancel);
        emit changed();
        askWhatTheGatewayShows(QStringLiteral("%1\n승인번호: %2 (관리번호 %3)\n")
                                   .arg(result.message, approvalOf(payment))
                                   .arg(payment.idpaymentresult));
        return;
    case Outcome::unknown:
        hold(Held::gatewayUnknown, payment, result.message);
        return;
    case Outcome::cancelledNotStored:
        hold(Held::recordUnmarked, payment, result.message);
        return;
    }
}

// Keeps the payment for the operator and says how to go on. The stored step follows `kind`, so
// whoever picks the hold up later knows whether the gateway or only the record is open. The next
// press of the cancel button leads to resolve().
void CustomerPaymentController::hold(Held kind, const PaymentResult &payment, const QString &why)
{
    m_held = kind;
    m_heldPayment = payment;
    holdIn(m_holder, payment, kind == Held::recordUnmarked ? held_step::record : held_step::gatewayCancel);
    const QString what = kind == Held::recordUnmarked
        ? QStringLiteral("결제는 취소되었으나 서버 기록이 남아 있습니다. 결제 취소를 다시 눌러 서버 기록을 정리해 주세요.")
        : QStringLiteral("결제사에서 취소 여부를 확인한 뒤 결제 취소를 다시 눌러 주세요.");
    m_host.alert(QStringLiteral("%1\n승인번호: %2 (관리번호 %3)\n%4")
                     .arg(why, approvalOf(payment))
                     .arg(payment.idpaymentresult)
                     .arg(what));
    emit changed();
}

QString CustomerPaymentController::heldApproval() const
{
    return m_heldPayment ? approvalOf(*m_heldPayment) : QString();
}

// Does nothing while cancelling, as the answer is still due. With recordUnmarked the refund is
// already established, so the question is skipped and only the marking is repeated.
void CustomerPaymentController::resolve()
{
    if (m_held == Held::none || m_held == Held::cancelling || !m_heldPayment)
        return;
    if (m_held == Held::recordUnmarked) {
        markRecordCancelled();
        return;
    }
    askWhatTheGatewayShows(QString());
}

void CustomerPaymentController::askWhatTheGatewayShows(const QString &head)
{
    m_host.askYesNo(
        head + QStringLiteral("결제사에서 승인번호 %1의 결제가 취소된 것을 확인하셨습니까?").arg(heldApproval()),
        {this, [this] {
             // Both answers test the state again, because a second press can open the question
             // twice. The first answer moves m_held on and the later one finds nothing to do.
             if (m_held != Held::gatewayUnknown)
                 return;
             // Refunded: the server's record is marked to match.
             m_held = Held::recordUnmarked;
             markRecordCancelled();
         }},
        {this, [this] {
             if (m_held == Held::gatewayUnknown)
                 settled(QStringLiteral("결제가 취소되지 않았습니다. 필요하면 결제 취소를 다시 해 주세요."));
         }});
}

// Needs m_heldPayment to be set, which both callers see to. If either request fails, m_held stays
// recordUnmarked and resolve() can start this again from the top.
void CustomerPaymentController::markRecordCancelled()
{
    const int id = m_heldPayment->idpaymentresult;
    // The record may have been marked by a request whose reply was lost: look first.
    m_host.commands().getPaymentResult(
        id,
        replyTo(ReplyRoad{
            .host = &m_host,
            .alerts = fetchAlerts("onGetPaymentResultReceived"),
            .onData = {
                this, [this, id](const CommandReply &reply) {
                    auto fresh = PaymentResult::fromJson(reply.data());
                    // A record that does not read counts as not yet marked, so the mark is sent.
                    // Any readable state other than 1 means there is nothing left to mark.
                    if (fresh && fresh->state != 1) {
                        settled(QStringLiteral("결제를 취소하였습니다."));
                        return;
                    }
                    m_host.commands().registerQvrCardCancelPayment(
                        id,
                        replyTo(ReplyRoad{
                            .host = &m_host,
                            .alerts =
                                ReplyAlerts{
                                    "onRegisterQvrCardCancelPaymentReceived",
                                    QStringLiteral("취소결제 결과를 서버로 전송할 수 없습니다."),
                                    [](const QString &) {
                                        return QStringLiteral(
                                            "취소결제 결과를 서버에 저장할 수 없습니다.");
                                    }},
                            .onData = {this, [this](const CommandReply &) {
                                           settled(QStringLiteral("결제를 취소하였습니다."));
                                       }}}));
                }}}));
}

// Ends a hold the operator resolved, whether the payment was cancelled or stands; only the message
// differs. The hold is gone before changed() goes out, so listeners find heldApproval() empty, and
// the reload then fetches the payment's present state.
void CustomerPaymentController::settled(const QString &message)
{
    m_held = Held::none;
    m_heldPayment.reset();
    DataHome::releaseCardPayment(m_holder);
    m_host.notice(message);
    emit changed();
    load();
}

// With nothing held here, m_money still has its say, as it may be settling a payment of its own.
// While cancelling, the operator can only wait; in the other two states the message points to the
// cancel button, which leads to resolve().
bool CustomerPaymentController::mayLeave()
{
    if (m_held == Held::none)
        return m_money.mayLeave();
    if (m_held == Held::cancelling) {
        m_host.alert(QStringLiteral("결제 취소의 결과를 기다리는 중입니다.\n승인번호: %1").arg(heldApproval()));
        return false;
    }
    m_host.alert(QStringLiteral("취소 결과를 확인하지 못한 결제가 있습니다.\n승인번호: %1\n결제 취소를 다시 눌러 확인해 주세요.")
                     .arg(heldApproval()));
    return false;
}

} // namespace tavlin
