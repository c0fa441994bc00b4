/*
 * Runs the call board's money actions: it loads the list of unapplied card payments, filters it
 * into chips, and takes the row buttons into the shared payment chains. Loads are numbered, and
 * that number decides both which reply may replace the list and whether a payment the desk held
 * can be shown again. Pressing pay collects the call's ids, waits for the payment configuration,
 * then sets the overlay state and signals the board. The view's answer comes back through
 * onPaymentResult, which applies the payment and patches or refetches the row.
 */
#include "core/board/dr_call_list_money.h"

#include "core/payment/payment_panel_choice.h"
#include <QPointer>

#include "common/public.h"
#include "core/payment/call_web_payment.h"
#include "core/desk/held_payments.h"
#include "core/home/data_home.h"
#include "core/board/dr_call_list_controller.h"
#include "core/screen_base/menu_rules.h"
#include "core/screen_base/reply_road.h"
#include "records/call/dr_call.h"

#include <QDebug>

#include <set>

namespace tavlin {

namespace {

const char *const kUnusedHandler = "onGetUnusedCardPaymentItemsReceived";

void printUnused(const QString &rest)
{
    qInfo().noquote() << QStringLiteral("%1, %2").arg(QLatin1String(kUnusedHandler), rest);
}

// The approvals the desk holds now (a hold not yet registered has none).
std::set<int> heldApprovalIds()
{
    // Two holders of the same approval give one entry, as the result is a set.
    std::set<int> ids;
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
        if (held.idpaymentresult != 0)
            ids.insert(held.idpaymentresult);
    return ids;
}

} // namespace

Expected<UnusedCardPaymentItem> UnusedCardPaymentItem::fromJson(json::Element element)
{
    json::ObjectReader in(element, "UnusedCardPaymentItem");
    UnusedCardPaymentItem item;
    item.idpaymentresult = in.integer("idpaymentresult");
    item.idbranch = in.integer("idbranch");
    item.idcustomer = in.integer("idcustomer");
    item.phoneNo = in.text("phoneNo");
    // The reader is asked once, after the four fields, so an item is returned only when the whole
    // read went well.
    if (!in.ok())
        return Expected<UnusedCardPaymentItem>::failure(in.error());
    return item;
}

std::string UnusedCardPaymentItem::toString() const
{
    return "UnusedCardPaymentItem, idpaymentresult: " + std::to_string(idpaymentresult)
        + ", idbranch: " + std::to_string(idbranch) + ", idcustomer: " + std::to_string(idcustomer)
        + ", phoneNo: " + phoneNo;
}

Expected<std::vector<UnusedCardPaymentItem>> readUnusedCardPaymentItems(const CommandReply &reply)
{
    using Result = Expected<std::vector<UnusedCardPaymentItem>>;
    if (reply.result() == 0)
        return std::vector<UnusedCardPaymentItem>();
    // The error is tested before value_unsafe() is called, since that call does no check of its
    // own.
    auto list = reply.data().get_array();
    if (list.error())
        return Result::failure("data is not a list");
    return json::readList(list.value_unsafe(), &UnusedCardPaymentItem::fromJson);
}

QString unusedCardPaymentChipText(const UnusedCardPaymentItem &item)
{
    return QStringLiteral("미사용결제 %1 / %2")
        .arg(item.idpaymentresult)
        .arg(formatPhoneNo(QString::fromStdString(item.phoneNo)));
}

DrCallListMoney::DrCallListMoney(ScreenHost &host, CallMoney::Gateway gateway, DrCallListController &controller,
                                 QObject *parent)
    : QObject(parent), m_host(host), m_controller(controller),
      m_money(host, std::move(gateway), drCallLookup(host), this)
{
    // 2 s after start and on resume, then every minute (the board's timers).
    connect(&controller, &DrCallListController::cardPaymentsDue, this, [this] { loadUnusedCardPaymentList(); });
    // A hold that starts and ends between two loads still outdates the loads already out.
    connect(&DataHome::events(), &DataHomeEvents::pendingCardPaymentChanged, this, [this] { noteHolds(m_sent); });
}

// Overwrites the earlier mark of each held approval. Callers pass the newest load number, which
// only grows, so a mark never moves back; marks of ended holds stay as they were.
void DrCallListMoney::noteHolds(quint64 sequence)
{
    for (const int id : heldApprovalIds())
        m_heldUntil[id] = sequence;
}

std::vector<UnusedCardPaymentItem> DrCallListMoney::unusedCardPaymentChips() const
{
    // Held now is read here: the strip may redraw on a new hold before it is noted.
    const std::set<int> heldNow = heldApprovalIds();
    std::vector<UnusedCardPaymentItem> chips;
    for (const UnusedCardPaymentItem &item : m_unused) {
        // A mark must be strictly below the shown load. If approval 120 was last held while load 5
        // was the newest, its mark is 5: the list of load 5 still hides it, and the list of load
        // 6, sent after the hold ended, shows it.
        const auto held = m_heldUntil.find(item.idpaymentresult);
        if (!heldNow.contains(item.idpaymentresult) && (held == m_heldUntil.end() || held->second < m_shown))
            chips.push_back(item);
    }
    return chips;
}

void DrCallListMoney::loadUnusedCardPaymentList()
{
    // The number is taken and the current holds are marked with it before the request goes out, so
    // this load's own reply cannot bring back a chip for an approval held at sending. A refusal or
    // a missing reply is only logged, and the list already shown stays.
    const quint64 sequence = ++m_sent;
    noteHolds(sequence);
    m_host.commands().getUnusedCardPaymentItems(
        m_controller.branchIds(),
        replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this,
                       sequence](const CommandReply &reply) { onUnusedReply(sequence, reply); },
            .onRefused =
                [this](const CommandReply &reply) {
                    printUnused(QStringLiteral("result: %1").arg(reply.result()));
                    printUnused(reply.message());
                },
            .onNoReply =
                [this] {
                    printUnused(
                        QStringLiteral("통신 상태로 인하여 결제정보를 가져올 수 없습니다."));
                }}));
}

void DrCallListMoney::onUnusedReply(quint64 sequence, const CommandReply &reply)
{
    // Example: loads 7 and 8 are both out and 8 answers first, so m_shown is 8 and the later reply
    // to 7 is dropped. A reply that cannot be read leaves m_shown alone, so an earlier load still
    // under way may yet fill the list.
    printUnused(QStringLiteral("result: %1").arg(reply.result()));
    // Loads may overlap: a reply to an older request never replaces a newer list.
    if (sequence < m_shown) {
        printUnused(QStringLiteral("an older reply, not used"));
        return;
    }
    auto items = readUnusedCardPaymentItems(reply);
    if (!items) {
        printUnused(QString::fromStdString(items.error()));
        return;
    }
    // The number and the list change together before the signal, because unusedCardPaymentChips()
    // compares the marks with m_shown while walking m_unused.
    m_shown = sequence;
    m_unused = std::move(items).value();
    emit unusedCardPaymentsChanged();
}

void DrCallListMoney::onUnusedCardPaymentItemSelected(const UnusedCardPaymentItem &item)
{
    // Selecting a chip stops here with an alert, and no customer screen is requested.
    if (HeldPayments::heldByEditor()) {
        m_host.alert(pendingCardPaymentText());
        return;
    }
    emit customerPaymentRequested(item);
}

void DrCallListMoney::onCallCancelSelected(const DrCallItem &row)
{
    // The chain gets the ids as plain values, a callback that refetches the call, and a
    // preparation step that is empty when the row has no web payment.
    m_money.cancelCall(row.iddrcall, row.idpaymentresult, {this, [this](int id) { refetch(id); }},
                       webPaymentFirst(row, QStringLiteral("취소")));
}

void DrCallListMoney::onCallRefundSelected(const DrCallItem &row)
{
    m_money.refund(row.iddrcall, row.idpaymentresult, {this, [this](int id) { refetch(id); }},
                   webPaymentFirst(row, QStringLiteral("환불")));
}

CallMoney::Prepare DrCallListMoney::webPaymentFirst(const DrCallItem &row, const QString &action)
{
    // An idpaymweb of 0 means there is no web payment to settle, so the chain receives an empty
    // preparation.
    if (row.idpaymweb == 0)
        return {};
    // The loaded call's payment is preferred over the row's own fields. The conditional yields a
    // temporary optional, which the const reference keeps alive until the method ends.
    const std::optional<Payment> &pay = row.drCall ? row.drCall->payment : std::optional<Payment>();
    const CallWebPayment call{row.idpaymweb, pay ? pay->idpayment : row.idpayment, row.idpaymentresult};
    // Captures copies of the ids and the action text, not the row, because the step runs after
    // this method has returned. The chain's continuation go is handed on to
    // settleCallWebPayment().
    return [this, call, action](Callback<int> go) { settleCallWebPayment(m_host, call, action, std::move(go)); };
}

void DrCallListMoney::onReceiptSelected(const DrCallItem &row)
{
    // Copied out because the row reference may no longer be valid when the payment result arrives.
    const int idcustomer = row.idcustomer;
    m_money.fetchPaymentResult(row.idpaymentresult, {this, [this, idcustomer](PaymentResult payment) {
                                                         m_receipt = Receipt{std::move(payment), idcustomer};
                                                         emit overlaysChanged();
                                                     }});
}

void DrCallListMoney::onPaymentSelected(const DrCallItem &row)
{
    // A true answer ends the press here, before any overlay data is gathered.
    if (m_money.settleFirst(row.iddrcall, row.idpaymentresult))
        return;
    const std::optional<Payment> &pay = row.drCall ? row.drCall->payment : std::optional<Payment>();
    // The ids are fixed at the press and travel with the overlay, so a later answer is tied to
    // this call even if the selection has moved on. Without a loaded payment the row's own ids are
    // used.
    const PaymentRun run{row.iddrcall, pay ? pay->idpayment : row.idpayment,
                         pay ? pay->idpaymentresult : row.idpaymentresult};
    QvrPaymentArgs args;
    args.amount = int(pay ? pay->card : row.card);
    args.idbranch = row.idbranch;
    args.iddrcall = row.iddrcall;
    args.idcustomer = row.idcustomer;
    args.idpayment = run.idpayment;
    args.idpaymentresult = run.idpaymentresult;
    args.shownCard = args.amount;
    // This callback is stored in the overlay arguments and can be copied out with them, so it may
    // outlive this object. The QPointer turns null on destruction and the call then does nothing.
    args.callChanged = [self = QPointer<DrCallListMoney>(this), id = row.iddrcall] {
        if (self)
            self->refetch(id);
    };
    args.idpaymweb = row.idpaymweb;
    args.phone = QString::fromUtf8(row.telno());
    qInfo().noquote() << "================= idpayment:" << run.idpayment;
    // Example: row A is press 1 and row B press 2. When A's configuration arrives, 1 no longer
    // equals 2 and it is dropped. A configuration that arrives while an overlay is already open is
    // dropped too.
    const quint64 press = ++m_paymentPresses;
    decidePaymentOverlay(m_host, this, row.idbranch, row.callType,
                                 {this, [this, args, run, press](PaymentMethodConf conf) mutable {
                                      // Another row's 결제 was pressed meanwhile: that one opens.
                                      if (press != m_paymentPresses || m_paymentArgs)
                                          return;
                                      args.conf = std::move(conf);
                                      // Arguments and run are both set before the signal, so a
                                      // slot reading paymentOverlay() and paymentRun() gets a
                                      // matching pair.
                                      m_paymentArgs = std::move(args);
                                      m_overlayRun = run;
                                      emit overlaysChanged();
                                  }});
}

void DrCallListMoney::onPaymentResult(std::optional<PaymentResult> result, std::optional<QString> memo,
                                      int idpaymweb)
{
    onPaymentResult(m_overlayRun, std::move(result), std::move(memo), idpaymweb);
}

void DrCallListMoney::onPaymentResult(const PaymentRun &run, std::optional<PaymentResult> result,
                                      std::optional<QString>, int idpaymweb)
{
    qInfo().noquote() << "onPaymentResult," << (result ? result->idpaymentresult : 0);
    // Closes the overlay only if it belongs to the answering call; a late answer from another
    // call's view leaves the open one in place. Closing clears m_paymentArgs but not m_overlayRun,
    // which run may refer to.
    if (m_paymentArgs && m_overlayRun.iddrcall == run.iddrcall)
        closePaymentOverlay();
    if (result && result->idpaymentresult != 0) {
        // The payment it replaces is the one the call holds now, not when the overlay opened.
        int earlier = run.idpaymentresult;
        for (const DrCallItemPtr &row : m_controller.callItems())
            if (row->iddrcall == run.iddrcall)
                earlier = row->drCall && row->drCall->payment ? row->drCall->payment->idpaymentresult
                                                              : row->idpaymentresult;
        m_money.applyPayment({run.iddrcall, run.idpayment, earlier, *result},
                             {this, [this, id = run.iddrcall](PaidCallValues v) { patchPaid(id, v); }},
                             {this, [this](int id) { refetch(id); }});
        return;
    }
    // No payment was made but a web payment id came back. Writing it to the row lets the next pay
    // press pass it on and makes cancel and refund settle it first.
    if (idpaymweb != 0)
        m_controller.patchRow(run.iddrcall, [idpaymweb](DrCallItem &row) { row.idpaymweb = idpaymweb; });
}

void DrCallListMoney::patchPaid(int iddrcall, const PaidCallValues &v)
{
    m_controller.patchRow(iddrcall, [&v](DrCallItem &row) {
        row.idpaymentresult = v.idpaymentresult;
        // Computed from the row's own card amount so that it also holds when no call is loaded:
        // card 30000 with 10000 paid leaves 20000.
        row.unpaidCard = row.card - v.paidCard;
        if (!row.drCall || !row.drCall->payment)
            return;
        // The loaded call is shared, so a copy is changed and then swapped in; other holders of
        // the old object keep the values they had.
        auto call = std::make_shared<DrCall>(*row.drCall);
        Payment &p = *call->payment;
        p.idpaymentresult = v.idpaymentresult;
        p.state = v.state;
        p.paidCard = v.paidCard;
        p.paidVat = v.paidVat;
        // Replaces the figure set above with one from the loaded payment's card amount, which
        // takes precedence over the row's.
        row.unpaidCard = int(p.card - p.paidCard);
        row.drCall = std::move(call);
    });
}

void DrCallListMoney::closePaymentOverlay()
{
    // Closing an overlay that is not open emits nothing, so repeated calls cause no extra redraw.
    if (!m_paymentArgs)
        return;
    m_paymentArgs.reset();
    emit overlaysChanged();
}

void DrCallListMoney::closeReceiptOverlay()
{
    if (!m_receipt)
        return;
    m_receipt.reset();
    emit overlaysChanged();
}

void DrCallListMoney::refetch(int iddrcall)
{
    m_controller.fetchCall(iddrcall);
}

} // namespace tavlin
