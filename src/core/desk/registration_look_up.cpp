#include "core/desk/registration_look_up.h"

#include "core/board/dr_call_list_money.h"
#include "core/customers/customer_call_model.h"
#include "core/net/outcome_requests.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "core/screen_base/signed_in.h"

#include <QDebug>

namespace tavlin {

namespace {

using Kind = RegistrationTold::Kind;

// Stored or certainly not stored ends it, whoever asked.
void tell(quint64 key, RegistrationTold told, const Callback<RegistrationTold> &done)
{
    if (told.kind == Kind::stored || told.kind == Kind::notStored)
        UnknownRegistrations::end(key, told);
    done(told);
}

RegistrationTold storedAs(ScreenHost &host, int iddrcall)
{
    host.signedInState().registeredCalls.insert(iddrcall);
    return {Kind::stored, iddrcall};
}

// No call carries the payment unless the branches' unused payments leave it out; even then
// only days read that certainly hold the sending tell it was not stored.
void lookUpPaid(ScreenHost &host, QObject *receiver, quint64 key, const UnknownRegistration &entry,
                Callback<RegistrationTold> done)
{
    const int paid = entry.sent.payment->idpaymentresult;
    const bool daysMayTell = UnknownRegistrations::daysMayTell(entry);
    call_editor::lookUpCallsSince(
        host, receiver, QString::number(entry.sent.idbranch), entry.clocks, {},
        [&host, receiver, key, paid, daysMayTell, done](const call_editor::LookedUp &found) {
            if (const std::optional<int> iddrcall = call_editor::paidRegistrationIn(found.rows, paid)) {
                // The call carries it: a hold of it left to the desk waited on this.
                HeldPayments::releaseCarried(paid, *iddrcall);
                tell(key, storedAs(host, *iddrcall), done);
                return;
            }
            if (found.certain && daysMayTell) {
                tell(key, {Kind::notStored}, done);
                return;
            }
            const auto unknown = [key, done] { tell(key, {Kind::unknown, 0, true}, done); };
            host.commands().getUnusedCardPaymentItems(
                host.signedInState().callableBranchIds(),
                awaitingOutcome(replyTo(ReplyRoad{
                    .receiver = receiver,
                    .onData =
                        [key, paid, done, unknown](const CommandReply &reply) {
                            const auto items = readUnusedCardPaymentItems(reply);
                            if (!items) {
                                unknown();
                                return;
                            }
                            for (const UnusedCardPaymentItem &item : *items)
                                if (item.idpaymentresult == paid) {
                                    tell(key, {Kind::notStored}, done);
                                    return;
                                }
                            tell(key, {Kind::unknown}, done);
                        },
                    .onRefused = [unknown](const CommandReply &) { unknown(); },
                    .onNoReply = unknown})));
        },
        [key, done] { tell(key, {Kind::unknown, 0, true}, done); });
}

// A copy from the customer's history is on that customer's calls, whatever the days.
void lookUpCopy(ScreenHost &host, QObject *receiver, quint64 key, const UnknownRegistration &entry,
                Callback<RegistrationTold> done)
{
    const auto unread = [key, done] { tell(key, {Kind::unknown, 0, true}, done); };
    host.commands().getCallHistoryList(
        entry.idcustomer,
        awaitingOutcome(writeReplyTo<decltype(&readCallHistory)>(
            host, receiver, &readCallHistory,
            [&host, key, entry, done](std::vector<CallItem> rows) {
                const auto place = [](const std::optional<Address> &at) { return at ? at->getDesc() : std::string(); };
                if (const std::optional<int> copy = copyRegisteredIn(rows, entry.historyBefore, entry.sent.callType,
                                                                     place(entry.sent.start), place(entry.sent.dest)))
                    tell(key, storedAs(host, *copy), done);
                else
                    tell(key, {Kind::notStored}, done);
            },
            unread, unread)));
}

void lookUpUnpaid(ScreenHost &host, QObject *receiver, quint64 key, const UnknownRegistration &entry,
                  Callback<RegistrationTold> done)
{
    const QString what = entry.sent.iddrcall > 0 ? QStringLiteral("재접수") : QStringLiteral("접수");
    // A 재접수's own row lies at its registration time, which a registration in place may keep.
    std::vector<call_editor::CallDays> also = entry.before.days;
    if (const QDate own = entry.before.own ? entry.before.own->registeredAt().date() : QDate(); own.isValid())
        also.push_back({own.addDays(-1), own.addDays(1)});
    call_editor::lookUpCallsSince(
        host, receiver, QString::number(entry.sent.idbranch), entry.clocks, also,
        [&host, receiver, key, entry, what, done](const call_editor::LookedUp &up) {
            const auto found = call_editor::registrationCandidates(up.rows, entry.sent, entry.before,
                                                                   host.signedInState().registeredCalls);
            // The days near the clocks now need not hold a sending of long ago, or of an
            // earlier run.
            const bool certain = up.certain && UnknownRegistrations::daysMayTell(entry);
            const auto none = [key, done, found, certain] {
                tell(key,
                     {call_editor::noneOfThem(found, certain) == LostWrite::notApplied ? Kind::notStored
                                                                                     : Kind::unknown},
                     done);
            };
            if (found.toldApart) {
                tell(key, storedAs(host, found.rows.front().iddrcall), done);
                return;
            }
            if (found.rows.empty()) {
                none();
                return;
            }
            call_editor::askWhichRegistered(
                host, what, found.rows,
                {receiver, [&host, key, done](int iddrcall) { tell(key, storedAs(host, iddrcall), done); }},
                {receiver, none}, {receiver, [key, done] { tell(key, {Kind::later}, done); }});
        },
        [key, done] { tell(key, {Kind::unknown, 0, true}, done); });
}

void lookUpEach(ScreenHost &host, QObject *receiver, std::vector<quint64> keys, std::size_t next,
                QStringList told, bool offerLetGo)
{
    if (next == keys.size()) {
        if (!told.isEmpty())
            host.alert(QStringLiteral("[접수 확인]\n") + told.join(u'\n'));
        return;
    }
    const quint64 key = keys[next];
    const QString name = UnknownRegistrations::nameOf(key);
    if (name.isEmpty()) {
        lookUpEach(host, receiver, std::move(keys), next + 1, std::move(told), offerLetGo);
        return;
    }
    const auto on = [&host, receiver, keys, next, told, offerLetGo](const QString &line) {
        QStringList more = told;
        more << line;
        lookUpEach(host, receiver, keys, next + 1, more, offerLetGo);
    };
    lookUpRegistration(
        host, receiver, key,
        {receiver, [&host, receiver, key, name, on, offerLetGo](const RegistrationTold &t) {
             switch (t.kind) {
             case Kind::stored:
                 on(QStringLiteral("%1: 접수되어 있습니다. 오더번호: %2").arg(name).arg(t.iddrcall));
                 return;
             case Kind::notStored:
                 on(QStringLiteral("%1: 접수되지 않았습니다. 필요하면 다시 접수하세요.").arg(name));
                 return;
             case Kind::unknown:
             case Kind::later:
             case Kind::operatorsWord:
                 break;
             }
             const QString stays =
                 QStringLiteral("%1: 아직 확인할 수 없습니다. 다시 접수하면 보내기 전에 다시 확인합니다.").arg(name);
             if (!offerLetGo) {
                 on(stays);
                 return;
             }
             host.askYesNo(QStringLiteral("%1\n접수 여부를 확인할 수 없습니다. 이 호출이 이미 호출 목록에 있을 수 "
                                          "있습니다.\n호출 목록에서 직접 확인하셨습니까? '네'를 누르면 이 기록을 지우며, "
                                          "같은 호출을 다시 접수할 때 다시 확인하지 않습니다.")
                               .arg(name),
                           {receiver,
                            [key, name, on] {
                                UnknownRegistrations::end(key, {Kind::operatorsWord});
                                on(QStringLiteral("%1: 확인하신 대로 기록을 지웠습니다.").arg(name));
                            }},
                           {receiver, [on, stays] { on(stays); }});
         }});
}

} // namespace

QString alreadyRegisteredText(const QString &what, int iddrcall)
{
    return QStringLiteral("[%1] 이 호출은 이미 접수되어 있습니다. 오더번호: %2\n다시 보내지 않았습니다.").arg(what).arg(iddrcall);
}

void lookUpLeftOver(ScreenHost &host, QObject *receiver, std::vector<quint64> keys, bool offerLetGo)
{
    lookUpEach(host, receiver, std::move(keys), 0, {}, offerLetGo);
}

void lookUpRegistration(ScreenHost &host, QObject *receiver, quint64 key, Callback<RegistrationTold> told)
{
    const UnknownRegistration *entry = UnknownRegistrations::find(key);
    if (!entry) {
        told({Kind::notStored});
        return;
    }
    told = std::move(told).boundTo(receiver);
    if (entry->idcustomer != 0)
        lookUpCopy(host, receiver, key, *entry, std::move(told));
    else if (entry->sent.payment && entry->sent.payment->idpaymentresult != 0)
        lookUpPaid(host, receiver, key, *entry, std::move(told));
    else
        lookUpUnpaid(host, receiver, key, *entry, std::move(told));
}

void lookBeforeSending(ScreenHost &host, QObject *receiver, const DrCall &toSend, const QString &what,
                       SendGate gate)
{
    const std::vector<quint64> keys = UnknownRegistrations::mayBe(toSend);
    if (keys.empty()) {
        gate.send();
        return;
    }
    const quint64 key = keys.front();
    const UnknownRegistration *entry = UnknownRegistrations::find(key);
    if (entry->inFlight) {
        host.alert(QStringLiteral("[%1] 같은 호출의 접수 결과를 기다리고 있습니다: %2\n결과를 받은 뒤 다시 누르세요.")
                       .arg(what, UnknownRegistrations::nameOf(key)));
        gate.stays();
        return;
    }
    qInfo().noquote() << what << "looks up a registration left unknown before sending";
    UnknownRegistrations::takePhone(key, toSend.cid);
    const QString name = UnknownRegistrations::nameOf(key);
    const bool sameCall = toSend.iddrcall > 0 && entry->sent.iddrcall == toSend.iddrcall;
    lookUpRegistration(
        host, receiver, key,
        {receiver, [&host, receiver, toSend, what, gate, key, name, sameCall](const RegistrationTold &told) {
             switch (told.kind) {
             case Kind::stored:
                 gate.stored(told.iddrcall, sameCall);
                 return;
             case Kind::notStored:
                 gate.notStored(sameCall);
                 return;
             case Kind::unknown:
                 host.askYesNo(name + u'\n' + call_editor::sendAgainUnknownQuestion(what),
                               {receiver,
                                [&host, receiver, toSend, what, gate, key] {
                                    UnknownRegistrations::end(key, {Kind::operatorsWord});
                                    lookBeforeSending(host, receiver, toSend, what, gate);
                                }},
                               gate.stays);
                 return;
             case Kind::later:
             case Kind::operatorsWord:
                 gate.stays();
                 return;
             }
         }});
}

} // namespace tavlin
