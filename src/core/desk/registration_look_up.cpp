#include "core/desk/registration_look_up.h"

#include "core/board/dr_call_list_money.h"
#include "core/customers/customer_call_model.h"
#include "core/net/outcome_requests.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/screen_host.h"
#include "core/screen_base/signed_in.h"

#include "common/public.h"

#include <QDebug>

namespace tavlin {

namespace {

using Kind = RegistrationTold::Kind;

// What an entry ended meanwhile was told; none kept: unknown, never "not stored".
RegistrationTold toldBefore(quint64 key)
{
    RegistrationTold told = UnknownRegistrations::toldOf(key).value_or(RegistrationTold{Kind::unknown});
    told.toldElsewhere = true;
    return told;
}

// Stored or certainly not stored ends it, whoever asked. One another look told while this one
// read follows what that look told: this look's own reckoning would count the order that look
// found as a call known already.
void tell(quint64 key, RegistrationTold told, const Callback<RegistrationTold> &done)
{
    if (!UnknownRegistrations::find(key)) {
        // An order found by its values stands unless another look found one: the operator's
        // word, or a send over the entry, does not unfind it.
        const std::optional<RegistrationTold> before = UnknownRegistrations::toldOf(key);
        if (told.kind == Kind::stored && !(before && before->kind == Kind::stored)) {
            UnknownRegistrations::foundOnceEnded(key, told);
            done(told);
            return;
        }
        done(toldBefore(key));
        return;
    }
    if (told.kind == Kind::stored || told.kind == Kind::notStored)
        UnknownRegistrations::end(key, told);
    done(told);
}

RegistrationTold storedAs(ScreenHost &host, int iddrcall, const std::vector<DrCallItem> &read)
{
    host.signedInState().registeredCalls.insert(iddrcall);
    RegistrationTold told{.kind = Kind::stored, .iddrcall = iddrcall, .byLook = true};
    for (const DrCallItem &row : read)
        if (row.iddrcall == iddrcall)
            told.row = row;
    return told;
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
                tell(key, storedAs(host, *iddrcall, found.rows), done);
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

// A customer's calls as the board's rows: their states and registration times.
std::vector<DrCallItem> historyRows(const std::vector<CallItem> &history)
{
    std::vector<DrCallItem> rows;
    for (const CallItem &item : history) {
        DrCallItem row;
        row.iddrcall = item.call.iddrcall;
        row.state = item.call.state;
        row.setText(DrCallItem::Text::regdate, item.call.regdate);
        rows.push_back(std::move(row));
    }
    return rows;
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
                    tell(key, storedAs(host, *copy, historyRows(rows)), done);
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
            // earlier run; nor may the bound stand after the sending.
            const auto since = std::chrono::duration_cast<std::chrono::seconds>(UnknownRegistrations::uptimeNow()
                                                                                - entry.kept);
            const bool certain = up.certain && UnknownRegistrations::daysMayTell(entry)
                                 && call_editor::boundHoldsSending(entry.before, host.serverClock(), since.count());
            const auto none = [key, done, found, certain] {
                tell(key,
                     {call_editor::noneOfThem(found, certain) == LostWrite::notApplied ? Kind::notStored
                                                                                     : Kind::unknown},
                     done);
            };
            if (found.toldApart) {
                tell(key, storedAs(host, found.rows.front().iddrcall, found.rows), done);
                return;
            }
            if (found.rows.empty()) {
                none();
                return;
            }
            call_editor::askWhichRegistered(
                host, what, found.rows,
                {receiver, [&host, key, done, rows = found.rows](int iddrcall) {
                     tell(key, storedAs(host, iddrcall, rows), done);
                 }},
                {receiver, none}, {receiver, [key, done] { tell(key, {Kind::later}, done); }});
        },
        [key, done] { tell(key, {Kind::unknown, 0, true}, done); });
}

void lookUpEach(ScreenHost &host, QObject *receiver, std::vector<quint64> keys, std::size_t next,
                QStringList told, bool offerLetGo)
{
    if (next == keys.size()) {
        if (!told.isEmpty())
            host.alert(QStringLiteral("[접수 확인]\n") + told.join(u'\n')
                       + (UnknownRegistrations::any() ? call_editor::notJournaledLine() : QString()));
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
        if (!line.isEmpty())
            more << line;
        lookUpEach(host, receiver, keys, next + 1, more, offerLetGo);
    };
    lookUpRegistration(
        host, receiver, key,
        {receiver, [&host, receiver, key, name, on, offerLetGo](const RegistrationTold &t) {
             switch (t.kind) {
             case Kind::stored:
                 // Found stored, a tab that kept it as it ended tells the operator as it goes to
                 // the order: the look's own line would be a second alert of the same order. A
                 // tab closed while the look read tells nothing.
                 on(UnknownRegistrations::keptByWhenEnded(key) != 0
                        ? QString()
                        : QStringLiteral("%1: 접수되어 있습니다. 오더번호: %2").arg(name).arg(t.iddrcall));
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


// The same places, one phone unknown: nothing tells it is the same customer, so nothing is
// looked up on the other's phone and nothing of the entry changes.
QString samePlacesQuestion(const QString &what, const UnknownRegistration &entry, const DrCall &toSend)
{
    const QString at = entry.since.isValid()
                           ? QStringLiteral(", %1 보냄").arg(entry.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                           : QString();
    return QStringLiteral("[%1] 접수 여부를 확인하지 못한 호출과 출발지·도착지가 같습니다.\n"
                          "확인하지 못한 호출: %2%3\n"
                          "지금 %1할 호출: %4\n"
                          "전화번호로 같은 호출인지 알 수 없습니다. 지금 호출을 %1하시겠습니까?\n"
                          "'네'를 눌러도 확인하지 못한 호출은 그대로 남으며, 그 호출을 다시 접수할 때 확인합니다.")
               .arg(what, tripName(entry.sent), at, tripName(toSend))
           + call_editor::notJournaledLine();
}

// 이관: handed over to another program, whose driver still serves it.
constexpr int kHandedOverState = 10;

// Served no more, so a new order of the same trip is the customer's next one: the board offers
// it 재접수. One handed over is offered 재접수 too, but is still served there, unless it is the
// very order `toSend` registers again (the 재접수 the operator picked on its row).
bool servedNoMore(const DrCallItem &row, const DrCall &toSend)
{
    return row.isReApplyButtonVisible() && (row.state != kHandedOverState || row.iddrcall == toSend.iddrcall);
}

// Another sending of the same trip found on the board, still served (or its row not read):
// the customer may have ordered once, or twice. A trip matched without a phone on either side
// says so: no number tells it is the same customer.
QString liveOrderQuestion(const QString &what, const RegistrationTold &found, const DrCall &toSend)
{
    const auto known = [](const QString &text) { return text.isEmpty() ? QStringLiteral("알 수 없음") : text; };
    const bool noPhone = QString::fromStdString(toSend.cid).remove(u'-').trimmed().isEmpty();
    return QStringLiteral("[%1] %2 호출이 이미 접수되어 있습니다.\n"
                          "오더번호: %3 (상태: %4, 접수시각: %5)\n"
                          "새 호출로 따로 %1하시겠습니까?")
        .arg(what,
             noPhone ? QStringLiteral("전화번호가 없고 출발지·도착지가 같은") : QStringLiteral("같은 전화번호와 출발지·도착지의"))
        .arg(found.iddrcall)
        .arg(known(found.row ? found.row->getStateString() : QString()),
             known(found.row ? QString::fromUtf8(found.row->regdate()) : QString()));
}

// The orders found for `toSend`'s trip, from the first; none left: `onward`.
void askEachFoundOrder(ScreenHost &host, QObject *receiver, const DrCall &toSend, const QString &what,
                       std::vector<RegistrationTold> orders, Callback<> onward, Callback<> stays)
{
    std::erase_if(orders, [&toSend](const RegistrationTold &o) {
        return o.iddrcall == toSend.iddrcall || (o.row && servedNoMore(*o.row, toSend));
    });
    if (orders.empty()) {
        onward();
        return;
    }
    const RegistrationTold order = orders.front();
    orders.erase(orders.begin());
    host.askYesNo(liveOrderQuestion(what, order, toSend),
                  {receiver, [&host, receiver, toSend, what, orders, onward, stays] {
                       askEachFoundOrder(host, receiver, toSend, what, orders, onward, stays);
                   }},
                  stays);
}

// Each registration left unknown that may be `toSend`, from `next` on; none left: sent.
void lookEachBeforeSending(ScreenHost &host, QObject *receiver, const DrCall &toSend, const QString &what,
                           SendGate gate, std::vector<UnknownRegistrations::MayBe> found, std::size_t next,
                           SentOver over)
{
    using SameAs = UnknownRegistrations::SameAs;
    // Ended meanwhile (told elsewhere): nothing to look up.
    while (next < found.size() && !UnknownRegistrations::find(found[next].key))
        ++next;
    if (next == found.size()) {
        gate.send(std::move(over));
        return;
    }
    const quint64 key = found[next].key;
    const SameAs as = found[next].as;
    const UnknownRegistration *entry = UnknownRegistrations::find(key);
    if (entry->inFlight) {
        host.alert(QStringLiteral("[%1] 같은 호출의 접수 결과를 기다리고 있습니다: %2\n결과를 받은 뒤 다시 누르세요.")
                       .arg(what, UnknownRegistrations::nameOf(key)));
        gate.stays();
        return;
    }
    const auto onwardOver = [&host, receiver, toSend, what, gate, found, next, over](SentOver more) {
        lookEachBeforeSending(host, receiver, toSend, what, gate, found, next + 1, std::move(more));
    };
    const auto onward = [onwardOver, over] { onwardOver(over); };
    if (as == SameAs::places) {
        host.askYesNo(samePlacesQuestion(what, *entry, toSend), {receiver, onward}, gate.stays);
        return;
    }
    qInfo().noquote() << what << "looks up a registration left unknown before sending";
    const QString name = UnknownRegistrations::nameOf(key);
    const bool own = as == SameAs::sending;
    lookUpRegistration(
        host, receiver, key,
        {receiver, [&host, receiver, toSend, what, gate, key, name, own, onward, onwardOver, over](const RegistrationTold &told) {
             switch (told.kind) {
             case Kind::stored:
                 // Only the same sending is that order; another of the same trip goes unless the
                 // order found is still served, which the operator is asked about.
                 if (own)
                     gate.stored(told.iddrcall);
                 else if (told.row && servedNoMore(*told.row, toSend))
                     onward();
                 else
                     host.askYesNo(liveOrderQuestion(what, told, toSend), {receiver, onward}, gate.stays);
                 return;
             case Kind::notStored:
                 if (own)
                     gate.notStored();
                 else
                     onward();
                 return;
             case Kind::unknown:
                 host.askYesNo(name + u'\n' + call_editor::sendAgainUnknownQuestion(what),
                               {receiver,
                                [&host, what, gate, key, name, onwardOver, over] {
                                    // The 네 answered an unknown: told meanwhile (found on the
                                    // board, sent elsewhere), it no longer stands.
                                    if (!UnknownRegistrations::find(key)) {
                                        host.alert(toldWhileAskedText(what, name, QStringLiteral("보내지 않았습니다.")));
                                        gate.stays();
                                        return;
                                    }
                                    SentOver more = over;
                                    more.push_back({key, name});
                                    onwardOver(std::move(more));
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

} // namespace

QString alreadyRegisteredText(const QString &what, int iddrcall)
{
    return QStringLiteral("[%1] 이 호출은 이미 접수되어 있습니다. 오더번호: %2\n다시 보내지 않았습니다.").arg(what).arg(iddrcall);
}

QString toldWhileAskedText(const QString &what, const QString &name, const QString &notDone)
{
    return QStringLiteral("[%1] 묻는 사이에 그 호출의 확인이 끝났습니다: %2\n%3 호출 목록을 확인한 뒤 필요하면 "
                          "다시 %1하세요.")
        .arg(what, name, notDone);
}

void lookUpLeftOver(ScreenHost &host, QObject *receiver, std::vector<quint64> keys, bool offerLetGo)
{
    lookUpEach(host, receiver, std::move(keys), 0, {}, offerLetGo);
}

void lookUpRegistration(ScreenHost &host, QObject *receiver, quint64 key, Callback<RegistrationTold> told)
{
    const UnknownRegistration *entry = UnknownRegistrations::find(key);
    if (!entry) {
        told(toldBefore(key));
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
    const Callback<> look{receiver, [&host, receiver, toSend, what, gate] {
                              lookEachBeforeSending(host, receiver, toSend, what, gate,
                                                    UnknownRegistrations::mayBe(toSend), 0, {});
                          }};
    askAboutOrdersFound(host, receiver, toSend, what, look, gate.stays);
}

void askAboutOrdersFound(ScreenHost &host, QObject *receiver, const DrCall &toSend, const QString &what,
                         Callback<> onward, Callback<> stays)
{
    askEachFoundOrder(host, receiver, toSend, what, UnknownRegistrations::ordersFoundFor(toSend), std::move(onward),
                      std::move(stays));
}

QString tripName(const DrCall &call)
{
    QStringList name;
    if (call.iddrcall > 0)
        name << QStringLiteral("호출 %1").arg(call.iddrcall);
    const QString phone = QString::fromStdString(call.cid).remove(u'-').trimmed();
    name << (phone.isEmpty() ? QStringLiteral("번호 없음") : formatPhoneNo(phone));
    QStringList places;
    for (const std::optional<Address> &at : {call.start, call.dest})
        places << (at ? QString::fromStdString(at->getDesc()) : QString());
    name << places.join(QStringLiteral(" → "));
    return name.join(u' ');
}

void endSentOver(const SentOver &over)
{
    for (const SentOverEntry &e : over)
        UnknownRegistrations::end(e.key, {Kind::operatorsWord});
}

bool sentOverStands(ScreenHost &host, const QString &what, const SentOver &over)
{
    for (const SentOverEntry &e : over)
        if (!UnknownRegistrations::find(e.key)) {
            qInfo().noquote() << what << "not sent: a registration it was to go over was told meanwhile";
            host.alert(toldWhileAskedText(what, e.name, QStringLiteral("보내지 않았습니다.")));
            return false;
        }
    return true;
}

} // namespace tavlin
