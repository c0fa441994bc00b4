/*
 * Carries out the write actions on one call and follows each through to its reply. Simple state
 * changes check the right, some ask a question, and all end in a refetch of the call. Registering
 * a call again is a longer chain: look for an earlier unknown registration, read the branch's
 * list, journal the payment that may be dropped, keep an entry for the registration, then send.
 * Each of the three endings (reply, refusal, no reply) must settle both the entry and the payment
 * hold. m_holdsOut lists the holds whose sending has not ended, which the destructor hands over.
 */
#include "core/board/dr_call_actions.h"

#include "core/desk/registration_look_up.h"
#include "core/editor/call_view_lookup.h"
#include "core/home/data_home.h"
#include "core/payment/call_money.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/net/server_commands.h"
#include "records/people/staff.h"

#include <QDebug>

namespace tavlin {

// The keeper mark is drawn from the same source as the payment holders, but it marks
// registrations: sendReApply writes it into each entry, and the destructor passes it to leftBy.
DrCallActions::DrCallActions(ScreenHost &host, std::function<void(int)> refetchCall, QObject *parent)
    : QObject(parent), m_host(host), m_refetchCall(std::move(refetchCall)), m_keeper(DataHome::newPaymentHolder())
{
}

DrCallActions::~DrCallActions()
{
    // Only holds still waiting for an ending are left in the set, since settleHeldPayment and the
    // refusal branch erase theirs first.
    for (const quint64 holder : m_holdsOut)
        HeldPayments::workerEnded(holder);
    UnknownRegistrations::leftBy(m_keeper);
}

bool DrCallActions::mayWrite()
{
    // The server takes the staff id in the body on trust: the board's right is checked here.
    return m_host.requireRight(StaffRight::manCall);
}

// Builds the reply handling shared by the simple actions and the export. The handler name is used
// for the log line only, but it is captured as a bare pointer, so it must outlive the reply; the
// callers pass string literals. An empty notice shows nothing, and the refetch happens either way.
ReplyCallback DrCallActions::onResult(int iddrcall, const char *handler, const QString &successNotice)
{
    return replyTo(m_host, kNoReplyLaterText,
                   {this, [this, iddrcall, handler, successNotice](const CommandReply &reply) {
                        qDebug().noquote() << QString::fromLatin1(handler) + QStringLiteral(", iddrcall: ") +
                                                  QString::number(reply.result());
                        if (!successNotice.isEmpty())
                            m_host.notice(successNotice);
                        // The server names the call concerned; a bare 0 means the one we sent.
                        m_refetchCall(reply.result() > 0 ? int(reply.result()) : iddrcall);
                    }});
}

// The command is passed as a pointer to a ServerCommands member, so one body serves every command
// that takes just a call id and a reply callback. exportDrCall takes an extra flag and therefore
// calls onResult itself.
void DrCallActions::sendSimple(Send send, int iddrcall, const char *handler, const QString &successNotice)
{
    (m_host.commands().*send)(iddrcall, onResult(iddrcall, handler, successNotice));
}

void DrCallActions::onToNormalStateSelected(int iddrcall)
{
    if (!mayWrite())
        return;
    sendSimple(&ServerCommands::toNormalStateDrCall, iddrcall, "onSimpleResultReceived", {});
}

void DrCallActions::onToWaitStateSelected(int iddrcall)
{
    if (!mayWrite())
        return;
    sendSimple(&ServerCommands::toWaitStateDrCall, iddrcall, "onSimpleResultReceived", {});
}

void DrCallActions::onToInquiryStateSelected(int iddrcall)
{
    if (!mayWrite())
        return;
    sendSimple(&ServerCommands::toInquiryStateDrCall, iddrcall, "onSimpleResultReceived", {});
}

void DrCallActions::onCallDoneSelected(int iddrcall, int unpaidCard)
{
    if (!mayWrite())
        return;
    const QString question = unpaidCard >= 1
                                 ? QStringLiteral("미결제 카드/페이 금액이 있습니다. 그래도 완료 처리하시겠습니까?")
                                 : QStringLiteral("완료 처리하시겠습니까?");
    // The id is captured before the question, so the answer applies to the call the button was
    // pressed for, whichever row is selected by then. The right was checked before asking and is
    // not checked again on yes.
    m_host.askYesNo(question, {this, [this, iddrcall] {
                        sendSimple(&ServerCommands::doneDrCall, iddrcall, "onDoneDrCallReceived",
                                   QStringLiteral("완료하였습니다"));
                    }});
}

void DrCallActions::onCallExportSelected(int iddrcall)
{
    if (!mayWrite())
        return;
    m_host.askYesNo(QStringLiteral("이관 처리하시겠습니까?"), {this, [this, iddrcall] {
                        m_host.commands().exportDrCall(
                            true, iddrcall,
                            onResult(iddrcall, "onExportDrCallReceived", QStringLiteral("이관하였습니다")));
                    }});
}

void DrCallActions::onCallBaechaCancelSelected(int iddrcall)
{
    if (!mayWrite())
        return;
    m_host.askYesNo(QStringLiteral("배차취소 처리하시겠습니까?"), {this, [this, iddrcall] {
                        sendSimple(&ServerCommands::cancelBaechDrCall, iddrcall, "onSimpleResultReceived", {});
                    }});
}

// Makes a new, unsaved order for the editor. Without a signed-in staff member the staff id and
// name of the old call stay in the copy.
DrCall DrCallActions::reApplyCopy(const DrCall &call) const
{
    // A plain copy: the phone numbers stay as they stand.
    DrCall copy = call;
    copy.iddrcall = 0;
    copy.state = 1;
    copy.programIn = 0;
    copy.programOut = 0;
    copy.receptType = 1;
    if (const auto &staff = m_host.signedInState().staff.value()) {
        copy.idstaff = staff->idstaff;
        copy.staffname = staff->name;
    }
    copy.driver.reset();
    copy.payment.reset();
    return copy;
}

// Unlike reApplyCopy, this keeps iddrcall, which is why the server may answer with the same order
// number and why the old payment needs a hold before sending.
DrCall DrCallActions::reApplyRegistration(const DrCall &call) const
{
    // The call's own id, state, staff name and driver go as they stand: the server
    // registers it again from these.
    DrCall registration = call;
    registration.programIn = 0;
    registration.programOut = 0;
    registration.receptType = 1;
    if (m_host.signedInState().staff)
        registration.idstaff = m_host.signedInState().staffId();
    // A new Payment is filled rather than the old one changed, so the old payment's ids do not
    // travel along. A card payment with a fee of 15000 becomes payType 1 with fee 15000 and cash
    // 15000; a call without a payment gets 0 for both.
    Payment payment;
    payment.payType = 1;
    payment.fee = call.payment ? call.payment->fee : 0;
    payment.cash = payment.fee;
    registration.payment = payment;
    return registration;
}

// The look-up takes place for both answers, yes and no, and may finish later, so the callbacks
// hold their own copy of the call instead of the reference. Only the send branch goes on to
// reApplyLookedAt; the other outcomes concern the earlier registration and send nothing.
void DrCallActions::onReApplyCallSelected(bool yes, const DrCall &call)
{
    const QString what = QStringLiteral("재접수");
    // One may be on the board already: sent again, it could send a second driver.
    lookBeforeSending(m_host, this, reApplyRegistration(call), what,
                      {.send = {this, [this, yes, call](const SentOver &over) { reApplyLookedAt(yes, call, over); }},
                       .stored = {this,
                                  [this, what](int iddrcall) {
                                      onReApplied(iddrcall);
                                      tellLostWrite(m_host, what, LostWrite::applied);
                                  }},
                       // Its own 재접수 is told not stored, to be pressed again.
                       .notStored = {this, [this, what] { tellLostWrite(m_host, what, LostWrite::notApplied); }},
                       .stays = {}});
}

void DrCallActions::reApplyLookedAt(bool yes, const DrCall &call, const SentOver &over)
{
    const DrCall registration = reApplyRegistration(call);
    // Opening a copy in an editor writes nothing, so it leaves before the right and payment checks
    // that follow.
    if (!yes) {
        emit callViewRequested(std::make_shared<const DrCall>(reApplyCopy(call)));
        return;
    }
    if (!mayWrite())
        return;
    // One money chain per call: registered again in place, a payment of it another chain
    // still works on would leave that chain's call.
    const int paid = call.payment ? call.payment->idpaymentresult : 0;
    if (const auto held = heldPaymentHolder(call.iddrcall, paid)) {
        m_host.alert(QStringLiteral("호출 %1의 결제가 아직 처리되지 않았습니다.\n%2\n호출 목록의 '미처리 결제'에서 먼저 "
                                    "정리하세요.")
                         .arg(call.iddrcall)
                         .arg(HeldPayments::nameOf(*held)));
        return;
    }
    // Reading the list takes time, so whether the registration may still go is asked again in the
    // callback. The hold is taken only after that check, so turning back there leaves no payment
    // journaled.
    call_editor::readListedBefore(m_host, this, registration,
                                  [this, call, registration, over](call_editor::ListedBefore before) {
                                      if (!sentOverStands(m_host, QStringLiteral("재접수"), over))
                                          return;
                                      const auto holder = holdPaymentItMayDrop(call, before);
                                      // This tests the optional, not the number: a holder of 0
                                      // means there is no payment to hold and the sending goes on,
                                      // while an empty optional stops it.
                                      if (!holder) {
                                          m_host.alert(kJournalFailedText);
                                          return;
                                      }
                                      // Unlisted, the row stands as the board loaded it.
                                      if (!before.own)
                                          before.own = call_editor::asLoadedRow(call);
                                      sendReApply(registration, std::move(before), *holder, over);
                                  });
}

// The list's word wins over the row's. If the row was loaded with payment result 88 but the list
// now shows 0 for the call, 0 is returned and nothing is held.
std::optional<quint64> DrCallActions::holdPaymentItMayDrop(const DrCall &call, const call_editor::ListedBefore &before)
{
    // As the call stood on the list right before the sending, else as its row loaded it.
    const std::optional<Payment> &loaded = call.payment;
    const int paid = before.own ? before.own->idpaymentresult : (loaded ? loaded->idpaymentresult : 0);
    if (paid == 0)
        return 0;
    // Without a listed row, a nonzero paid can only have come from loaded, so loaded has a value
    // here.
    const int idpayment = before.own ? before.own->idpayment : loaded->idpayment;
    const quint64 holder = DataHome::newPaymentHolder();
    if (!HeldPayments::holdDropped(holder, call.iddrcall, idpayment, paid))
        return std::nullopt;
    // Noted only once the journal has taken the payment, so that the destructor can hand it over
    // if the board is left before the reply.
    m_holdsOut.insert(holder);
    return holder;
}

// Decides what becomes of the held payment from the order number in the reply. For call 512, a
// reply of 530 releases the hold; 512 warns the operator and then takes the payment up; 0 or no
// value takes it up at once, without a warning.
void DrCallActions::settleHeldPayment(quint64 holder, int own, std::optional<int> registered)
{
    if (holder == 0)
        return;
    m_holdsOut.erase(holder);
    // A new order: the old call keeps its payment.
    if (registered && *registered > 0 && *registered != own) {
        DataHome::releaseCardPayment(holder);
        return;
    }
    // The same order registered again holds the cash payment now; a bare 0 or a lost reply
    // tells nothing. The board's money reads the call: one that still holds the payment lets
    // it go, one that dropped it has the payment offered for cancel.
    HeldPayments::orphan(holder);
    const auto takeUp = [this, holder] {
        if (m_takeUpHold)
            m_takeUpHold(holder);
    };
    if (registered == own) {
        // The hold's name comes through a callback, and the take-up is passed on as the alert's
        // continuation, so the operator is told of the dropped payment before the board offers
        // anything for it.
        nameHold(m_host, holder, {this, [this, own, takeUp](const QString &name) {
                     m_host.alert(QStringLiteral("[재접수] 호출 %1이(가) 같은 오더번호로 다시 접수되어 카드 결제가 "
                                                 "호출에서 빠졌습니다.\n%2")
                                      .arg(own)
                                      .arg(name),
                                  {this, takeUp});
                 }});
        return;
    }
    takeUp();
}

// Expects the payment hold to be in place already. The entry is kept before the command goes out,
// and its key is captured by all three endings, so each settles exactly the registration it
// belongs to.
void DrCallActions::sendReApply(const DrCall &registration, const call_editor::ListedBefore &before,
                                quint64 holder, const SentOver &over)
{
    // The desk's from before the sending: a crash, or the board left, while it is out leaves
    // it unknown rather than forgotten.
    UnknownRegistration entry;
    entry.sent = registration;
    entry.before = before;
    entry.clocks = call_editor::deskClocks(m_host);
    entry.inFlight = true;
    entry.keptBy = m_keeper;
    const quint64 key = UnknownRegistrations::keep(std::move(entry));
    endSentOver(over);
    m_host.commands().registerDrCall(
        registration,
        replyTo(ReplyRoad{.host = &m_host,
                          .receiver = this,
                          .onData =
                              [this, holder, key, iddrcall = registration.iddrcall](const CommandReply &reply) {
                                  qDebug().noquote() << QStringLiteral("onReApplyCallReceived, iddrcall: ")
                                                            + QString::number(reply.result());
                                  // The entry needs a real order number, so a 0 is replaced by the
                                  // call's own id, while settleHeldPayment gets the raw result.
                                  // For call 512 a bare 0 ends the entry as stored under 512, yet
                                  // the hold is still treated as undecided, because 0 does not say
                                  // that the call was registered in place.
                                  const int registered = reply.result() > 0 ? int(reply.result()) : iddrcall;
                                  UnknownRegistrations::end(key, {RegistrationTold::Kind::stored, registered});
                                  settleHeldPayment(holder, iddrcall, int(reply.result()));
                                  // A bare 0 names no new call: the row's own is fetched again.
                                  if (reply.result() > 0)
                                      onReApplied(int(reply.result()));
                                  else
                                      m_refetchCall(iddrcall);
                              },
                          .onRefused =
                              [this, holder, key](const CommandReply &reply) {
                                  UnknownRegistrations::end(key, {RegistrationTold::Kind::notStored});
                                  // Nothing registered: the call keeps its payment.
                                  if (holder != 0) {
                                      // The hold leaves m_holdsOut before it is released, so the
                                      // destructor does not report it a second time.
                                      m_holdsOut.erase(holder);
                                      DataHome::releaseCardPayment(holder);
                                  }
                                  m_host.alert(reply.message());
                              },
                          // Registered or not, nobody knows: pressed again it could send a
                          // second driver. The branch's list tells.
                          .onNoReply =
                              [this, holder, key, iddrcall = registration.iddrcall] {
                                  // The entry is not ended here, because the look-up below still
                                  // needs it under the same key. The payment does not wait for
                                  // that answer: it is settled first, as undecided.
                                  UnknownRegistrations::landed(key);
                                  settleHeldPayment(holder, iddrcall, std::nullopt);
                                  lookUpReApplied(key);
                              }}));
}

// Shared by the direct reply, the look-up after a lost reply and the look-up before a new sending,
// so a registered call is noted and fetched the same way however it became known.
void DrCallActions::onReApplied(int iddrcall)
{
    m_host.signedInState().registeredCalls.insert(iddrcall);
    m_refetchCall(iddrcall);
}

// Turns the outcome of the look-up into what the operator sees. A stored call is noted and fetched
// before the message; unknown and later give the same text; after the operator's own word nothing
// more is shown.
void DrCallActions::lookUpReApplied(quint64 key)
{
    const QString what = QStringLiteral("재접수");
    lookUpRegistration(m_host, this, key, {this, [this, what](const RegistrationTold &told) {
                                               switch (told.kind) {
                                               case RegistrationTold::Kind::stored:
                                                   onReApplied(told.iddrcall);
                                                   tellLostWrite(m_host, what, LostWrite::applied);
                                                   return;
                                               case RegistrationTold::Kind::notStored:
                                                   tellLostWrite(m_host, what, LostWrite::notApplied);
                                                   return;
                                               case RegistrationTold::Kind::unknown:
                                               case RegistrationTold::Kind::later:
                                                   m_host.alert(call_editor::registrationUnknownText(what)
                                                                + call_editor::notJournaledLine());
                                                   return;
                                               case RegistrationTold::Kind::operatorsWord:
                                                   return;
                                               }
                                           }});
}

// Passes on the row's own shared call, not a copy, and asks for no right, since opening the editor
// sends nothing from here.
void DrCallActions::onModifyCallSelected(std::shared_ptr<const DrCall> call)
{
    emit callViewRequested(std::move(call));
}

} // namespace tavlin
