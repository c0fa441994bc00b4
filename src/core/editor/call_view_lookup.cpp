#include "core/editor/call_view_lookup.h"

#include "common/public.h"
#include "core/board/dr_call_list_filters.h"
#include "core/desk/unknown_registrations.h"
#include "core/net/outcome_requests.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/screen_host.h"

#include <QPointer>

#include <algorithm>

namespace tavlin::call_editor {

namespace {

std::string placeText(const std::optional<Address> &place)
{
    return place ? place->getDesc() : std::string();
}

// A row of the same branch, member, phone and call type: it may be the call sent.
bool looksLike(const DrCallItem &row, const DrCall &sent)
{
    return row.idbranch == sent.idbranch && row.idstaff == sent.idstaff && row.telno() == sent.cid &&
           row.callType == sent.callType;
}

// The places and fee the call was sent with: another desk's call for the same customer
// differs in them.
bool sameOrder(const DrCallItem &row, const DrCall &sent)
{
    const std::int64_t fee = sent.payment ? sent.payment->fee : 0;
    return row.start() == placeText(sent.start) && row.dest() == placeText(sent.dest) && row.fee == fee;
}

// The call's places, its phone being the same: the trip sent. Only a time keeps such a row
// from being the call, and a time may be wrong.
bool sameTrip(const DrCallItem &row, const DrCall &sent)
{
    const std::string start = placeText(sent.start);
    const std::string dest = placeText(sent.dest);
    return (!start.empty() || !dest.empty()) && row.start() == start && row.dest() == dest;
}

// A row on a day the list before read, yet not listed by it, was written since (or moved onto
// that day): a time that keeps it out is wrong, and its places may have been changed since.
bool writtenSinceListed(const DrCallItem &row, const ListedBefore &before)
{
    return before.read && daysHold(before.days, row.registeredAt().date());
}

// The days a read may name: the server takes four-digit years.
const QDate kFirstDay(1900, 1, 1);
const QDate kLastDay(9999, 12, 31);

// Slack before the server's time at the sending: registrations may come from more than one
// machine of the office, a little apart.
constexpr qint64 kSentSlackSecs = 60;

// Whether `row` may have been registered after the server's time `from` (less the slack):
// rows written earlier are the customer's older calls.
bool mayBeWrittenSince(const DrCallItem &row, const std::optional<QDateTime> &from)
{
    const QDateTime registered = row.registeredAt();
    return !from || !registered.isValid() || from->addSecs(-kSentSlackSecs) <= registered;
}

void askCallList(ServerCommands &commands, const QString &branches, const CallDays &days,
                 ReplyCallback callback)
{
    commands.getCallList(branches, dateFieldText(days.first.startOfDay()),
                         dateFieldText(days.last.startOfDay()), kEveryCallStateText,
                         std::move(callback));
}

using RowsRead = std::function<void(std::vector<DrCallItem>)>;

// Rows read on days that a Date chose, this PC on another day, lie near that Date whatever
// the server's day is: their times would only echo it, so they never vouch for it.
bool rowsMayVouch(const CallDays &read, const std::vector<DeskClocks> &clocks)
{
    return std::none_of(clocks.begin(), clocks.end(), [&read](const DeskClocks &c) {
        return c.date && *c.date != c.pc && daysHold({read}, *c.date);
    });
}

// One read after another, the rows of each added to `rows`; `clocks` chose the days.
void readEach(ScreenHost &host, QObject *receiver, const QString &branches,
              std::vector<CallDays> days, std::vector<DeskClocks> clocks, std::size_t next,
              std::vector<DrCallItem> rows, RowsRead read, std::function<void()> lost)
{
    if (next == days.size()) {
        read(std::move(rows));
        return;
    }
    const CallDays these = days[next];
    // Each read tells a write's outcome: the window stays until it is in.
    askCallList(host.commands(), branches, these,
                awaitingOutcome(writeReplyTo<decltype(&readCallListRows)>(
                    host, receiver, &readCallListRows,
                    [&host, receiver, branches, days = std::move(days), clocks = std::move(clocks),
                     next, rows = std::move(rows), read, lost](std::vector<DrCallItem> more) mutable {
                        if (rowsMayVouch(days[next], clocks))
                            noteWrittenTimes(host, more);
                        rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                                    std::make_move_iterator(more.end()));
                        readEach(host, receiver, branches, days, clocks, next + 1, rows, read, lost);
                    },
                    lost, lost)));
}

// Every call once: one whose regdate moved between two reads is listed twice.
std::vector<DrCallItem> onceEach(std::vector<DrCallItem> rows)
{
    std::vector<DrCallItem> once;
    std::set<int> seen;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (seen.insert(row->iddrcall).second)
            once.push_back(std::move(*row));
    std::reverse(once.begin(), once.end());
    return once;
}

void readCallDays(ScreenHost &host, QObject *receiver, const QString &branches,
                  std::vector<CallDays> days, std::vector<DeskClocks> clocks, RowsRead read,
                  std::function<void()> lost)
{
    readEach(host, receiver, branches, std::move(days), std::move(clocks), 0, {},
             [read = std::move(read)](std::vector<DrCallItem> rows) { read(onceEach(std::move(rows))); },
             std::move(lost));
}

// Registration writes these of a call; another desk's memo or staff name touches none.
bool sameRegistration(const DrCallItem &row, const DrCallItem &was)
{
    return row.state == was.state && row.regdate() == was.regdate() &&
           row.idpayment == was.idpayment && row.idpaymentresult == was.idpaymentresult &&
           row.payType == was.payType && row.card == was.card && row.fee == was.fee &&
           row.idstaff == was.idstaff && row.programIn == was.programIn &&
           row.receptType == was.receptType;
}

} // namespace

DeskClocks deskClocks(ScreenHost &host)
{
    DeskClocks clocks;
    clocks.pc = host.now().date();
    if (const std::optional<QDateTime> server = host.serverNow())
        clocks.date = server->date();
    const ServerClock &clock = host.serverClock();
    if (const std::optional<ClockReading> written = clock.newestWritten())
        clocks.written = written->server;
    clocks.replies = clock.replies();
    return clocks;
}

std::vector<CallDays> callDaysAround(const std::vector<DeskClocks> &clocks,
                                     const std::vector<CallDays> &also)
{
    std::vector<CallDays> around = also;
    const auto aDayEitherSide = [&around](QDate day) {
        if (day.isValid())
            around.push_back({day.addDays(-1), day.addDays(1)});
    };
    for (const DeskClocks &c : clocks) {
        aDayEitherSide(c.pc);
        if (c.date)
            aDayEitherSide(*c.date);
        if (c.written)
            aDayEitherSide(c.written->date());
    }
    std::vector<CallDays> kept;
    for (CallDays days : around) {
        if (!days.first.isValid() || !days.last.isValid())
            continue;
        days.first = std::max(days.first, kFirstDay);
        days.last = std::min(days.last, kLastDay);
        if (days.first <= days.last)
            kept.push_back(days);
    }
    std::sort(kept.begin(), kept.end(),
              [](const CallDays &a, const CallDays &b) { return a.first < b.first; });
    std::vector<CallDays> joined;
    for (const CallDays &days : kept) {
        if (!joined.empty() && days.first <= joined.back().last.addDays(1))
            joined.back().last = std::max(joined.back().last, days.last);
        else
            joined.push_back(days);
    }
    std::vector<CallDays> reads;
    for (CallDays days : joined) {
        while (days.first.daysTo(days.last) >= kMaxDaysPerRead) {
            reads.push_back({days.first, days.first.addDays(kMaxDaysPerRead - 1)});
            days.first = days.first.addDays(kMaxDaysPerRead);
        }
        reads.push_back(days);
    }
    return reads;
}

bool daysHold(const std::vector<CallDays> &days, QDate day)
{
    return day.isValid() && std::any_of(days.begin(), days.end(), [day](const CallDays &d) {
               return d.first <= day && day <= d.last;
           });
}

bool holdsDayOfSending(const std::vector<CallDays> &read, const DeskClocks &sent,
                       const ServerClock &clock)
{
    // The server's day by the Date of a reply since the sending, while another clock agrees
    // with it; a time the server wrote alone, or a Date alone, is one clock. The sending came
    // before that reply, a look-up's wait before it: its day or the one before.
    // A Date since alone would place a sending on the day of a clock put right after it: the
    // server's own day at the sending is read too, or nothing is certain.
    if (!sent.date || !daysHold(read, *sent.date))
        return false;
    const std::optional<ClockReading> date = clock.trustedDate();
    if (!date || date->reply <= sent.replies)
        return false;
    const QDate day = date->server.toLocalTime().date();
    return daysHold(read, day) && daysHold(read, day.addDays(-1));
}

void noteWrittenTimes(ScreenHost &host, const std::vector<DrCallItem> &rows)
{
    std::vector<QDateTime> newest;
    std::vector<QDateTime> registered;
    newest.reserve(rows.size());
    registered.reserve(rows.size());
    for (const DrCallItem &row : rows) {
        registered.push_back(row.registeredAt());
        newest.push_back(std::max(registered.back(), row.updatedAt()));
    }
    host.serverClock().noteWritten(std::move(newest), std::move(registered), host.now());
}

QDateTime writtenClockNow(ScreenHost &host)
{
    const QDateTime pcNow = host.now();
    const ServerClock &clock = host.serverClock();
    const std::optional<QDateTime> date = host.serverNow();
    if (date && clock.trustedDate())
        return *date;
    if (const std::optional<ClockReading> w = clock.newestWritten())
        return w->server.addSecs(std::max<qint64>(0, w->pcAt.secsTo(pcNow)));
    return date.value_or(pcNow);
}

void lookUpCallsSince(ScreenHost &host, QObject *receiver, const QString &branches,
                      const DeskClocks &sent, const std::vector<CallDays> &also,
                      std::function<void(LookedUp)> read, std::function<void()> lost)
{
    const std::vector<DeskClocks> clocks{sent, deskClocks(host)};
    const std::vector<CallDays> days = callDaysAround(clocks, also);
    readCallDays(host, receiver, branches, days, clocks,
                 [&host, days, sent, read = std::move(read)](std::vector<DrCallItem> rows) {
                     const ServerClock &clock = host.serverClock();
                     read({std::move(rows),
                           holdsDayOfSending(days, sent, clock)});
                 },
                 std::move(lost));
}

Expected<std::vector<DrCallItem>> readCallListRows(json::Element data)
{
    json::ObjectReader reader(data, "CALLLISTGET");
    const auto list = reader.array("list");
    if (!list)
        return Expected<std::vector<DrCallItem>>::failure(reader.error());
    return json::readList(*list, [](json::Element row) { return DrCallItem::fromJson(row); });
}

void readListedBefore(ScreenHost &host, QObject *receiver, const DrCall &toSend,
                      std::function<void(ListedBefore)> send)
{
    const DeskClocks now = deskClocks(host);
    const std::vector<CallDays> days = callDaysAround({now});
    // The reads end with the host, so the wait overlay is always let go; `send` runs only
    // while `receiver` lives.
    const auto done = [&host, send, live = QPointer<QObject>(receiver)](ListedBefore before) {
        host.releaseProgress();
        if (live)
            send(std::move(before));
    };
    // Under the wait overlay: 접수 or 재접수 pressed again meanwhile would send a second call.
    host.holdProgress();
    // The newest registration time of the office known before the sending: the call is
    // registered after it, by the same clock, so a row registered earlier cannot be the call.
    // An update may be stamped by another clock, and a Date is another machine's, trusted
    // within a day only: a Date alone keeps old calls out of the chooser but never tells that
    // none is the call, and it may only make the office's bound earlier.
    const auto timed = [&host](ListedBefore before) {
        const ServerClock &clock = host.serverClock();
        const std::optional<ClockReading> registered = clock.newestRegistered();
        const std::optional<ClockReading> date = clock.lastTrustedDate();
        if (registered)
            before.serverAt = date ? std::min(date->server, registered->server) : registered->server;
        else if (date)
            before.serverAt = date->server;
        before.serverAtByDateAlone = !registered && date;
        return before;
    };
    readCallDays(
        host, host.life(), QString::number(toSend.idbranch), days, {now},
        [done, days, timed, own = toSend.iddrcall](std::vector<DrCallItem> rows) {
            ListedBefore before = timed({});
            before.read = true;
            before.days = days;
            for (DrCallItem &row : rows) {
                before.ids.insert(row.iddrcall);
                if (own > 0 && row.iddrcall == own)
                    before.own = std::move(row);
            }
            done(std::move(before));
        },
        [done, days, timed] {
            ListedBefore unread = timed({});
            unread.days = days;
            done(std::move(unread));
        });
}

RegistrationCandidates registrationCandidates(const std::vector<DrCallItem> &rows,
                                              const DrCall &sent, const ListedBefore &before,
                                              const std::set<int> &known)
{
    RegistrationCandidates found;
    const int own = sent.iddrcall;
    bool ownListed = false;
    for (const DrCallItem &row : rows) {
        if (own > 0 && row.iddrcall == own) {
            ownListed = true;
            const OwnRow now = before.own ? ownRowSince(row, *before.own, sent) : OwnRow::unclear;
            if (now == OwnRow::registered)
                found.rows.push_back(row);
            found.ownUnclear = now == OwnRow::unclear;
        } else if (!before.ids.contains(row.iddrcall) && !known.contains(row.iddrcall) && looksLike(row, sent)) {
            if (mayBeWrittenSince(row, before.serverAt))
                found.rows.push_back(row);
            else
                found.ruledOutByTime = found.ruledOutByTime || before.serverAtByDateAlone || sameTrip(row, sent)
                                       || writtenSinceListed(row, before);
        }
    }
    // A 재접수's own row not read tells nothing of it.
    found.ownUnclear = found.ownUnclear || (own > 0 && !ownListed);
    if (!before.read || found.rows.size() != 1)
        return found;
    // The own row registered is the call by its number, whatever another desk saved over it
    // since; a new row only with the call's places and fee, and only where the list before
    // was read (a row of other days may be an old call).
    const DrCallItem &one = found.rows.front();
    found.toldApart = one.iddrcall == own ||
                      (sameOrder(one, sent) && daysHold(before.days, one.registeredAt().date()));
    return found;
}

bool boundHoldsSending(const ListedBefore &before, const ServerClock &clock, qint64 secsSince)
{
    if (!before.serverAt)
        return true;
    // Within the bound's own slack: a row registered at the sending is never ruled out.
    const std::optional<ClockReading> date = clock.trustedDate();
    return date && *before.serverAt <= date->server.addSecs(kSentSlackSecs - secsSince);
}

LostWrite noneOfThem(const RegistrationCandidates &found, bool certain)
{
    return certain && !found.ownUnclear && !found.ruledOutByTime ? LostWrite::notApplied : LostWrite::unknown;
}

OwnRow ownRowSince(const DrCallItem &row, const DrCallItem &was, const DrCall &sent)
{
    // In progress again (the states 완료 is offered in), from a state 재접수 is offered in.
    if (row.isDoneButtonVisible() && !was.isDoneButtonVisible())
        return OwnRow::registered;
    const QDateTime registered = row.registeredAt();
    const QDateTime before = was.registeredAt();
    if (registered.isValid() && before.isValid() && before < registered)
        return OwnRow::registered;
    // The payment the 재접수 sent: a new one, the fee in cash.
    const std::int64_t fee = sent.payment ? sent.payment->fee : 0;
    const int payType = sent.payment ? sent.payment->payType : 0;
    if (row.idpayment != 0 && row.idpayment != was.idpayment && row.idpaymentresult == 0 &&
        row.card == 0 && row.fee == fee && row.payType == payType)
        return OwnRow::registered;
    return sameRegistration(row, was) ? OwnRow::asBefore : OwnRow::unclear;
}

DrCallItem asLoadedRow(const DrCall &call)
{
    DrCallItem row;
    row.iddrcall = call.iddrcall;
    row.idbranch = call.idbranch;
    row.state = call.state;
    row.programIn = call.programIn;
    row.receptType = call.receptType;
    row.idstaff = call.idstaff;
    row.setText(DrCallItem::Text::regdate, call.regDate.value_or(std::string()));
    if (call.payment) {
        row.idpayment = call.payment->idpayment;
        row.idpaymentresult = call.payment->idpaymentresult;
        row.payType = call.payment->payType;
        row.card = int(call.payment->card);
        row.fee = int(call.payment->fee);
    }
    return row;
}

QString registrationUnknownText(const QString &what)
{
    return QStringLiteral("[%1] 응답을 받지 못했고 반영되었는지 확인하지 못했습니다. "
                          "이 호출이 이미 호출 목록에 있을 수 있습니다.\n"
                          "%1를 다시 누르면 보내기 전에 접수 여부를 다시 확인합니다.")
        .arg(what);
}

QString sendAgainUnknownQuestion(const QString &what)
{
    // 아니오 keeps the entry: where the journal did not take it, only for this run.
    return QStringLiteral("[%1] 다시 확인했지만 접수 여부를 알 수 없습니다. "
                          "이 호출이 이미 호출 목록에 있을 수 있습니다.")
               .arg(what)
           + notJournaledLine() + QStringLiteral("\n그래도 다시 %1하시겠습니까?").arg(what);
}

QString notJournaledLine()
{
    return UnknownRegistrations::lastWriteOk()
               ? QString()
               : QStringLiteral("\n접수 확인 기록 파일에 쓸 수 없어 다음 실행 때는 이 호출을 다시 확인하지 못합니다.");
}

QString approvalAtDeskLines()
{
    return QStringLiteral("이 호출의 카드 결제는 호출 목록의 '미처리 결제'에 보류되어 있습니다. 그 결제를 누르면 이 "
                          "호출이 이미 호출 목록에 있는지 확인하고 결제를 정리합니다.\n"
                          "그 결제는 이미 접수된 호출에 적용되어 있을 수 있어 새 카드 결제는 받지 않습니다.\n");
}

QString rideApprovalHeldQuestion(const QString &entry, const QString &hold)
{
    return QStringLiteral("접수 여부를 확인하지 못한 같은 출발지·도착지의 호출에 받은 카드 결제가 아직 처리되지 "
                          "않았습니다.\n확인하지 못한 호출: %1\n%2\n그 호출이 접수되어 있으면 이 운행은 이미 "
                          "결제되어 있습니다. 그 탭이나 호출 목록의 '미처리 결제'에서 먼저 확인하세요.\n"
                          "그래도 새 카드 결제를 받으시겠습니까?")
        .arg(entry, hold);
}

std::optional<int> paidRegistrationIn(const std::vector<DrCallItem> &rows, int idpaymentresult)
{
    for (const DrCallItem &row : rows)
        if (row.idpaymentresult == idpaymentresult)
            return row.iddrcall;
    return std::nullopt;
}

void askWhichRegistered(ScreenHost &host, const QString &what,
                        const std::vector<DrCallItem> &candidates, Callback<int> picked,
                        Callback<> none, Callback<> later)
{
    RowChoice choice;
    choice.title = QStringLiteral("접수 여부 확인");
    choice.text =
        QStringLiteral("응답을 받지 못했습니다. 아래 중 방금 %1한 오더를 선택하세요.").arg(what);
    choice.columns = {QStringLiteral("오더번호"), QStringLiteral("접수시각"),
                      QStringLiteral("상태"),     QStringLiteral("고객전화"),
                      QStringLiteral("출발지"),   QStringLiteral("도착지")};
    std::vector<int> ids;
    for (const DrCallItem &row : candidates) {
        ids.push_back(row.iddrcall);
        choice.rows.push_back(
            {QString::number(row.iddrcall), QString::fromUtf8(row.regdate()),
             row.getStateString(), formatPhoneNo(QString::fromUtf8(row.telno())),
             QString::fromUtf8(row.start()), QString::fromUtf8(row.dest())});
    }
    host.askChoice(
        choice,
        [ids, picked = std::move(picked)](int index) {
            if (index >= 0 && index < int(ids.size()))
                picked(ids[size_t(index)]);
        },
        std::move(none), std::move(later));
}

} // namespace tavlin::call_editor
