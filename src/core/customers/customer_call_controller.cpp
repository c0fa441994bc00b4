/*
 * Runs one customer's call list and what is done to the selected call: driver assignment,
 * registering it again, card payment, refund and receipt. History answers that can be read go
 * through onGetCallHistoryListReceived, which swaps the rows and keeps the selection by id.
 * Registering again runs from onReApplyCallSelected to sendCopy and, when the reply is lost, to
 * onRegisterCallByCopyLost, tied together by one UnknownRegistrations key. A payment runs from
 * onPaymentSelected through m_paying and paymentViewArgs to onPaymentResult, which hands it to
 * m_money and patches the row.
 */
#include "core/customers/customer_call_controller.h"

#include "core/payment/payment_panel_choice.h"
#include "core/desk/registration_look_up.h"
#include "core/editor/call_view_lookup.h"
#include "core/payment/call_web_payment.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "core/net/server_commands.h"

#include <QDebug>
#include <QPointer>

namespace tavlin {

namespace {

constexpr int kDone = 4;

void printResult(const char *handler, const CommandReply &reply)
{
    qDebug().noquote() << QString::fromLatin1(handler) + QStringLiteral(", result: ") + QString::number(reply.result());
}

} // namespace

CustomerCallController::CustomerCallController(ScreenHost &host, int idbranch, int idcustomer, QString telno,
                                               QObject *parent)
    : QObject(parent), m_host(host), m_idbranch(idbranch), m_idcustomer(idcustomer), m_telno(std::move(telno)),
      m_keeper(DataHome::newPaymentHolder()),
      m_drivers(host, [this](int) { onLoadCallListSelected(); },
                {.branches = [idbranch](const BranchList &staff) { return customerDriverListBranches(idbranch, staff); },
                 .affiliatesOnly = false,
                 .askFirst = false}),
      m_money(
          host,
          [&host](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
              host.commands().requestToQvrServer(path, body, std::move(done));
          },
          [this](int iddrcall, Callback<std::optional<CallMoneyState>> done) { lookUpCall(iddrcall, std::move(done)); })
{
    // The callback handed to m_drivers above and this signal lead to the same reload, so an
    // assignment shows up as the server stored it.
    connect(&m_drivers, &DriverAssignment::externalSaveSucceeded, this,
            &CustomerCallController::onLoadCallListSelected);
    connect(&m_drivers, &DriverAssignment::changed, this, &CustomerCallController::changed);
}

CustomerCallController::~CustomerCallController()
{
    // A copy still out, or left unknown, stays the desk's.
    UnknownRegistrations::leftBy(m_keeper);
}

// Null when nothing is selected or the id is not in the model. The pointer is into the model, so
// methods that wait for a reply copy what they need from it.
const CallItem *CustomerCallController::selectedCall() const
{
    const auto id = m_model.selectedId();
    return id ? m_model.find(*id) : nullptr;
}

CustomerCallController::Actions CustomerCallController::actions() const
{
    const CallItem *item = selectedCall();
    if (!item)
        return {};
    const int state = item->call.state;
    Actions a;
    // State 4 also equals kDone, so a call in that state can be both registered again and
    // refunded.
    a.reApply = state == 0 || state == 4 || state == 5 || state == 6 || state == 10;
    a.refund = state == kDone;
    a.externalRow = item->isBaechaButtonVisible();
    a.driverRow = a.externalRow && m_drivers.drivers().rowCount() > 0;
    a.pay = item->unpaidCard() > 0;
    // A paid sum alone is not enough: onReceiptSelected fetches the receipt by idpaymentresult,
    // and 0 would leave it nothing to ask for.
    a.receipt = item->paidTotal() > 0 && item->call.idpaymentresult != 0;
    return a;
}

void CustomerCallController::start()
{
    if (const FeeCalcData *cached = m_host.signedInState().feeCalcData(m_idbranch))
        m_feeCalcData = *cached;
    else
        // The fee data is the payment's only: failures go to the console alone.
        m_host.commands().getFeeCalcData(
            false, m_idbranch,
            replyTo(ReplyRoad{
                .receiver = this,
                .onData = [this](const CommandReply &reply) { onGetFeeCalcDataReceived(reply); },
                .onRefused =
                    [](const CommandReply &reply) { qDebug().noquote() << reply.message(); },
                .onNoReply =
                    [] {
                        qDebug(
                            "통신 상태가 원할하지 않습니다. 정상적으로 요금을 계산할 수 없습니다.");
                    }}));
    // The host's timers end with the screen: a screen closed first loads nothing.
    m_host.timers().start(QStringLiteral("callList"), kCallListDelayMs, [this] { onLoadCallListSelected(); });
    m_host.timers().start(QStringLiteral("driverList"), kDriverListDelayMs, [this] { m_drivers.loadDrivers(); });
}

void CustomerCallController::onGetFeeCalcDataReceived(const CommandReply &reply)
{
    auto data = FeeCalcData::fromJson(reply.data());
    if (!data) {
        qDebug().noquote() << "onGetFeeCalcDataReceived:" << QString::fromStdString(data.error());
        return;
    }
    m_feeCalcData = std::move(data).value();
    // The key is the branch id from the reply, whereas start looks the data up under m_idbranch.
    m_host.signedInState().putFeeCalcData(m_feeCalcData.idbranch, m_feeCalcData);
    qDebug().noquote() << "================= feeCalcData: " << QString::fromStdString(m_feeCalcData.toString());
}

void CustomerCallController::onLoadCallListSelected()
{
    m_host.commands().getCallHistoryList(
        m_idcustomer, replyTo(m_host, kNoReplyText, readCallHistory,
                              Callback<std::vector<CallItem>>{this, [this](std::vector<CallItem> rows) {
                                  onGetCallHistoryListReceived(std::move(rows));
                              }}));
}

// Reads the history again to tell m_money how one call stands now. An empty answer covers a
// refusal, no reply, an unreadable list and a call that is not in the list, and done is called in
// all four cases.
void CustomerCallController::lookUpCall(int iddrcall, Callback<std::optional<CallMoneyState>> done)
{
    // Quiet: the chain that asks tells the operator what it found.
    m_host.commands().getCallHistoryList(
        m_idcustomer,
        replyTo(ReplyRoad{.receiver = this,
                          .onData =
                              [this, iddrcall, done](const CommandReply &reply) {
                                  auto rows = readCallHistory(reply.data());
                                  if (!rows) {
                                      done(std::nullopt);
                                      return;
                                  }
                                  std::optional<CallMoneyState> now;
                                  for (const CallItem &row : *rows) {
                                      const Call2 &c = row.call;
                                      // The flag is derived from the paid card sum: a paidCard of
                                      // 15000 gives 1, and 0 gives 0.
                                      if (c.iddrcall == iddrcall)
                                          now = CallMoneyState{c.state, c.idpaymentresult, c.paidCard > 0 ? 1 : 0,
                                                               int(c.paidCard), int(c.paidVat), int(c.card)};
                                  }
                                  // The state is taken out first because this line moves the rows
                                  // away. The model is refreshed before done runs, so what follows
                                  // finds the new rows in it.
                                  onGetCallHistoryListReceived(std::move(rows).value());
                                  done(now);
                              },
                          .onRefused = [done](const CommandReply &) { done(std::nullopt); },
                          .onNoReply = [done] { done(std::nullopt); }}));
}

// Changes one loaded row without asking the server. The change is made on a copy that then
// replaces the row; if a reload has dropped the call meanwhile, nothing happens and changed is not
// emitted.
void CustomerCallController::patchCall(int iddrcall, const std::function<void(Call2 &)> &change)
{
    const CallItem *row = m_model.find(iddrcall);
    if (!row)
        return;
    CallItem patched = *row;
    change(patched.call);
    m_model.patchRow(std::move(patched));
    emit changed();
}

void CustomerCallController::onGetCallHistoryListReceived(std::vector<CallItem> rows)
{
    m_model.setRows(std::move(rows));
    // The selected call is the reloaded row of the same id, or none once it is gone.
    m_model.select(m_model.selectedId());
    emit changed();
}

void CustomerCallController::onCallSelected(int iddrcall, bool value)
{
    // Clearing is ignored for a row that is not the selected one: while 12 is selected, (15,
    // false) keeps 12.
    if (value)
        m_model.select(iddrcall);
    else if (m_model.selectedId() == iddrcall)
        m_model.select(std::nullopt);
    emit changed();
}

void CustomerCallController::onRowTapped(int iddrcall)
{
    onCallSelected(iddrcall, m_model.selectedId() != iddrcall);
}

// Each action acts on the selected call as last loaded, and only while it is offered.
void CustomerCallController::onCallBechaSelected()
{
    // A true driverRow implies a selected call, since actions is all false without one;
    // selectedCall can be dereferenced here.
    if (actions().driverRow)
        m_drivers.onCallBechaSelected(selectedCall()->call.iddrcall);
}

void CustomerCallController::onCallExternalBechaSelected(const QString &name, const QString &telno)
{
    if (actions().externalRow)
        m_drivers.onCallExternalBechaSelected(selectedCall()->call.iddrcall, name, telno);
}

QStringList CustomerCallController::registrationsLeftUnknown() const
{
    return UnknownRegistrations::names(UnknownRegistrations::keptBy(m_keeper));
}

// Builds the record that describes the copy. It serves both the look before sending and the entry
// kept during it, so the two have to come from this one method to describe the same call.
DrCall CustomerCallController::copyToRegister(const Call2 &c) const
{
    // As the desk keeps it: the copied call (a 재접수 of it from the board is the same call),
    // the customer's phone and the places it goes by.
    DrCall copy;
    copy.iddrcall = c.iddrcall;
    copy.idbranch = m_idbranch;
    copy.idcustomer = m_idcustomer;
    copy.idstaff = m_host.signedInState().staffId();
    // Dashes are dropped, so "12-34" is kept as "1234"; m_telno itself stays as it was given.
    copy.cid = QString(m_telno).remove(u'-').toStdString();
    copy.callType = c.callType;
    copy.state = 8; // 대기, as CALLCPYREG registers it
    // Start and destination are filled alike: an empty address of the right type, with the call's
    // text as its only description.
    for (auto [place, text, type] : {std::tuple{&copy.start, c.start, AddressType::start},
                                     std::tuple{&copy.dest, c.dest, AddressType::destination}}) {
        *place = Address::empty(type);
        (*place)->desc = text;
    }
    Payment cash;
    cash.payType = 1;
    // The whole fee is entered as cash, whatever the source call's card part was: a fee of 12000
    // gives fee 12000 and cash 12000.
    cash.fee = cash.cash = c.fee;
    copy.payment = cash;
    return copy;
}

// Asks for nothing to be sent until lookBeforeSending has answered. Its send branch goes on to
// sendCopy; the stored and notStored branches only tell the operator what became of the earlier
// attempt.
void CustomerCallController::onReApplyCallSelected()
{
    const CallItem *item = selectedCall();
    if (!item || !actions().reApply)
        return;
    // Copied by value because the answer may come after a reload has replaced the row that item
    // points to.
    const Call2 source = item->call;
    const QString what = QStringLiteral("대기로 재접수");
    // One left unknown may be on the board already: looked up before anything is sent.
    lookBeforeSending(m_host, this, copyToRegister(source), what,
                      {.send = {this, [this, source](const SentOver &over) { sendCopy(source, over); }},
                       .stored = {this, [this, what](int iddrcall) {
                                      m_host.alert(alreadyRegisteredText(what, iddrcall));
                                  }},
                       .notStored = {this, [this, what] { tellLostWrite(m_host, what, LostWrite::notApplied); }},
                       .stays = {}});
}

// Sends the copy with a kept entry around it. The order matters: check the earlier attempt, note
// the known calls, keep the new entry, end the earlier one, then send.
void CustomerCallController::sendCopy(const Call2 &c, const SentOver &over)
{
    // When this says no, the method leaves before anything is kept or sent.
    if (!sentOverStands(m_host, QStringLiteral("대기로 재접수"), over))
        return;
    // The calls listed before, to tell the copy after a lost reply.
    std::set<int> before;
    for (const CallItem &row : m_model.rows())
        before.insert(row.call.iddrcall);
    // The desk's from before the sending: a crash, or the screen left, while it is out
    // leaves it unknown rather than forgotten.
    UnknownRegistration entry;
    entry.sent = copyToRegister(c);
    entry.idcustomer = m_idcustomer;
    entry.historyBefore = before;
    entry.inFlight = true;
    entry.keptBy = m_keeper;
    // The key is the only link between this entry and the replies below, so each of the three
    // outcomes has to use it.
    const quint64 key = UnknownRegistrations::keep(std::move(entry));
    endSentOver(over);
    m_host.commands().registerCallByCopy(
        m_idbranch, m_idcustomer, c.iddrcall, int(c.fee), c.callType,
        replyTo(ReplyRoad{
            .host = &m_host,
            .onData = {this,
                       [this, key](const CommandReply &reply) {
                           printResult("onRegisterCallByCopyReceived", reply);
                           // The reply's result is the id of the new call, and it closes the entry
                           // as stored before the operator is asked anything.
                           UnknownRegistrations::end(key, {RegistrationTold::Kind::stored, int(reply.result())});
                           m_host.askYesNo(
                               QStringLiteral("접수하였습니다. [접수] 화면으로 이동하시겠습니까?"),
                               {this, [this] {
                                    m_host.timers().start(QStringLiteral("toBoard"),
                                                          kToBoardDelayMs,
                                                          [this] { emit boardRequested(); });
                                }});
                       }},
            .onRefused = {this,
                          [this, key](const CommandReply &reply) {
                              // A refusal is a definite answer: the entry is closed as not stored,
                              // and no look at the history is needed.
                              UnknownRegistrations::end(key, {RegistrationTold::Kind::notStored});
                              m_host.alert(reply.message());
                          }},
            .onNoReply = {this, [this, c, before, key] {
                              // No reply leaves the outcome open, so the entry is marked as landed
                              // but not ended; the history look that follows decides.
                              UnknownRegistrations::landed(key);
                              onRegisterCallByCopyLost(c, before, key);
                          }}}));
}

// Finds out from the call history whether a copy with a lost reply was registered after all. The
// ids noted before sending separate old calls from new ones: with 11 and 12 listed before, a row
// 15 with the same call type, start and destination can be the copy, but 11 and 12 cannot.
void CustomerCallController::onRegisterCallByCopyLost(const Call2 &source, const std::set<int> &before, quint64 key)
{
    const QString what = QStringLiteral("대기로 재접수");
    // Unread, it stays for the next look: in this run only where the journal did not take it.
    const auto unknown = [this, what] {
        // Used for both ways the look can fail. It leaves the key alone, so the entry is still
        // there to be looked up later.
        m_host.alert(lostWriteText(what, LostWrite::unknown) + call_editor::notJournaledLine());
    };
    m_host.commands().getCallHistoryList(
        m_idcustomer,
        writeReplyTo(m_host, this, readCallHistory,
                     [this, what, source, before, key](std::vector<CallItem> rows) {
                         // Has to run before the rows are moved into the model below.
                         const std::optional<int> copy =
                             copyRegisteredIn(rows, before, source.callType, source.start, source.dest);
                         // Told, it is the desk's no more.
                         UnknownRegistrations::end(key, copy ? RegistrationTold{.kind = RegistrationTold::Kind::stored,
                                                                                .iddrcall = *copy,
                                                                                .byLook = true}
                                                             : RegistrationTold{RegistrationTold::Kind::notStored});
                         onGetCallHistoryListReceived(std::move(rows));
                         tellLostWrite(m_host, what, copy ? LostWrite::applied : LostWrite::notApplied);
                     },
                     unknown, unknown));
}

// Prepares the payment view for the selected call. Nothing opens here directly: the view's data is
// set once the payment settings have been decided.
void CustomerCallController::onPaymentSelected()
{
    const CallItem *item = selectedCall();
    if (!item || !actions().pay)
        return;
    // True means that settling comes first and this attempt ends here; the operator has to choose
    // payment again afterwards.
    if (m_money.settleFirst(item->call.iddrcall, item->call.idpaymentresult))
        return;
    // The call's whole card part, also when part of it is paid already.
    const Call2 &c = item->call;
    PayingCall paying{.iddrcall = c.iddrcall,
                      .callType = c.callType,
                      .amount = int(c.card),
                      .idpayment = c.idpayment,
                      .idpaymweb = c.idpaymweb,
                      .conf = {}, // the branch's, once decided below
                      .idpaymentresult = c.idpaymentresult};
    // The call's values travel in the callback by value, so a reload or another selection
    // meanwhile does not change which call is paid. Until it runs, m_paying is not touched.
    decidePaymentOverlay(m_host, this, m_idbranch, paying.callType, {this, [this, paying](PaymentMethodConf conf) {
                                     m_paying = paying;
                                     m_paying->conf = std::move(conf);
                                     emit paymentViewChanged();
                                 }});
}

QvrPaymentArgs CustomerCallController::paymentViewArgs()
{
    QvrPaymentArgs args;
    // With no payment under way the arguments keep their defaults.
    if (!m_paying)
        return args;
    args.amount = m_paying->amount;
    args.idbranch = m_idbranch;
    args.iddrcall = m_paying->iddrcall;
    args.idcustomer = m_idcustomer;
    args.idpayment = m_paying->idpayment;
    args.idpaymentresult = m_paying->idpaymentresult;
    args.shownCard = m_paying->amount;
    // The view may hold this function longer than the controller lives. The QPointer turns null
    // when the controller is destroyed, and the call then does nothing.
    args.callChanged = [self = QPointer<CustomerCallController>(this)] {
        if (self)
            self->onLoadCallListSelected();
    };
    args.idpaymweb = m_paying->idpaymweb;
    args.conf = m_paying->conf;
    args.phone = m_telno;
    return args;
}

void CustomerCallController::closePaymentView()
{
    m_paying.reset();
    emit paymentViewChanged();
}

// Closes the view and books its result on the call it was opened for, even if another row is
// selected by now. A result with idpaymentresult 0 counts as no payment and takes the lower
// branch.
void CustomerCallController::onPaymentResult(std::optional<PaymentResult> result, std::optional<QString>,
                                             int idpaymweb)
{
    qDebug().noquote() << "onPaymentResult," << (result ? result->idpaymentresult : 0);
    // Copied first, since closePaymentView clears m_paying and the call's ids are still needed
    // below.
    const std::optional<PayingCall> paying = m_paying;
    closePaymentView();
    m_paymentResult = result;
    if (!paying)
        return;
    const int iddrcall = paying->iddrcall;
    if (result && result->idpaymentresult != 0) {
        // The payment it replaces is the one the call holds now, as last loaded.
        const CallItem *row = m_model.find(iddrcall);
        // Read from the model rather than from the copy in paying, whose value dates from the
        // opening of the view; 0 when the row is gone.
        const int earlier = row ? row->call.idpaymentresult : 0;
        m_money.applyPayment({iddrcall, paying->idpayment, earlier, *result},
                             {this, [this, iddrcall](PaidCallValues paid) {
                                  // The row is found again by id, because the list may have been
                                  // reloaded before the payment was applied.
                                  patchCall(iddrcall, [&paid](Call2 &c) {
                                      c.idpaymentresult = paid.idpaymentresult;
                                      c.paidCard = paid.paidCard;
                                      c.paidVat = paid.paidVat;
                                  });
                              }});
        return;
    }
    // Going on without waiting for a customer-direct payment: the view is given it next time.
    if (idpaymweb != 0)
        patchCall(iddrcall, [idpaymweb](Call2 &c) { c.idpaymweb = idpaymweb; });
}

// Refunds the selected call through m_money and reloads the list once that reports back, so the
// row's state and sums come from the server.
void CustomerCallController::onCallRefundSelected()
{
    const CallItem *item = selectedCall();
    if (!item || !actions().refund)
        return;
    const Call2 &c = item->call;
    CallMoney::Prepare webFirst;
    // Filled only for a call with a web payment, which is then settled before the refund goes on
    // through the callback go. For idpaymweb 0 it stays empty.
    if (c.idpaymweb != 0)
        webFirst = [this, web = CallWebPayment{c.idpaymweb, c.idpayment, c.idpaymentresult}](Callback<int> go) {
            settleCallWebPayment(m_host, web, QStringLiteral("환불"), std::move(go));
        };
    m_money.refund(c.iddrcall, c.idpaymentresult, {this, [this](int) { onLoadCallListSelected(); }}, webFirst);
}

void CustomerCallController::onReceiptSelected()
{
    const CallItem *item = selectedCall();
    // The right is checked last, so requireRight is not asked when there is no call or no receipt
    // to show.
    if (!item || !actions().receipt || !m_host.requireRight(StaffRight::manCall))
        return;
    m_money.fetchPaymentResult(item->call.idpaymentresult, {this, [this](PaymentResult payment) {
                                   // The payment is stored before the signal, so whoever redraws
                                   // on receiptChanged finds it there. Until the fetch succeeds
                                   // the receipt stays closed.
                                   m_paymentResult = std::move(payment);
                                   m_receiptOpen = true;
                                   emit receiptChanged();
                               }});
}

void CustomerCallController::closeReceipt()
{
    // Only the open flag is cleared; m_paymentResult keeps the last payment.
    m_receiptOpen = false;
    emit receiptChanged();
}

} // namespace tavlin
