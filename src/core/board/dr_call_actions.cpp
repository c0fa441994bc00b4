#include "core/board/dr_call_actions.h"

#include "core/editor/call_view_lookup.h"
#include "core/home/data_home.h"
#include "core/payment/call_money.h"
#include "core/payment/payment_journal.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/signed_in.h"
#include "core/screen_base/reply_road.h"
#include "core/net/server_commands.h"
#include "records/people/staff.h"

#include <QDebug>

namespace tavlin {

DrCallActions::DrCallActions(ScreenHost &host, std::function<void(int)> refetchCall, QObject *parent)
    : QObject(parent), m_host(host), m_refetchCall(std::move(refetchCall))
{
}

DrCallActions::~DrCallActions()
{
    for (const quint64 holder : m_holdsOut)
        HeldPayments::workerEnded(holder);
}

bool DrCallActions::mayWrite()
{
    // The server takes the staff id in the body on trust: the board's right is checked here.
    return m_host.requireRight(StaffRight::manCall);
}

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
    Payment payment;
    payment.payType = 1;
    payment.fee = call.payment ? call.payment->fee : 0;
    payment.cash = payment.fee;
    registration.payment = payment;
    return registration;
}

void DrCallActions::onReApplyCallSelected(bool yes, const DrCall &call)
{
    // The last one may be on the board already: sent again, it could send a second driver.
    if (const auto lost = m_lostReApplies.find(call.iddrcall); lost != m_lostReApplies.end()) {
        const LostReApply again = lost->second;
        lookUpReApplied(again, true);
        return;
    }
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
    const DrCall registration = reApplyRegistration(call);
    call_editor::readListedBefore(m_host, this, registration,
                                  [this, call, registration](call_editor::ListedBefore before) {
                                      const auto holder = holdPaymentItMayDrop(call, before);
                                      if (!holder) {
                                          m_host.alert(kJournalFailedText);
                                          return;
                                      }
                                      // Unlisted, the row stands as the board loaded it.
                                      if (!before.own)
                                          before.own = call_editor::asLoadedRow(call);
                                      sendReApply(call, registration, std::move(before), *holder);
                                  });
}

std::optional<quint64> DrCallActions::holdPaymentItMayDrop(const DrCall &call, const call_editor::ListedBefore &before)
{
    // As the call stood on the list right before the sending, else as its row loaded it.
    const std::optional<Payment> &loaded = call.payment;
    const int paid = before.own ? before.own->idpaymentresult : (loaded ? loaded->idpaymentresult : 0);
    if (paid == 0)
        return 0;
    const int idpayment = before.own ? before.own->idpayment : loaded->idpayment;
    const quint64 holder = DataHome::newPaymentHolder();
    if (!HeldPayments::holdDropped(holder, call.iddrcall, idpayment, paid))
        return std::nullopt;
    m_holdsOut.insert(holder);
    return holder;
}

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

void DrCallActions::sendReApply(const DrCall &call, const DrCall &registration,
                                const call_editor::ListedBefore &before, quint64 holder)
{
    const LostReApply ifLost{call, registration, before, call_editor::deskClocks(m_host)};
    m_host.commands().registerDrCall(
        registration,
        replyTo(ReplyRoad{.host = &m_host,
                          .receiver = this,
                          .onData =
                              [this, holder, iddrcall = registration.iddrcall](const CommandReply &reply) {
                                  qDebug().noquote() << QStringLiteral("onReApplyCallReceived, iddrcall: ")
                                                            + QString::number(reply.result());
                                  settleHeldPayment(holder, iddrcall, int(reply.result()));
                                  // A bare 0 names no new call: the row's own is fetched again.
                                  if (reply.result() > 0)
                                      onReApplied(int(reply.result()));
                                  else
                                      m_refetchCall(iddrcall);
                              },
                          .onRefused =
                              [this, holder](const CommandReply &reply) {
                                  // Nothing registered: the call keeps its payment.
                                  if (holder != 0) {
                                      m_holdsOut.erase(holder);
                                      DataHome::releaseCardPayment(holder);
                                  }
                                  m_host.alert(reply.message());
                              },
                          // Registered or not, nobody knows: pressed again it could send a
                          // second driver. The branch's list tells.
                          .onNoReply =
                              [this, ifLost, holder] {
                                  settleHeldPayment(holder, ifLost.registration.iddrcall, std::nullopt);
                                  lookUpReApplied(ifLost, false);
                              }}));
}

void DrCallActions::onReApplied(int iddrcall)
{
    m_host.signedInState().registeredCalls.insert(iddrcall);
    m_refetchCall(iddrcall);
}

void DrCallActions::keepLostReApply(const LostReApply &lost)
{
    const int id = lost.registration.iddrcall;
    m_lostReApplies[id] = lost;
    m_unknownRegistrations.add(id, QStringLiteral("호출 %1").arg(id));
}

void DrCallActions::forgetLostReApply(int iddrcall)
{
    m_lostReApplies.erase(iddrcall);
    m_unknownRegistrations.remove(iddrcall);
}

void DrCallActions::lookUpReApplied(const LostReApply &lost, bool pressed)
{
    const DrCall &registration = lost.registration;
    // Until the list tells, 재접수 on the call looks again instead of sending.
    keepLostReApply(lost);
    const QString what = QStringLiteral("재접수");
    const auto tell = [this, what, id = registration.iddrcall](LostWrite outcome) {
        forgetLostReApply(id);
        tellLostWrite(m_host, what, outcome);
    };
    const auto found = [this, tell](int iddrcall) {
        onReApplied(iddrcall);
        tell(LostWrite::applied);
    };
    // Its own row lies at its registration time, which a registration in place may keep.
    std::vector<call_editor::CallDays> also = lost.before.days;
    if (const QDate own = lost.before.own ? lost.before.own->registeredAt().date() : QDate(); own.isValid())
        also.push_back({own.addDays(-1), own.addDays(1)});
    call_editor::lookUpCallsSince(
        m_host, this, QString::number(registration.idbranch), lost.sent, also,
        [this, lost, pressed, what, tell, found](const call_editor::LookedUp &up) {
            const auto candidates = call_editor::registrationCandidates(
                up.rows, lost.registration, lost.before, m_host.signedInState().registeredCalls);
            const auto none = [this, lost, pressed, tell, candidates, certain = up.certain] {
                if (call_editor::noneOfThem(candidates, certain) == LostWrite::notApplied)
                    tell(LostWrite::notApplied);
                else
                    reApplyUnknown(lost, pressed);
            };
            if (candidates.toldApart)
                found(candidates.rows.front().iddrcall);
            else if (candidates.rows.empty())
                none();
            else
                call_editor::askWhichRegistered(m_host, what, candidates.rows, {this, found}, {this, none},
                                                {this, [this, lost] { reApplyUnknown(lost, false); }});
        },
        [this, lost, pressed] { reApplyUnknown(lost, pressed); });
}

void DrCallActions::reApplyUnknown(const LostReApply &lost, bool pressed)
{
    const QString what = QStringLiteral("재접수");
    if (!pressed) {
        m_host.alert(call_editor::registrationUnknownText(what));
        return;
    }
    m_host.askYesNo(call_editor::sendAgainUnknownQuestion(what), {this, [this, lost] {
                        forgetLostReApply(lost.registration.iddrcall);
                        onReApplyCallSelected(true, lost.call);
                    }});
}

void DrCallActions::onModifyCallSelected(std::shared_ptr<const DrCall> call)
{
    emit callViewRequested(std::move(call));
}

} // namespace tavlin
