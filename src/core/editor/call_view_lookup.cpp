#include "core/editor/call_view_lookup.h"

#include "common/public.h"
#include "core/board/dr_call_list_filters.h"
#include "core/net/outcome_requests.h"
#include "core/screen_base/lost_write.h"
#include "core/screen_base/screen_host.h"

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

// How far this PC's date may lie from the server's and still be asked for beside it.
constexpr qint64 kNearDays = 3;

void askCallList(ServerCommands &commands, int idbranch, const CallDays &days,
                 ReplyCallback callback)
{
    commands.getCallList(QString::number(idbranch), dateFieldText(days.first.startOfDay()),
                         dateFieldText(days.last.startOfDay()), kEveryCallStateText,
                         std::move(callback));
}

// The call a 재접수 sends, as the board loaded it: the server's state and regdate.
DrCallItem asLoaded(const DrCall &call)
{
    DrCallItem row;
    row.iddrcall = call.iddrcall;
    row.state = call.state;
    row.setText(DrCallItem::Text::regdate, call.regDate.value_or(std::string()));
    return row;
}

} // namespace

CallDays callDaysAround(const ScreenHost &host)
{
    const QDate pc = host.now().date();
    const std::optional<QDateTime> server = host.serverNow();
    if (!server)
        return {pc.addDays(-2), pc.addDays(2)};
    const QDate day = server->date();
    const QDate joined = std::abs(day.daysTo(pc)) <= kNearDays ? pc : day;
    return {std::min(day, joined).addDays(-1), std::max(day, joined).addDays(1)};
}

void askCallsAround(ScreenHost &host, int idbranch, const CallDays &sent, ReplyCallback callback)
{
    askCallList(host.commands(), idbranch,
                {sent.first, std::max(sent.last, callDaysAround(host).last)},
                awaitingOutcome(std::move(callback)));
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
    const CallDays days = callDaysAround(host);
    const auto unread = [send, days] {
        ListedBefore unknown;
        unknown.days = days;
        send(std::move(unknown));
    };
    ReplyCallback read = writeReplyTo<decltype(&readCallListRows)>(
        host, receiver, &readCallListRows,
        [send, days, own = toSend.iddrcall](std::vector<DrCallItem> rows) {
            ListedBefore before;
            before.read = true;
            before.days = days;
            for (DrCallItem &row : rows) {
                before.ids.insert(row.iddrcall);
                if (own > 0 && row.iddrcall == own)
                    before.own = std::move(row);
            }
            send(std::move(before));
        },
        unread, unread);
    // Under the wait overlay: 접수 or 재접수 pressed again meanwhile would send a second call.
    host.holdProgress();
    askCallList(host.commands(), toSend.idbranch, days,
                awaitingOutcome({host.life(), [&host, read = std::move(read)](ReplyBytes reply) {
                     host.releaseProgress();
                     read(std::move(reply));
                 }}));
}

RegistrationCandidates registrationCandidates(const std::vector<DrCallItem> &rows,
                                              const DrCall &sent, const ListedBefore &before,
                                              const std::set<int> &known)
{
    RegistrationCandidates found;
    const int own = sent.iddrcall;
    for (const DrCallItem &row : rows) {
        bool candidate = false;
        if (own > 0 && row.iddrcall == own)
            candidate = registeredAgain(row, before.own ? *before.own : asLoaded(sent));
        else
            candidate = !before.ids.contains(row.iddrcall) && !known.contains(row.iddrcall) &&
                        looksLike(row, sent);
        if (candidate)
            found.rows.push_back(row);
    }
    found.toldApart = before.read && found.rows.size() == 1 && sameOrder(found.rows.front(), sent);
    return found;
}

bool registeredAgain(const DrCallItem &row, const DrCallItem &was)
{
    // In progress again (the states 완료 is offered in), from a state 재접수 is offered in.
    if (row.isDoneButtonVisible() && !was.isDoneButtonVisible())
        return true;
    const QDateTime registered = row.registeredAt();
    const QDateTime before = was.registeredAt();
    return registered.isValid() && before.isValid() && before < registered;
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
