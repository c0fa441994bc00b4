// The board's hand-over and take-in over a real Ferrol and the scripted bridge library: what
// goes to the server log, what the operator sees, and one worker at a time.
#include "ferrol_test_support.h"
#include "scripted_ferrol.h"

#include "core/handover/call_handover.h"
#include "core/net/geocoding.h"
#include "records/json_rules.h"
#include "qt_test_helpers.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavlin::test {
namespace {

using scripted_ferrol::Script;
using tavlin::testing::settle;
using tavlin::testing::waitFor;

// The path comes from a compile-time definition. It is makeFerrol's default library, so a test
// runs against the scripted answers unless it names another one.
const QString kScripted = QStringLiteral(SCRIPTED_FERROL_PATH);

// One row type serves both the end log and the take-in log, so a test compares a whole row with a
// single == and no field can be forgotten.
struct LogRow
{
    int id = 0; // idexportlog, or the programType of a take-in log
    int result = 0;
    QString errMsg;
    QString debugData;
    QString data;
    bool operator==(const LogRow &) const = default;
};

// GoogleTest finds this operator through the namespace of LogRow and uses it to print both rows
// when a comparison fails; without it the message would show raw bytes.
std::ostream &operator<<(std::ostream &os, const LogRow &r)
{
    return os << r.id << ' ' << r.result << " [" << r.errMsg.toStdString() << "] ["
              << r.debugData.toStdString() << "] [" << r.data.toStdString() << ']';
}

// The board's side: the log commands as rows, the messages in the order they came. Its
// dialogs and the wait overlay are the recording host's.
class BoardServices final : public CallHandoverServices
{
public:
    BoardServices()
    {
        // Puts alerts into the same list as the log commands, so their order can be checked. The
        // callback for closing the alert is not run, so nothing here may wait for it.
        host.onAlert = [this](const QString &, std::function<void()>) { events << QStringLiteral("alert"); };
    }

    // Stands for the server's answer to the start log. Normally the reply runs before this method
    // returns, so the hand-over has to cope with an answer inside its own call; with holdBegin it
    // is kept until the test calls heldBegin.
    void registExportLogBegin(int iddrcall, int programType, ReplyCallback reply) override
    {
        begins.push_back({iddrcall, programType});
        events << QStringLiteral("begin");
        if (holdBegin)
            heldBegin = std::move(reply);
        else
            reply(beginReply);
    }
    void registExportLogEnd(int id, int result, const QString &errMsg, const QString &debugData,
                            const QString &data) override
    {
        ends.push_back({id, result, errMsg, debugData, data});
        events << QStringLiteral("end");
    }
    void registerImportLog(int programType, int result, const QString &errMsg,
                           const QString &debugData, const QString &data) override
    {
        imports.push_back({programType, result, errMsg, debugData, data});
        events << QStringLiteral("import");
    }
    ExportConf &exportConf() override { return conf; }
    // Stores a copy of the settings as they are at this moment, so later changes to conf do not
    // alter what an earlier write is checked against.
    void writeExportConf() override { writes.push_back(conf); }
    void openTakenInCall(const TakenInCall &call) override { opened.push_back(call); }

    // The three references below are live views of this object's members, so clearing alerts or
    // notices clears the host's own lists. Keep host declared above them.
    tavlin::testing::RecordingHost host;
    QStringList &alerts = host.alerts;
    QStringList &notices = host.notices;
    const int &progress = host.progressHeld;

    // The result of the start log is the id under which the end log is written, which is why the
    // end rows expected in the tests begin with 7.
    ReplyBytes beginReply = QByteArray(R"({"result":7,"message":"","data":null})");
    bool holdBegin = false;
    ReplyCallback heldBegin;
    ExportConf conf = ExportConf::initial();
    std::vector<std::pair<int, int>> begins;
    std::vector<LogRow> ends;
    std::vector<LogRow> imports;
    std::vector<ExportConf> writes;
    std::vector<TakenInCall> opened;
    QStringList events;
};

class CallHandoverTest : public ::testing::Test, protected FerrolEnvironmentFixture
{
protected:
    void SetUp() override { makeFerrol(Ferrol::kWorkerTimeout); }
    // Every release of the wait overlay had its hold.
    void TearDown() override { EXPECT_FALSE(m_board.host.progressUnderflow); }

    // Builds the pair under test anew, for another time-out or another library. SetUp has already
    // made one with the defaults, so a test calls this before its first hand-over.
    void makeFerrol(std::chrono::milliseconds timeout, const QString &library = kScripted)
    {
        // The old hand-over goes first, because it was built on the Ferrol that the next line
        // destroys.
        m_handover.reset();
        m_ferrol = std::make_unique<Ferrol>(environment(library), timeout);
        m_handover = std::make_unique<CallHandover>(m_board.host, m_board, *m_ferrol);
        // Records each busy change in order. The hand-over is also the context object, so the
        // connection ends with it, while m_busy keeps its entries when makeFerrol runs again.
        QObject::connect(m_handover.get(), &CallHandover::busyChanged, m_handover.get(),
                         [this](bool busy) { m_busy.push_back(busy); });
    }

    // Hands the call over with the library answering `answer` and waits for the end log.
    void handOver(int programType, std::optional<std::u16string> answer,
                  std::set<std::string> running, const DrCall &call = handoverCall())
    {
        // Every hand-over gets a fresh script, and the record starts over with it: that is why a
        // test can read calls.at(0) after its second hand-over.
        scripted_ferrol::reset({std::move(running), std::move(answer)});
        // Counts from the rows already there, since a test that hands over twice does not clear
        // them in between.
        const size_t before = m_board.ends.size();
        // A failed ASSERT leaves only this helper and not the calling test, so callers check the
        // rows themselves before they rely on them.
        ASSERT_TRUE(m_handover->exportSelected(programType, call));
        ASSERT_TRUE(waitFor([&] { return m_board.ends.size() > before; }, 20000));
        // Gives the alert or notice that follows the log time to arrive, and would also let a
        // wrong second log show up.
        settle(50);
    }

    // Members are destroyed in reverse order: the hand-over before the Ferrol and the board it was
    // given references to. Changing the order of these three would leave it with dangling
    // references.
    BoardServices m_board;
    std::unique_ptr<Ferrol> m_ferrol;
    std::unique_ptr<CallHandover> m_handover;
    std::vector<bool> m_busy;
};

const std::set<std::string> kLogiD2{"FindLogiD2App"};

TEST_F(CallHandoverTest, TheAnswerTableEndsInOneLogAndItsMessage)
{
    const DrCall call = handoverCall();
    const Reported ok;
    // The 20 and 21 metre copies sit on both sides of the limit: 20 still passes and 21 is the
    // first whole metre to fail. The last copy breaks all four checks at once, to show that none
    // of them stops the others.
    Reported start20 = ok, start21 = ok, otherCid = ok, otherFee = ok, several = ok;
    start20.startLat = shiftFor(*call.start, 20);
    start21.startLat = shiftFor(*call.start, 21);
    otherCid.cid = "01011112222";
    otherFee.feeSum = "24000";
    several.cid = "010";
    several.feeSum = "1";
    several.startLat = shiftFor(*call.start, 21);
    several.destLat = shiftFor(*call.dest, 35);
    // The log carries "data" as the compact JSON the program sent.
    const auto data = [](const Reported &r) { return QString::fromStdString(r.data()); };
    // The measured distance is part of the text, in whole metres, so a different rounding would
    // fail this table too.
    const QString startLine = QStringLiteral("내보낸 출발지가 원래 위치와 21 미터를 벗어났습니다.");

    // Failed checks leave the result at 0, because the program did take the call; their lines go
    // to debugData and, word for word, into the alert. A refusal by the program keeps its own
    // number, as 903 here. The board's own results are negative: -1 when the worker failed, -2
    // when no program was found, and -3 for an unreadable answer, whose raw text is kept in
    // debugData.
    const struct
    {
        const char *name;
        int programType;
        std::set<std::string> running;
        std::optional<std::u16string> answer;
        LogRow end;
        QString alert;  // empty: none
        QString notice; // empty: none
    } cases[] = {
        {"all four checks pass",
         1,
         kLogiD2,
         ok.answer(),
         {7, 0, "", "", data(ok)},
         "",
         "내보내기를 완료하였습니다"},
        {"start 20 m away passes",
         1,
         kLogiD2,
         start20.answer(),
         {7, 0, "", "", data(start20)},
         "",
         "내보내기를 완료하였습니다"},
        {"start 21 m away fails",
         1,
         kLogiD2,
         start21.answer(),
         {7, 0, "", startLine, data(start21)},
         startLine,
         ""},
        {"other phone",
         1,
         kLogiD2,
         otherCid.answer(),
         {7, 0, "", "내보낸 고객 전화번호에 문제가 있습니다.", data(otherCid)},
         "내보낸 고객 전화번호에 문제가 있습니다.",
         ""},
        {"other fee sum",
         3,
         {"FindCManerXE4App"},
         otherFee.answer(),
         {7, 0, "", "내보낸 요금합계에 문제가 있습니다.", data(otherFee)},
         "내보낸 요금합계에 문제가 있습니다.",
         ""},
        {"four failures in the fixed order",
         4,
         {"FindIcon2013App"},
         several.answer(),
         {7, 0, "",
          "내보낸 고객 전화번호에 문제가 있습니다.\n내보낸 요금합계에 문제가 있습니다.\n" +
              startLine + "\n내보낸 도착지가 원래 위치와 35 미터를 벗어났습니다.",
          data(several)},
         "내보낸 고객 전화번호에 문제가 있습니다.\n내보낸 요금합계에 문제가 있습니다.\n" +
             startLine + "\n내보낸 도착지가 원래 위치와 35 미터를 벗어났습니다.",
         ""},
        {"the program refused",
         1,
         kLogiD2,
         u"{\"result\":903,\"errMsg\":\"창 없음\",\"debugData\":\"dbg\",\"data\":{}}",
         {7, 903, "창 없음", "dbg", ""},
         "콜을 내보낼 수 없습니다. (창 없음)",
         ""},
        {"no program runs",
         3,
         {},
         ok.answer(),
         {7, -2, "no-app", "", ""},
         "콜마너 주문접수프로그램을 찾을 수 없습니다.",
         ""},
        {"the worker failed",
         1,
         kLogiD2,
         std::nullopt,
         {7, -1, "error", "", ""},
         "기타 오류가 발생하였습니다.",
         ""},
        {"not JSON",
         1,
         kLogiD2,
         u"<html>busy</html>",
         {7, -3, "bad-answer", "<html>busy</html>", ""},
         "올바른 결과 형식이 아닙니다",
         ""},
        {"JSON null",
         1,
         kLogiD2,
         u"null",
         {7, -3, "bad-answer", "null", ""},
         "올바른 결과 형식이 아닙니다",
         ""},
        {"success without data",
         1,
         kLogiD2,
         u"{\"result\":0}",
         {7, -3, "bad-answer", "{\"result\":0}", ""},
         "올바른 결과 형식이 아닙니다",
         ""},
        {"data without a fee sum",
         1,
         kLogiD2,
         u"{\"result\":0,\"data\":{\"cid\":\"01098765432\",\"start\":{\"latitude\":1,\"longitude\":"
         u"1},"
         u"\"dest\":{\"latitude\":1,\"longitude\":1}}}",
         {7, -3, "bad-answer",
          "{\"result\":0,\"data\":{\"cid\":\"01098765432\",\"start\":{\"latitude\":1,\"longitude\":"
          "1},"
          "\"dest\":{\"latitude\":1,\"longitude\":1}}}",
          ""},
         "올바른 결과 형식이 아닙니다",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_board.alerts.clear();
        m_board.notices.clear();
        m_board.events.clear();
        // The scripted answer is given even where no program runs, so that row shows the answer is
        // never asked for.
        handOver(c.programType, c.answer, c.running, call);
        // Exactly one end log per hand-over, whatever the outcome. This holds for each case
        // because the rows are cleared at the end of the loop body.
        ASSERT_EQ(m_board.ends.size(), 1u);
        EXPECT_EQ(m_board.ends.back(), c.end);
        EXPECT_EQ(m_board.alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        EXPECT_EQ(m_board.notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        // The log goes before the alert, so closing the board on the alert loses nothing.
        EXPECT_EQ(m_board.events.first(), QStringLiteral("begin"));
        // Only the first two places are fixed: a failing case has "alert" after them, while a
        // notice is not recorded in events.
        EXPECT_EQ(m_board.events.at(1), QStringLiteral("end"));
        EXPECT_EQ(m_board.progress, 0);
        EXPECT_FALSE(m_handover->isBusy());
        if (c.running.empty()) {
            EXPECT_TRUE(scripted_ferrol::record().calls.empty()); // put never called
        }
        m_board.ends.clear();
    }
}

TEST_F(CallHandoverTest, TheStartLogDecidesWhetherAWorkerRuns)
{
    // No reply, an empty one and text that is not JSON all count as a connection problem. A reply
    // that parses but holds no positive id, such as 0 or -1, counts as a problem with the server's
    // record. An id sent as the string "12" is accepted, and the end log then carries 12.
    const struct
    {
        ReplyBytes reply;
        QString alert;
        int id; // of the end log; 0: no worker
    } cases[] = {
        {std::nullopt, "서버연결 문제로 내보내기를 시작할 수 없습니다.", 0},
        {QByteArray(), "서버연결 문제로 내보내기를 시작할 수 없습니다.", 0},
        {R"({"result":0})", "서버기록 문제로 내보내기를 시작할 수 없습니다.", 0},
        {R"({"result":-1,"message":"x"})", "서버기록 문제로 내보내기를 시작할 수 없습니다.", 0},
        {"not json", "서버연결 문제로 내보내기를 시작할 수 없습니다.", 0},
        {R"({"result":"12"})", "", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.value_or("(none)").toStdString());
        scripted_ferrol::reset({kLogiD2, Reported().answer()});
        m_board.beginReply = c.reply;
        m_board.alerts.clear();
        m_board.ends.clear();
        // True even in the cases that end in an alert: it says the hand-over was begun, not that
        // it succeeded.
        ASSERT_TRUE(m_handover->exportSelected(1, handoverCall()));
        if (c.id) {
            ASSERT_TRUE(waitFor([&] { return !m_board.ends.empty(); }));
            EXPECT_EQ(m_board.ends.back().id, c.id);
        } else {
            // There is no event to wait for when nothing should happen, so this leaves time for a
            // worker started by mistake to be seen.
            settle(50);
            EXPECT_TRUE(m_board.ends.empty());
            EXPECT_TRUE(scripted_ferrol::record().calls.empty());
            EXPECT_EQ(m_board.alerts, QStringList{c.alert});
        }
        // A refused start must release both the busy state and the overlay, or the next case could
        // not begin.
        EXPECT_FALSE(m_handover->isBusy());
        EXPECT_EQ(m_board.progress, 0);
    }
}

TEST_F(CallHandoverTest, TheBranchSettingsAreShownAndStoredWithTheHandOver)
{
    ExportConfBranchItem defaults;
    defaults.logi = {true, "0317001234", 3};
    defaults.cmaner = {false, "", 4};
    // Filed without setting a branch number, this becomes the entry that other branches fall back
    // on.
    m_board.conf.put(defaults);

    DrCall call = handoverCall();
    call.idbranch = 11;
    m_handover->applyExportConf(call); // branch 11 has no entry: branch 0's show
    // The DID is stored as digits and shown with dashes: 0317001234 becomes 031-700-1234.
    EXPECT_EQ(m_handover->inputs().logi.did, QStringLiteral("031-700-1234"));
    EXPECT_EQ(m_handover->inputs().logi.regType, 3);
    EXPECT_FALSE(m_handover->inputs().cmaner.use);
    EXPECT_EQ(m_handover->inputs().cmaner.regType, 4);
    // Showing the settings must not store them; only a hand-over does.
    EXPECT_TRUE(m_board.writes.empty());

    // Icon from branch 11 with a dashed DID: the branch gets its own entry, the call the
    // DID as digits, and the worker hasDid and the chosen RegType.
    m_handover->inputs().icon = {true, QStringLiteral(" 031-777-8888 "), 4};
    handOver(4, Reported().answer(), {"FindIcon2013App"}, call);
    ASSERT_EQ(m_board.writes.size(), 1u);
    // This points into the last element of writes. The next hand-over adds an element and may move
    // the others, so the pointer must not be used after that.
    const ExportConfBranchItem *own = m_board.writes.back().find(11);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->icon, (ExportConfItem{true, "0317778888", 4}));
    // The new entry starts from default items: branch 0's Logi DID 0317001234 and RegType 3 are
    // not copied into it.
    EXPECT_EQ(own->logi, ExportConfItem{});
    EXPECT_EQ(own->cmaner, ExportConfItem{});
    auto sent = scripted_ferrol::record().calls.at(0);
    EXPECT_EQ(sent.hasDid, 1);
    EXPECT_EQ(sent.regType, 4);
    EXPECT_NE(sent.callJson.find(u"\"did\":\"0317778888\""), std::u16string::npos);
    EXPECT_EQ(m_handover->exportedCall().did, "0317778888");
    EXPECT_EQ(m_handover->exportProgramType(), 4);

    // The entry now exists: the other programs show new items, not branch 0's.
    m_handover->applyExportConf(call);
    // Branch 0 has this switched off, so true can only come from the new entry of branch 11.
    EXPECT_TRUE(m_handover->inputs().cmaner.use);
    EXPECT_TRUE(m_handover->inputs().logi.did.isEmpty());

    // An empty DID keeps the call's own, sends hasDid 0 and stores an empty DID; the
    // hidden switch forces RegType 1; the program's "use" stays.
    own = nullptr;
    // Switched off in the stored entry as well as in the inputs, so the row expected at the end
    // must still say false after the hand-over has rewritten it.
    m_board.conf.find(11)->logi.use = false;
    m_handover->inputs().logi = {false, QStringLiteral("  "), 3};
    m_handover->inputs().forceRegType1 = true;
    handOver(1, Reported().answer(), kLogiD2, call);
    sent = scripted_ferrol::record().calls.at(0);
    EXPECT_EQ(sent.hasDid, 0);
    EXPECT_EQ(sent.regType, 1);
    EXPECT_NE(sent.callJson.find(u"\"did\":\"0212345678\""), std::u16string::npos);
    // The forced RegType touches only what is sent: the worker got 1, while the operator's choice
    // of 3 is stored.
    EXPECT_EQ(m_board.writes.back().find(11)->logi, (ExportConfItem{false, "", 3}));
}

TEST_F(CallHandoverTest, ADoubleClickStartsOneWorker)
{
    scripted_ferrol::reset({kLogiD2, Reported().answer()});
    // Holding the reply keeps the hand-over between its start log and its worker, a gap that would
    // otherwise close within the first call.
    m_board.holdBegin = true;
    EXPECT_TRUE(m_handover->exportSelected(1, handoverCall()));
    EXPECT_FALSE(m_handover->exportSelected(1, handoverCall())); // the start log is still out
    // Take-in and hand-over share one busy state, so either of them blocks the other.
    EXPECT_FALSE(m_handover->importSelected(1));
    EXPECT_EQ(m_board.begins.size(), 1u);
    EXPECT_EQ(m_board.alerts.size(), 2); // the operator is told a hand-over runs

    // Answers the start log, and from here on the worker is what keeps the hand-over busy.
    m_board.heldBegin(m_board.beginReply);
    EXPECT_FALSE(m_handover->exportSelected(1, handoverCall())); // the worker runs
    ASSERT_TRUE(waitFor([&] { return !m_board.ends.empty(); }));
    settle(50);
    EXPECT_EQ(scripted_ferrol::record().calls.size(), 1u);
    EXPECT_EQ(m_board.ends.size(), 1u);
    // One rise and one fall for the whole hand-over: the refused attempts, and the step from log
    // to worker, must not signal again.
    EXPECT_EQ(m_busy, (std::vector<bool>{true, false}));
}

TEST_F(CallHandoverTest, AHangLeavesTheOutcomeUnknownBlocksAndTheLateAnswerRunsTheNormalRoad)
{
    makeFerrol(std::chrono::milliseconds(300));
    // The third value makes the library hold its answer until release() is called, well past the
    // 300 ms time-out.
    scripted_ferrol::reset({kLogiD2, Reported().answer(), true});
    ASSERT_TRUE(m_handover->exportSelected(1, handoverCall()));
    ASSERT_TRUE(waitFor([&] { return !m_board.alerts.isEmpty(); }));
    EXPECT_EQ(m_board.alerts, QStringList{QStringLiteral(
                                  "내보내기 응답이 없어 결과를 알 수 없습니다. 상대 프로그램에서 확인해 주세요.")});
    EXPECT_TRUE(m_board.ends.empty()) << "nothing is logged while the outcome is unknown";
    EXPECT_EQ(m_board.progress, 0); // the wait overlay is released

    // The library still drives the target window: no new log, no new worker.
    EXPECT_TRUE(m_handover->isBusy());
    EXPECT_FALSE(m_handover->exportSelected(1, handoverCall()));
    // Another program type is refused as well, since the block is on the one worker and not on the
    // program it drives.
    EXPECT_FALSE(m_handover->importSelected(4));
    EXPECT_EQ(m_board.begins.size(), 1u);

    // From here the late answer takes the same steps as one in time: checks, end log under id 7,
    // then the notice.
    scripted_ferrol::release();
    ASSERT_TRUE(waitFor([&] { return !m_board.ends.empty(); }));
    settle(50);
    EXPECT_FALSE(m_handover->isBusy());
    ASSERT_EQ(m_board.ends.size(), 1u);
    EXPECT_EQ(m_board.ends.back().id, 7);
    EXPECT_EQ(m_board.ends.back().result, 0);
    EXPECT_EQ(m_board.notices.size(), 1);
    EXPECT_EQ(m_board.progress, 0);
    // The time-out itself signals nothing; busy falls only when the late answer has been dealt
    // with.
    EXPECT_EQ(m_busy, (std::vector<bool>{true, false}));
    // Safe to call at any end of the board: with no hand-over left open it must add no row.
    m_handover->endOverdue();
    EXPECT_EQ(m_board.ends.size(), 1u) << "an answered hand-over is not logged again";
}

TEST_F(CallHandoverTest, OnlyAnAnswerThatNeverComesIsLoggedAsError)
{
    makeFerrol(std::chrono::milliseconds(300));
    scripted_ferrol::reset({kLogiD2, Reported().answer(), true});
    ASSERT_TRUE(m_handover->exportSelected(1, handoverCall()));
    ASSERT_TRUE(waitFor([&] { return !m_board.alerts.isEmpty(); }));
    // With the outcome still open, this writes the end log itself, so the start log with id 7 does
    // not stay without its end.
    m_handover->endOverdue(); // the board ends before the library returns
    ASSERT_EQ(m_board.ends.size(), 1u);
    EXPECT_EQ(m_board.ends.back(), (LogRow{7, -1, "error", "", ""}));
    // The hand-over is destroyed while the library is still held, so the late answer finds no
    // receiver. The Ferrol must outlive it, because it stays busy until the library returns; that
    // is what the wait below watches.
    m_handover.reset();
    scripted_ferrol::release();
    ASSERT_TRUE(waitFor([&] { return !m_ferrol->isBusy(); }));
    settle(50);
    // Still the one row from endOverdue: the good answer that came too late must not add a second,
    // contradicting one.
    EXPECT_EQ(m_board.ends.size(), 1u);
}

TEST_F(CallHandoverTest, TakeInLogsAndOpensEveryOrderItReads)
{
    const std::u16string order = u"{\"result\":0,\"errMsg\":\"\",\"debugData\":\"\",\"data\":{"
                                 u"\"cid\":\"01012345678\",\"feeSum\":\"25000\"}}";
    // The same object as in the scripted answer, as compact JSON; both the log row and the opened
    // call must carry it unchanged.
    const QString orderData = QStringLiteral(R"({"cid":"01012345678","feeSum":"25000"})");
    // The first number of each row is the program type here, as a take-in has no start log to give
    // it an id. The result numbers -1, -2 and -3 mean the same as in a hand-over, but the alert
    // for a failed worker has its own text.
    const struct
    {
        const char *name;
        int programType;
        std::set<std::string> running;
        std::optional<std::u16string> answer;
        LogRow log;
        QString alert;
    } cases[] = {
        {"an order", 4, {"FindIcon2013App"}, order, {4, 0, "", "", orderData}, ""},
        {"the same order again opens another",
         4,
         {"FindIcon2013App"},
         order,
         {4, 0, "", "", orderData},
         ""},
        {"no order open",
         1,
         {"FindLogiD5App"},
         u"{\"result\":31,\"errMsg\":\"주문 없음\",\"debugData\":\"d\"}",
         {1, 31, "주문 없음", "d", ""},
         "콜을 가져올 수 없습니다. (주문 없음)"},
        {"no program",
         4,
         {},
         order,
         {4, -2, "no-app", "", ""},
         "아이콘 접수프로그램을 찾을 수 없습니다."},
        {"the worker failed",
         3,
         {"FindCManerXE4App"},
         std::nullopt,
         {3, -1, "error", "", ""},
         "가져오기 실행 중에 기타 오류가 발생하였습니다."},
        {"no order in the answer",
         3,
         {"FindCManerXE4App"},
         u"{\"result\":0,\"data\":[]}",
         {3, -3, "bad-answer", "{\"result\":0,\"data\":[]}", ""},
         "올바른 결과 형식이 아닙니다"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_ferrol::reset({c.running, c.answer});
        m_board.alerts.clear();
        // The rows pile up over the cases, so the wait is for one more than before.
        const size_t before = m_board.imports.size();
        ASSERT_TRUE(m_handover->importSelected(c.programType));
        ASSERT_TRUE(waitFor([&] { return m_board.imports.size() > before; }));
        EXPECT_EQ(m_board.imports.back(), c.log);
        EXPECT_EQ(m_board.alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
        EXPECT_EQ(m_board.progress, 0);
    }
    EXPECT_TRUE(m_board.begins.empty()); // nothing is logged before a take-in
    // Only the first two of the six cases hold an order. They are identical, and both must open: a
    // repeated order is not dropped as a duplicate.
    ASSERT_EQ(m_board.opened.size(), 2u);
    // The title is a fixed word followed by the phone number with dashes, made from the cid
    // 01012345678.
    EXPECT_EQ(m_board.opened.back().title, QStringLiteral("인입010-1234-5678"));
    EXPECT_EQ(m_board.opened.back().programType, 4);
    EXPECT_EQ(QString::fromStdString(m_board.opened.back().data), orderData);
    EXPECT_EQ(m_handover->takenInCalls().size(), 2u);
}

// The whole road: the stand-in bridge library runs the Linux corvoferrolapp, which types the
// call into the simulated Logi D2; what Logi D2 then shows passes the board's checks.
TEST_F(CallHandoverTest, HandsACallToTheSimulatedLogiD2AndItsChecksPass)
{
    // Set before makeFerrol, so the simulated program is already chosen when the Ferrol and its
    // environment are built.
    qputenv("TAVLIN_SIM_PROGRAMS", "logi_d2");
    makeFerrol(Ferrol::kWorkerTimeout, QStringLiteral(STANDIN_FERROL_PATH));
    m_handover->inputs().logi.did = QStringLiteral("02-1234-5678");
    ASSERT_TRUE(m_handover->exportSelected(1, handoverCall()));
    // The result is kept and not asserted at once: a failed ASSERT would leave the test with the
    // variable still set, and later tests in this process would see it.
    const bool ended = waitFor([&] { return !m_board.ends.empty(); }, 120000);
    qunsetenv("TAVLIN_SIM_PROGRAMS");
    ASSERT_TRUE(ended);
    const LogRow &end = m_board.ends.back();
    EXPECT_EQ(end.result, 0) << end;
    EXPECT_TRUE(end.debugData.isEmpty()) << end; // no check failed
    EXPECT_TRUE(end.data.contains(QStringLiteral("\"cid\":\"01098765432\""))) << end;
    EXPECT_TRUE(m_board.alerts.isEmpty()) << m_board.alerts.join(u'|').toStdString();
    EXPECT_EQ(m_board.notices, QStringList{QStringLiteral("내보내기를 완료하였습니다")});
    EXPECT_EQ(m_board.progress, 0);
}

} // namespace
} // namespace tavlin::test
