// Reading a 5,000-call board reply: simdjson + DrCall records vs QJsonDocument's parse alone,
// and the board's own refresh (parse, row records, filter, diff, model patch).
#include "board_reply.h"
#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_model.h"
#include "core/screen_base/signed_in.h"
#include "records/json_rules.h"
#include "records/call/dr_call.h"
#include "virtual_timers.h"

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

// The record benchmark checks its list against this count, so a reading that lost rows fails the
// run instead of looking fast.
constexpr int kCalls = 5000;

// `type` fills addressType and `n` varies the address and the coordinates: place(2, 7) has
// latitude 13500007 and longitude 45720007. call() passes 1 for the start and 2 for the
// destination.
std::string place(int type, int n)
{
    return R"({"addressFormat":1,"addressType":)" + std::to_string(type) + R"(,"addr1":"서울 강남구 역삼동 )" +
           std::to_string(n) + R"(","addr2":"2층","latitude":)" + std::to_string(13500000 + n) +
           R"(,"longitude":)" + std::to_string(45720000 + n) +
           R"(,"addr_si":"서울","addr_gu":"강남구","addr_dong":"역삼동","addr_jibeon":"1","keyword":"역삼역","desc":""})";
}

// One call as the server lists it (phone numbers plain in the list).
std::string call(int n)
{
    // The same number is the call id and the payment id, so both are unique in the list. Added to
    // 10000000 it also keeps the phone number at eleven digits: call 1 gets 01010000001.
    const std::string id = std::to_string(n);
    return R"({"idbranch":"15","iddrcall":)" + id + R"(,"idcustomer":3,"state":2,"distance":"12.5",)"
           R"("earnMiles":100,"allowWheel":"TRUE","userMemo":"","branchName":"강남지사",)"
           R"("memo1":"조심히","memo2":"","did":"0215881234","cid":"010)" + std::to_string(10000000 + n) +
           R"(","cid2":"","program_in":0,"program_out":1,"recept_type":1,"call_type":1,)"
           R"("regDate":"2026-12-14 09:00:00","updateDate":null,"driver":{"iddriver":4,"regcode":"D-4",)"
           R"("name":"김기사","telno":"01055556666","insur_name":"","insur_no":"","regdate":""},)"
           R"("payment":{"idpayment":)" + id + R"(,"state":0,"payType":0,"fee":20000,"cash":15000,"card":5000,)"
           R"("postpaid":0,"subsidy":0,"mileage":0,"paid_card":0,"paid_vat":0,"idpaymentresult":0,)"
           R"("idpaymweb":0,"regDate":"","memo":""},"idstaff":9,"staffname":"이상담","drvext_name":"",)"
           R"("drvext_telno":"","start":)" + place(1, n) + R"(,"dest":)" + place(2, n) + R"(,"via":[]})";
}

// Built on the first call and kept, so the three parse benchmarks read the same bytes. Each of
// them fetches it before its loop, which keeps the building out of the timed part.
const std::string &reply()
{
    static const std::string text = [] {
        std::string s = R"({"result":0,"message":"","data":{"list":[)";
        for (int n = 1; n <= kCalls; ++n) {
            if (n > 1)
                s += ',';
            s += call(n);
        }
        return s + R"(],"call":[]}})";
    }();
    return text;
}

void BM_CallListRecords(benchmark::State &state)
{
    const std::string &text = reply();
    for (auto _ : state) {
        // Made inside the loop on purpose: each iteration pays for a new parser and its buffers,
        // which is what the ratio line in main.cpp says it measures.
        tavlin::json::JsonDocument doc;
        if (!doc.parse(text)) {
            state.SkipWithError(doc.error().c_str());
            return;
        }
        tavlin::json::Array list;
        // simdjson carries the error of a missing key along the chain, so this one check covers
        // "data" as well as "list".
        if (doc.root()["data"]["list"].get(list) != simdjson::SUCCESS) {
            state.SkipWithError("no call list");
            return;
        }
        auto calls = tavlin::json::readList(list, [](tavlin::json::Element e) {
            return tavlin::DrCall::fromJsonNoDecode(e);
        });
        if (!calls.ok() || calls.value().size() != kCalls) {
            state.SkipWithError("reply not read");
            return;
        }
        // The records are not used afterwards; this keeps the optimiser from dropping the work
        // that made them.
        benchmark::DoNotOptimize(calls);
    }
}
BENCHMARK(BM_CallListRecords)->Unit(benchmark::kMillisecond);

// The parse alone, to tell the parser's share from the records'.
void BM_CallListParseOnly(benchmark::State &state)
{
    const std::string &text = reply();
    for (auto _ : state) {
        tavlin::json::JsonDocument doc;
        if (!doc.parse(text)) {
            state.SkipWithError(doc.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(doc.root());
    }
}
BENCHMARK(BM_CallListParseOnly)->Unit(benchmark::kMillisecond);

} // namespace

// The yardstick of both readers: Qt's parse alone of the same bytes.
static void qtParse(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(text);
        // Without a QJsonParseError argument, a null document is how fromJson tells of a failed
        // parse.
        if (doc.isNull()) {
            state.SkipWithError("Qt parse failed");
            return;
        }
        benchmark::DoNotOptimize(doc);
    }
}

namespace {

void BM_CallListQtParse(benchmark::State &state)
{
    // The copy into a QByteArray is made while the argument is evaluated, before the timed loop
    // starts.
    qtParse(state, QByteArray::fromStdString(reply()));
}
BENCHMARK(BM_CallListQtParse)->Unit(benchmark::kMillisecond);

} // namespace

// ---- the board's refresh ----

namespace tavlin::bench {
namespace {

std::string boardRow(int n, int generation)
{
    // Odd generations move each hundredth row: 100, 200, up to 5000, so 50 of the 5,000 rows go
    // from state 2 and fee 20000 to state 3 and fee 21000. The replaced texts are equally long, so
    // both generations have the same size in bytes and differ only in content.
    const bool moved = generation % 2 == 1 && n % 100 == 0;
    const std::string id = std::to_string(n);
    return R"({"idbranch":"15","name":"강남지사","iddrcall":)" + id + R"(,"state":)" + (moved ? "3" : "2") +
           R"(,"regdate":"2026-12-14 09:00:00","updatedate":"2026-12-14 09:05:00","program_in":0,)"
           R"("program_out":1,"recept_type":1,"call_type":1,"start":"서울 강남구 역삼동 )" + id +
           R"( 역삼역 2번 출구","dest":"서울 서초구 서초동 )" + id + R"( 서초역","idpayment":)" + id +
           R"(,"idpaymentresult":0,"pay_type":2,"card":5000,"unpaid_card":0,"idpaymweb":0,"fee":)" +
           (moved ? "21000" : "20000") + R"(,"idstaff":9,"staffname":"이상담","idcustomer":3,"telno":"010)" +
           std::to_string(10000000 + n) + R"(","iddriver":4})";
}

// No server and no time passing: the refresh alone.
class QuietHost final : public ScreenHost, public ServerCommands
{
public:
    // The host is its own command sender, so whatever the board asks of the server ends in the
    // empty request methods below.
    ServerCommands &commands() override { return *this; }
    void notice(const QString &) override {}
    // This and the two questions below drop their callbacks: nobody answers, and whatever waits
    // for an answer does not run.
    void alert(const QString &, Callback<>) override {}
    void askYesNo(const QString &, Callback<>, Callback<>) override {}
    void askChoice(const RowChoice &, Callback<int>, Callback<>, Callback<>) override {}
    void holdProgress() override {}
    void releaseProgress() override {}
    HostTimers &timers() override { return m_timers; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // The server's time is taken to be the local time, so it is never reported as unknown.
    std::optional<QDateTime> serverNow() const override { return now(); }
    ServerClock &serverClock() override { return m_serverClock; }
    std::optional<StaffRights> rights() const override { return std::nullopt; }
    SignedIn &signedInState() const override { return m_signedIn; }
    QObject *life() override { return &m_life; }
    void requestToQvrServer(const QString &, const json::JsonOut &, Callback<QvrResult>) override {}

protected:
    // Requests go nowhere and their callbacks are not called. Replies reach the board only where
    // boardRefresh hands them to onCallListReceived.
    void requestToServer(bool, const QString &, const json::JsonOut &, ReplyCallback) override {}

private:
    testing::VirtualHostTimers m_timers;
    ServerClock m_serverClock;
    // Mutable because the const signedInState() gives out a non-const reference to it.
    mutable SignedIn m_signedIn; // nobody
    QObject m_life;
};

enum class Refresh {
    changed,   // one row in a hundred moved on
    unchanged, // the same bytes again
    reread,    // the same rows, read whole (a row was selected since the last list)
};

void boardRefresh(benchmark::State &state, Refresh refresh)
{
    // Declared before the board so that it is destroyed after it: the board is built on this host.
    QuietHost host;
    DrCallListController board(host);
    DrCallListModel model;
    // Board and model live on one thread, so the lambda runs inside the signal's emission and the
    // model patch counts as part of the refresh. Using the model as context ends the connection
    // when the model goes.
    QObject::connect(&board, &DrCallListController::rowsChanged, &model,
                     [&] { model.setRows(board.filteredCallItems()); });
    // Refreshes 5 s apart come from the auto refresh loop.
    board.onAutoSearchToggled(true);
    // Each reply in its own buffer, as the network hands them over: equal bytes are
    // compared, not recognised by their address.
    const std::array<QByteArray, 2> replies = {
        QByteArray(boardReply(0).constData(), boardReply(0).size()),
        refresh == Refresh::changed ? QByteArray(boardReply(1).constData(), boardReply(1).size())
                                    : QByteArray(boardReply(0).constData(), boardReply(0).size())};
    // An untimed first load, so that every timed refresh has earlier rows to be compared with. It
    // is generation 0, while the first timed turn takes replies[1]; in the changed case that is
    // generation 1, so already the first iteration sees 50 moved rows, and each later one moves
    // them back or forth.
    board.onCallListReceived(boardReply(0));
    std::size_t turn = 0;
    for (auto _ : state) {
        ++turn;
        // The argument runs 2, 1, 2, 1, so each turn selects something other than the turn before.
        // The selection is timed together with the refresh.
        if (refresh == Refresh::reread)
            board._onDrCallItemSelected(int(1 + turn % 2));
        board.onCallListReceived(replies[turn % 2]);
        // Read right after the reply is handed over: the rows have to be in the model by then, or
        // the time would not cover the whole refresh.
        if (model.rowCount() != kBoardCalls) {
            state.SkipWithError("rows not read");
            return;
        }
    }
}

void BM_BoardRefreshChanged(benchmark::State &state)
{
    boardRefresh(state, Refresh::changed);
}
BENCHMARK(BM_BoardRefreshChanged)->Unit(benchmark::kMillisecond);

void BM_BoardRefreshUnchanged(benchmark::State &state)
{
    boardRefresh(state, Refresh::unchanged);
}
BENCHMARK(BM_BoardRefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_BoardRefreshUnchangedReread(benchmark::State &state)
{
    boardRefresh(state, Refresh::reread);
}
BENCHMARK(BM_BoardRefreshUnchangedReread)->Unit(benchmark::kMillisecond);

// Parses generation 0 only; generation 1 is equally long, so the figure serves as the yardstick
// for all three refresh cases.
void BM_BoardQtParse(benchmark::State &state)
{
    ::qtParse(state, boardReply(0));
}
BENCHMARK(BM_BoardQtParse)->Unit(benchmark::kMillisecond);

} // namespace

// Builds the text anew on each call, which lets a caller drop it after reading; boardReply() keeps
// its two for the life of the process.
QByteArray makeBoardReply(int generation)
{
    std::string s = R"({"result":0,"message":"","data":{"list":[)";
    for (int n = 1; n <= kBoardCalls; ++n) {
        if (n > 1)
            s += ',';
        s += boardRow(n, generation);
    }
    s += R"(],"call":[{"idbranch":15,"idcustomer":3,"name":"김","telno":"01011112222",)"
         R"("latitude":13500000,"longitude":45720000,"address":"서울 강남구 역삼동","keyword":"",)"
         R"("si":"서울","gu":"강남구","dong":"역삼동","regdate":"2026-12-14 09:29:00"}]}})";
    return QByteArray::fromStdString(s);
}

const QByteArray &boardReply(int generation)
{
    static const std::array<QByteArray, 2> replies = {makeBoardReply(0), makeBoardReply(1)};
    // Only parity counts, as in boardRow: generation 2 gives the same bytes as 0. Generations are
    // expected to be 0 or more, since a negative odd one would give no valid index.
    return replies[std::size_t(generation % 2)];
}

} // namespace tavlin::bench
