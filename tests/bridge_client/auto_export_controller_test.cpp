// The automatic hand-over's chain on virtual time: what goes to the server and to each
// worker, in which order and after which delay, and where the chain stops.
#include "ferrol_test_support.h"

#include "core/handover/auto_export_controller.h"
#include "core/home/data_home.h"
#include "core/net/outcome_requests.h"
#include "recording_host.h"
#include "records/people/staff.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <vector>

namespace tavlin::test {
namespace {

using tavlin::testing::RecordingHost;

// The "data" object of the latest request of a command.
json::JsonOut sentData(RecordingHost &host, const char *command)
{
    return json::JsonOut::parse(host.server.last(QLatin1String(command)).body.toStdString())["data"];
}

// An empty optional delivers a default ReplyBytes, which the tests use for a reply that never
// came. That differs from a refusal, which has a body with a negative result.
void reply(RecordingHost &host, const char *command, const std::optional<std::string> &body)
{
    host.server.answer(QLatin1String(command),
                       body ? ReplyBytes(QByteArray::fromStdString(*body)) : ReplyBytes());
}

// The workers started, each answered by the test.
struct Worker
{
    int programType;
    ExportWorkerMessage message;
    // Called by the test in place of a real worker finishing. Until then the chain stays in its
    // handing-over step.
    Ferrol::Answer answer;
    Ferrol::Overdue overdue;
};

// The result is more than a status: for EXPLOGREGBEG it carries the id of the new log, as in
// ok("null", 901). The data text is inserted as it stands, so it must itself be valid JSON.
std::string ok(const std::string &data = "null", int result = 0)
{
    return R"({"result":)" + std::to_string(result) + R"(,"message":"","data":)" + data + "}";
}

// The message is inserted without escaping, so it must not contain quotes or backslashes.
std::string refused(int result, const char *message)
{
    return R"({"result":)" + std::to_string(result) + R"(,"message":")" + message + R"(","data":null})";
}

// Each id is raw JSON: "7" gives the number 7, while "\"8\"" gives the string "8". That lets a
// test feed both forms to the controller. An empty list gives ok("[]").
std::string queue(std::initializer_list<const char *> ids)
{
    std::string rows;
    for (const char *id : ids)
        rows += std::string(rows.empty() ? "" : ",") + R"({"iddrcall":)" + id + "}";
    return ok("[" + rows + "]");
}

BranchInfoPtr branch(int id, int grade)
{
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = id;
    b->grade = grade;
    b->name = "지사" + std::to_string(id);
    return b;
}

class AutoExportTest : public ::testing::Test
{
protected:
    // Some tests call this again by hand to start over within one test body. The temporary
    // directory is a member and is not renewed by that, so the preference file keeps its path.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        AppConfig config;
        config.fieldKey = kFieldKey;
        DataHome::setConfig(config);
        DataHome::setPreferenceFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        DataHome::reset();
        Staff staff;
        staff.idstaff = 9;
        staff.idbranch = 11;
        // The grades differ on purpose: only the two branches of grade 1, 11 and 12, are expected
        // in the queue search.
        staff.branch = {branch(1, 0), branch(11, 1), branch(2, 2), branch(12, 1)};
        DataHome::signedInStaff = std::make_shared<Staff>(staff);
        // Branch 11: Logi with its DID, Callmaner without, Icon on hold.
        ExportConfBranchItem conf;
        // The DIDs are written with uneven hyphens, one missing and one empty, to show what
        // reaches the worker. The last value of each entry is its RegType: 2, 2 and 3.
        conf.idbranch = 11;
        conf.logi = {true, "070-1111-2222", 2};
        conf.cmaner = {true, "", 2};
        conf.icon = {true, "0703333-4444", 3};
        DataHome::exportConf.put(conf);

        fresh();
    }
    // A new screen with its own host.
    void fresh()
    {
        // The old chain goes first because it was built on the old host, which is replaced a few
        // lines below.
        m_chain.reset();
        m_workers.clear();
        m_refuseWorkers = false;
        m_hostOwned = std::make_unique<RecordingHost>();
        m_chain = std::make_unique<AutoExportController>(
            host(), [this](int programType, ExportWorkerMessage message, QObject *, Ferrol::Answer answer,
                           Ferrol::Overdue overdue) {
                if (m_refuseWorkers)
                    return false;
                m_workers.push_back({programType, std::move(message), std::move(answer), std::move(overdue)});
                return true;
            });
        // Opening the screen sends AUTOCALLCHK, and the good reply authorizes it. Each test
        // therefore begins with that one command already in the server's record.
        m_chain->onInitState();
        reply(host(), "AUTOCALLCHK", ok());
    }
    RecordingHost &host() { return *m_hostOwned; }
    void TearDown() override { DataHome::reset(); }

    DrCall call(int id, int idbranch = 11) const
    {
        DrCall c = handoverCall();
        c.iddrcall = id;
        c.idbranch = idbranch;
        c.did = "0212345678";
        return c;
    }
    // The server's form of a call: did, cid and cid2 travel encoded. The workers are later
    // expected to receive the plain number, so the controller has to decode them.
    std::string callReply(const DrCall &c) const
    {
        json::JsonOut j = c.toJson().value();
        for (const char *key : {"did", "cid", "cid2"})
            j[key] = DataHome::encode(QString::fromStdString(j[key].get<std::string>())).toStdString();
        return ok(j.dump());
    }
    void switchOn()
    {
        ASSERT_TRUE(m_chain->onIsAutoChanged(true));
    }
    // The chain up to the start log of Logi for one queued call.
    void upToLogi(int id = 5)
    {
        switchOn();
        // The temporary string behind c_str() lives until the end of this whole statement, by
        // which time queue() has copied the text.
        reply(host(), "AUTOCALLLISTGET", queue({std::to_string(id).c_str()}));
        reply(host(), "AUTOCALLGET", callReply(call(id)));
    }
    // Answers the start log and the worker of the program now under way.
    void handOver(const std::u16string &answer, int idexportlog = 900)
    {
        reply(host(), "EXPLOGREGBEG", ok("null", idexportlog));
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_FALSE(m_workers.empty());
        ASSERT_TRUE(bool(m_workers.back().answer));
        // The callback is taken out of its slot before it runs, so it serves once. A second
        // handOver without a newly started worker fails the check above.
        auto done = std::exchange(m_workers.back().answer, {});
        done(QString::fromStdU16String(answer));
    }
    json::JsonOut lastEnd() { return sentData(host(), "EXPLOGREGEND"); }

    QTemporaryDir m_dir;
    std::unique_ptr<RecordingHost> m_hostOwned;
    std::vector<Worker> m_workers;
    bool m_refuseWorkers = false;
    // Declared last so that it is destroyed first, while the host and the list of workers that it
    // refers to still exist.
    std::unique_ptr<AutoExportController> m_chain;
};

TEST_F(AutoExportTest, TheCheckDecidesWhetherTheToolbarShows)
{
    EXPECT_TRUE(m_chain->isAuthorized());
    EXPECT_FALSE(m_chain->isOnAuto());
    EXPECT_EQ(m_chain->beginText(), QStringLiteral("10"));
    EXPECT_EQ(m_chain->endText(), QStringLiteral("600"));

    // A missing reply gives a notice, a refusal an alert with the server's own text, and both
    // leave the screen unauthorized. Each case has its own host, so the lists can be compared
    // whole.
    const struct
    {
        std::optional<std::string> reply;
        bool authorized;
        QStringList notices;
        QStringList alerts;
    } cases[] = {
        {std::nullopt, false, {QStringLiteral("통신 상태가 원할하지 않습니다.")}, {}},
        {refused(-1, "자동 이관을 사용할 수 없는 지점입니다."), false, {}, {QStringLiteral("자동 이관을 사용할 수 없는 지점입니다.")}},
        {ok(), true, {}, {}},
    };
    for (const auto &t : cases) {
        RecordingHost host;
        // The worker starter may be empty because this chain is never switched on.
        AutoExportController chain(host, {});
        DataHome::selectSceneId = SceneId::home;
        chain.onInitState();
        EXPECT_EQ(sentData(host, "AUTOCALLCHK"), json::JsonOut({{"idbranch", 11}}));
        reply(host, "AUTOCALLCHK", t.reply);
        EXPECT_EQ(chain.isAuthorized(), t.authorized);
        EXPECT_EQ(host.notices, t.notices);
        EXPECT_EQ(host.alerts, t.alerts);
    }
}

TEST_F(AutoExportTest, TheQueueSkipsDoneIdsAndTheFirstCallIsFetched)
{
    switchOn();
    // The limits are the default field texts, 10 and 600, sent as numbers. Branch 1 of grade 0 and
    // branch 2 of grade 2 are left out.
    EXPECT_EQ(sentData(host(), "AUTOCALLLISTGET"),
              json::JsonOut({{"branch", "11,12"}, {"dateBegin", 10}, {"dateEnd", 600}}));
    EXPECT_EQ(m_chain->logMessage(), QStringLiteral("자료 조회중..."));

    // 7 is refused with -100 and so marked done; a later queue with 5 and 7 keeps only 5.
    reply(host(), "AUTOCALLLISTGET", queue({"7", "\"8\""}));
    // Only the first id is fetched. A refusal moves on to the next one at once, without any time
    // passing on the virtual clock.
    EXPECT_EQ(sentData(host(), "AUTOCALLGET")["iddrcall"], 7);
    reply(host(), "AUTOCALLGET", refused(-100, "이관 대상이 아닌 호출입니다."));
    EXPECT_EQ(m_chain->logMessage(), QStringLiteral("이관 대상이 아닌 호출입니다."));
    // 8, refused with another code, is dropped without being marked.
    EXPECT_EQ(sentData(host(), "AUTOCALLGET")["iddrcall"], 8);
    reply(host(), "AUTOCALLGET", refused(-1, "잠시 후 다시"));
    EXPECT_TRUE(m_chain->queue().empty());

    host().virtualTimers.advance(AutoExportController::kSearchAgainMs);
    reply(host(), "AUTOCALLLISTGET", queue({"5", "7", "8"}));
    // The count is taken after filtering: three ids came in, 7 was dropped as done, two remain. Id
    // 8 comes back because its refusal with -1 did not mark it.
    EXPECT_EQ(m_chain->logMessage(), QStringLiteral("2개가 조회됨"));
    // The id being fetched stays at the front of the queue until its reply is in.
    EXPECT_EQ(m_chain->queue(), (std::deque<int>{5, 8}));
    EXPECT_EQ(sentData(host(), "AUTOCALLGET")["iddrcall"], 5);
}

TEST_F(AutoExportTest, AnEmptyQueueOrAMissingReplyIsSearchedAgainEveryFiveSeconds)
{
    switchOn();
    // An empty list, a missing reply and a refusal all lead to the same wait. A refused search
    // logs zero calls found, not the server's message; only the missing reply has its own text.
    const struct
    {
        std::optional<std::string> reply;
        QString log;
    } cases[] = {
        {queue({}), QStringLiteral("0개가 조회됨")},
        {std::nullopt, kNoReplyText},
        {refused(-3, "조회 실패"), QStringLiteral("0개가 조회됨")},
        {queue({}), QStringLiteral("0개가 조회됨")},
    };
    // Starts at 1 because switching on has already sent the first search.
    int searches = 1;
    for (const auto &t : cases) {
        reply(host(), "AUTOCALLLISTGET", t.reply);
        EXPECT_EQ(m_chain->logMessage(), t.log);
        EXPECT_EQ(m_chain->phase(), AutoExportController::Phase::waiting);
        // Stopping one millisecond short and then adding it pins the delay exactly: a search that
        // came early would fail the first count, a late one the second.
        host().virtualTimers.advance(AutoExportController::kSearchAgainMs - 1);
        EXPECT_EQ(host().server.count("AUTOCALLLISTGET"), searches);
        host().virtualTimers.advance(1);
        EXPECT_EQ(host().server.count("AUTOCALLLISTGET"), ++searches);
    }
    // Switched off while waiting: nothing more.
    reply(host(), "AUTOCALLLISTGET", queue({}));
    m_chain->onIsAutoChanged(false);
    host().virtualTimers.advance(60000);
    EXPECT_EQ(host().server.count("AUTOCALLLISTGET"), searches);
    EXPECT_EQ(m_chain->phase(), AutoExportController::Phase::idle);
}

TEST_F(AutoExportTest, EachProgramGetsItsOwnCopyInOrderWithTheStepsBetween)
{
    upToLogi(5);
    ASSERT_EQ(host().server.count("EXPLOGREGBEG"), 1);
    EXPECT_EQ(sentData(host(), "EXPLOGREGBEG"),
              json::JsonOut({{"idstaff", 9}, {"iddrcall", 5}, {"programType", 1}, {"exclusive", 1}}));
    std::vector<int> programs{1};
    // Round i answers with log id 901 + i. After i + 1 start logs the chain must hold still until
    // the last millisecond of the delay. The third round breaks out because no program follows it.
    for (int i = 0; i < 3; ++i) {
        handOver(Reported().answer(), 901 + i);
        EXPECT_EQ(host().progressHeld, 0);
        EXPECT_EQ(host().notices.back(), QStringLiteral("내보내기를 완료하였습니다"));
        if (i == 2)
            break;
        // The next program 10 ms later.
        host().virtualTimers.advance(AutoExportController::kNextProgramMs - 1);
        EXPECT_EQ(host().server.count("EXPLOGREGBEG"), i + 1);
        host().virtualTimers.advance(1);
        programs.push_back(sentData(host(), "EXPLOGREGBEG")["programType"]);
    }
    EXPECT_EQ(programs, (std::vector<int>{1, 3, 4}));

    ASSERT_EQ(m_workers.size(), 3u);
    // DIDs from the settings arrive as digits only, so 070-1111-2222 becomes 07011112222.
    // Callmaner has none and keeps the call's own 0212345678, which also shows that Logi's number
    // did not leak into the next copy.
    const struct
    {
        int programType;
        std::string did;
        bool hasDid;
        int regType;
    } expected[] = {{1, "07011112222", true, 2}, {3, "0212345678", false, 2}, {4, "07033334444", true, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_workers[i].programType, expected[i].programType);
        EXPECT_EQ(m_workers[i].message.call.did, expected[i].did);
        EXPECT_EQ(m_workers[i].message.hasDid, expected[i].hasDid);
        EXPECT_EQ(m_workers[i].message.regType, expected[i].regType);
        EXPECT_EQ(m_workers[i].message.speed, 2);
    }
    // One DRCALLEXPORT for the call, after its first successful program.
    EXPECT_EQ(host().server.commands(),
              QStringList({"AUTOCALLCHK", "AUTOCALLLISTGET", "AUTOCALLGET", "EXPLOGREGBEG", "EXPLOGREGEND",
                           "DRCALLEXPORT", "EXPLOGREGBEG", "EXPLOGREGEND", "EXPLOGREGBEG", "EXPLOGREGEND"}));
    EXPECT_EQ(sentData(host(), "DRCALLEXPORT")["iddrcall"], 5);

    // The next call 300 ms after the last program; the queue is empty, so 5 s later a search.
    host().virtualTimers.advance(AutoExportController::kNextCallMs - 1);
    // The pause between calls runs first even though the queue is empty; the search timer is set
    // only once that pause is over.
    EXPECT_FALSE(host().virtualTimers.isActive(AutoExportController::kSearchTimer));
    host().virtualTimers.advance(1);
    EXPECT_TRUE(host().virtualTimers.isActive(AutoExportController::kSearchTimer));
    EXPECT_TRUE(m_chain->queue().empty());
}

// The log's end and the hand-over mark go out with nobody waiting for their replies, and the
// window still waits for them: a close before DRCALLEXPORT is in leaves the call 접수 on the
// server while the other program has it.
TEST_F(AutoExportTest, TheLogEndAndTheHandOverMarkAreOutUntilTheirRepliesAreIn)
{
    upToLogi(5);
    ASSERT_EQ(outcomeRequestsInFlight(), 1) << "the start log";
    // This answers the start log, which takes the count from 1 to 0, and then sends the log's end
    // and the mark, which makes it 2.
    handOver(Reported().answer(), 901);
    ASSERT_EQ(host().server.count("EXPLOGREGEND"), 1);
    ASSERT_EQ(host().server.count("DRCALLEXPORT"), 1);
    EXPECT_EQ(outcomeRequestsInFlight(), 2);
    // A missing reply settles a request just as a good one does; otherwise a lost connection would
    // hold the count up forever.
    reply(host(), "EXPLOGREGEND", std::nullopt);
    EXPECT_EQ(outcomeRequestsInFlight(), 1);
    reply(host(), "DRCALLEXPORT", ok());
    EXPECT_EQ(outcomeRequestsInFlight(), 0);
}

TEST_F(AutoExportTest, SwitchedOffProgramsAndBranchSettingsAreSkippedWithTheirLines)
{
    m_chain->setProgramOn(1, false);
    m_chain->setProgramOn(3, false);
    m_chain->setProgramOn(4, false);
    switchOn();
    reply(host(), "AUTOCALLLISTGET", queue({"5", "6"}));
    QStringList lines;
    // The changed signal may come several times with the same text, so consecutive repeats are
    // collapsed and each line counts once.
    QObject::connect(m_chain.get(), &AutoExportController::changed, [&] {
        if (lines.isEmpty() || lines.back() != m_chain->logMessage())
            lines << m_chain->logMessage();
    });
    reply(host(), "AUTOCALLGET", callReply(call(5)));
    // Skipped programs keep the 10 ms step: Logi is passed at 0, Callmaner at 10 and Icon at 20.
    // The 300 ms to the next call start from there.
    host().virtualTimers.advance(20);
    EXPECT_EQ(lines, QStringList({"도구바에서 로지 사용이 OFF됨", "도구바에서 콜마너 사용이 OFF됨",
                                  "도구바에서 아이콘 사용이 OFF됨"}));
    host().virtualTimers.advance(299);
    EXPECT_EQ(host().server.count("AUTOCALLGET"), 1);
    host().virtualTimers.advance(1);
    EXPECT_EQ(sentData(host(), "AUTOCALLGET")["iddrcall"], 6);

    // The branch's own settings: Callmaner off there.
    m_chain->setProgramOn(1, true);
    m_chain->setProgramOn(3, true);
    // Logi and Callmaner are on again in the toolbar, so their lines now come from the branch
    // settings, with the program type in brackets. Icon is still off in the toolbar, and that
    // reason is the one logged.
    DataHome::exportConf.find(11)->cmaner.use = false;
    DataHome::exportConf.find(11)->logi.use = false;
    lines.clear();
    reply(host(), "AUTOCALLGET", callReply(call(6)));
    host().virtualTimers.advance(20);
    EXPECT_EQ(lines, QStringList({"지사 설정에서 사용이 OFF(1)됨", "지사 설정에서 사용이 OFF(3)됨",
                                  "도구바에서 아이콘 사용이 OFF됨"}));
    EXPECT_TRUE((host().server.count("EXPLOGREGBEG") == 0));
    EXPECT_TRUE(m_workers.empty());
}

TEST_F(AutoExportTest, EveryWorkerAnswerClosesItsLog)
{
    const DrCall c = call(5);
    // Two starts on either side of the limit: 20 metres passes silently, 21 adds a warning. Both
    // still count as a success, with result 0 and a DRCALLEXPORT.
    Reported start20, start21;
    start20.startLat = shiftFor(*c.start, 20);
    start21.startLat = shiftFor(*c.start, 21);
    // This is 1506 characters long, while the log keeps only the first 1000 of an unreadable
    // answer: the tag and 994 x's.
    const std::u16string longJunk = u"<html>" + std::u16string(1500, u'x');
    // Plain words such as " error\n" are trimmed before they are recognised. A refusal keeps its
    // own code, 95, whereas an unreadable answer or one without data is logged as -1 with the text
    // "error".
    const struct
    {
        const char *name;
        std::u16string answer;
        int result;
        QString errMsg;
        QString debugData;
        bool hasData;
        QString log; // "" for the done note
        bool drCallExport;
    } cases[] = {
        {"error", u" error\n", -1, "error", "", false, "기타 오류가 발생하였습니다.", false},
        {"no-app", u"no-app", -2, "no-app", "", false, "로지 주문접수프로그램을 찾을 수 없습니다.", false},
        {"refused", uR"({"result":95,"errMsg":"창 없음","debugData":"d"})", 95, "창 없음", "d", false,
         "콜을 내보낼 수 없습니다. (창 없음)", false},
        {"not json", longJunk, -1, "error", QString::fromStdU16String(longJunk).left(1000), false,
         "올바른 결과 형식이 아닙니다", false},
        {"no data", uR"({"result":0})", -1, "error", R"({"result":0})", false, "올바른 결과 형식이 아닙니다", false},
        {"20 m", start20.answer(), 0, "", "", true, "", true},
        {"21 m", start21.answer(), 0, "", "내보낸 출발지가 원래 위치와 21 미터를 벗어났습니다.", true,
         "내보낸 출발지가 원래 위치와 21 미터를 벗어났습니다.", true},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        // Each case gets a new host and chain, so counts such as that of DRCALLEXPORT start from
        // zero. The matching TearDown closes the loop body.
        SetUp();
        m_chain->setProgramOn(3, false);
        m_chain->setProgramOn(4, false);
        upToLogi(5);
        handOver(t.answer, 777);
        const json::JsonOut end = lastEnd();
        EXPECT_EQ(end["idexportlog"], 777);
        EXPECT_EQ(end["result"], t.result);
        EXPECT_EQ(QString::fromStdString(end["errMsg"].get<std::string>()), t.errMsg);
        EXPECT_EQ(QString::fromStdString(end["debugData"].get<std::string>()), t.debugData);
        EXPECT_EQ(!end["data"].get<std::string>().empty(), t.hasData);
        if (t.log.isEmpty())
            EXPECT_EQ(host().notices.back(), QStringLiteral("내보내기를 완료하였습니다"));
        else
            EXPECT_EQ(m_chain->logMessage(), t.log);
        EXPECT_EQ(host().server.count("DRCALLEXPORT"), t.drCallExport ? 1 : 0);
        // Every outcome goes on to the next program.
        host().virtualTimers.advance(20);
        // Programs 3 and 4 are off in the toolbar, yet the chain still steps through them: 3 at 10
        // ms and 4 at 20 ms.
        EXPECT_EQ(m_chain->exportProgramType(), 4);
        TearDown();
    }
}

TEST_F(AutoExportTest, TheHiddenSwitchClosesEveryOrderUnregisteredAndNothingIsMarked)
{
    // One long press both reveals the switch and ticks it.
    m_chain->onForceCloseLongPressed();
    EXPECT_TRUE(m_chain->showForceClose());
    EXPECT_TRUE(m_chain->forceCloseOnly());
    upToLogi(5);
    for (int i = 0; i < 3; ++i) {
        handOver(Reported().answer(), 800 + i);
        host().virtualTimers.advance(10);
    }
    // RegType 1 replaces the 2, 2 and 3 of the branch settings for all three programs. Every
    // hand-over succeeded, so the missing DRCALLEXPORT is due to the switch and not to a failure.
    ASSERT_EQ(m_workers.size(), 3u);
    for (const Worker &w : m_workers)
        EXPECT_EQ(w.message.regType, 1);
    EXPECT_TRUE((host().server.count("DRCALLEXPORT") == 0));

    // Unticking it hides it again and the settings' RegType counts.
    m_chain->setForceCloseOnly(false);
    EXPECT_FALSE(m_chain->showForceClose());
}

TEST_F(AutoExportTest, StartLogRefusalsAndMissingSettings)
{
    // Already logged: the line, and the next program.
    upToLogi(5);
    // A result of 0 is no log id: the server declines to open a second log, so no worker may start
    // for this program.
    reply(host(), "EXPLOGREGBEG", ok("null", 0));
    EXPECT_EQ(m_chain->logMessage(), QStringLiteral("이미 내보내기 이력이 있습니다."));
    EXPECT_TRUE(m_workers.empty());
    host().virtualTimers.advance(10);
    EXPECT_EQ(m_chain->exportProgramType(), 3);

    // No reply: the alert, and the mode goes off when it is closed.
    reply(host(), "EXPLOGREGBEG", std::nullopt);
    EXPECT_EQ(host().alerts.back(), QStringLiteral("서버연결 문제로 내보내기를 시작할 수 없습니다."));
    // The mode outlasts the alert on purpose of the check: it goes off in the alert's closing
    // step, not when the reply fails.
    EXPECT_TRUE(m_chain->isOnAuto());
    host().closeAlert();
    EXPECT_FALSE(m_chain->isOnAuto());
    EXPECT_EQ(m_chain->phase(), AutoExportController::Phase::idle);

    // A call of a branch without settings, with no default entry either.
    DataHome::exportConf.map.clear();
    switchOn();
    reply(host(), "AUTOCALLLISTGET", queue({"6"}));
    // Branch 12 has had no entry of its own from the start; clearing the map also takes away
    // anything the lookup could fall back on.
    reply(host(), "AUTOCALLGET", callReply(call(6, 12)));
    EXPECT_EQ(host().alerts.back(), QStringLiteral("내보내기 설정이 없습니다"));
    host().closeAlert();
    EXPECT_FALSE(m_chain->isOnAuto());

    // A missing call reply switches the mode off at once.
    switchOn();
    reply(host(), "AUTOCALLLISTGET", queue({"6"}));
    reply(host(), "AUTOCALLGET", std::nullopt);
    EXPECT_EQ(m_chain->logMessage(), kNoReplyText);
    EXPECT_FALSE(m_chain->isOnAuto());
}

TEST_F(AutoExportTest, TimingFieldsAreHeldToTheirRangeAndAnEmptyOneRefusesTheMode)
{
    // Values above the limit are cut to 10000 and given a thousands separator. Text already in
    // that form passes unchanged, and an empty field stays empty so that switching on can refuse
    // it.
    EXPECT_EQ(AutoExportController::normalizeSeconds(QStringLiteral("25000")), QStringLiteral("10,000"));
    EXPECT_EQ(AutoExportController::normalizeSeconds(QStringLiteral("1,200")), QStringLiteral("1,200"));
    EXPECT_EQ(AutoExportController::normalizeSeconds(QString()), QString());

    m_chain->setBeginText(QString());
    EXPECT_FALSE(m_chain->onIsAutoChanged(true));
    EXPECT_EQ(host().alerts.back(), AutoExportController::kTimingRequiredText);
    EXPECT_FALSE(m_chain->isOnAuto());
    EXPECT_TRUE((host().server.count("AUTOCALLLISTGET") == 0));

    m_chain->setBeginText(QStringLiteral("30"));
    m_chain->setEndText(AutoExportController::normalizeSeconds(QStringLiteral("25000")));
    switchOn();
    EXPECT_EQ(DataHome::autoExportConf.beginSec, 30);
    // Switching on stores the numbers, so the separator in "10,000" must be read correctly.
    EXPECT_EQ(DataHome::autoExportConf.endSec, 10000);
    // The reset clears the values in memory; 10000 can then only return from the preference file,
    // which proves that switching on saved it.
    DataHome::reset();
    DataHome::readAutoExportConf();
    EXPECT_EQ(DataHome::autoExportConf.endSec, 10000);
}

TEST_F(AutoExportTest, OneChainAtATime)
{
    // Off and on again while the call is being fetched: the fetch carries on, no second search.
    switchOn();
    reply(host(), "AUTOCALLLISTGET", queue({"5"}));
    m_chain->onIsAutoChanged(false);
    switchOn();
    // Resuming the screen is a further chance to start a second search, and it too must find the
    // chain already running.
    m_chain->onResumed();
    EXPECT_EQ(host().server.count("AUTOCALLLISTGET"), 1);
    reply(host(), "AUTOCALLGET", callReply(call(5)));
    EXPECT_EQ(host().server.count("EXPLOGREGBEG"), 1);

    // Off while the start log is out: its reply still starts the worker and the answer is
    // logged, then the chain stops.
    m_chain->onIsAutoChanged(false);
    // The start log was sent before the switch went off, so handOver can still answer it and finds
    // a worker to answer.
    handOver(Reported().answer());
    EXPECT_EQ(host().server.count("EXPLOGREGEND"), 1);
    host().virtualTimers.advance(60000);
    EXPECT_EQ(m_workers.size(), 1u);
    EXPECT_EQ(m_chain->phase(), AutoExportController::Phase::idle);
}

TEST_F(AutoExportTest, LeavingStopsTheChainAndWaitsForTheRunningWorker)
{
    // Leaving while waiting for the next search: nothing is left.
    switchOn();
    reply(host(), "AUTOCALLLISTGET", queue({}));
    // True means that nothing is running and the screen may go at once. With a worker under way
    // onDispose returns false, and the finished signal comes once its answer is in.
    EXPECT_TRUE(m_chain->onDispose());
    host().virtualTimers.advance(60000);
    EXPECT_EQ(host().server.count("AUTOCALLLISTGET"), 1);

    // Leaving while a worker runs: its answer still closes the log, and nothing follows.
    SetUp();
    upToLogi(5);
    reply(host(), "EXPLOGREGBEG", ok("null", 901));
    ASSERT_EQ(m_workers.size(), 1u);
    bool finished = false;
    QObject::connect(m_chain.get(), &AutoExportController::finished, [&] { finished = true; });
    EXPECT_FALSE(m_chain->onDispose());
    m_workers[0].answer(QString::fromStdU16String(Reported().answer()));
    EXPECT_TRUE(finished);
    EXPECT_EQ(lastEnd()["idexportlog"], 901);
    host().virtualTimers.advance(60000);
    EXPECT_EQ(host().server.count("EXPLOGREGBEG"), 1);
    EXPECT_EQ(host().progressHeld, 0);

    // Another screen became current: the next step stops at its guard.
    SetUp();
    upToLogi(5);
    // Here onDispose is not called. The chain compares the current scene before its next step, so
    // the running program is still finished but the next one never starts.
    DataHome::selectSceneId = SceneId::callList;
    handOver(Reported().answer());
    host().virtualTimers.advance(60000);
    EXPECT_EQ(host().server.count("EXPLOGREGBEG"), 1);
    EXPECT_EQ(m_chain->phase(), AutoExportController::Phase::idle);
}

// A worker past the time-out frees the window at once and says the outcome is unknown; its
// late answer still closes the log and the chain goes on from there.
TEST_F(AutoExportTest, AnOverdueWorkerFreesTheWindowAndItsLateAnswerRunsTheNormalRoad)
{
    upToLogi(5);
    reply(host(), "EXPLOGREGBEG", ok("null", 901));
    ASSERT_EQ(m_workers.size(), 1u);
    // The start of a worker takes one progress hold. The time-out releases it, so the late answer
    // must not release it again, or the count would drop below zero.
    EXPECT_EQ(host().progressHeld, 1);
    ASSERT_TRUE(bool(m_workers[0].overdue));
    m_workers[0].overdue();
    EXPECT_EQ(host().progressHeld, 0);
    EXPECT_EQ(m_chain->logMessage(), CallHandover::kExportOverdueText);
    EXPECT_EQ(host().server.count("EXPLOGREGEND"), 0);
    host().virtualTimers.advance(60000);
    // Even a minute later the chain is still in the same hand-over: being overdue is no answer, so
    // no log is closed and no next program is scheduled.
    EXPECT_EQ(m_chain->phase(), AutoExportController::Phase::handingOver);
    EXPECT_EQ(m_workers.size(), 1u) << "nothing else starts while the library is still busy";

    m_workers[0].answer(QString::fromStdU16String(Reported().answer()));
    EXPECT_EQ(host().progressHeld, 0);
    EXPECT_EQ(lastEnd()["idexportlog"], 901);
    EXPECT_EQ(lastEnd()["result"], 0);
    EXPECT_EQ(host().notices.last(), QStringLiteral("내보내기를 완료하였습니다"));
    host().virtualTimers.advance(10);
    EXPECT_EQ(m_chain->exportProgramType(), 3);
}

TEST_F(AutoExportTest, AWorkerThatCannotStartClosesItsLog)
{
    // Set after the fixture's fresh(), which puts the flag back to false.
    m_refuseWorkers = true;
    upToLogi(5);
    // handOver cannot be used here because it expects a stored worker. The start log is answered
    // directly, and the refused start closes log 901 with -1 before the chain moves on.
    reply(host(), "EXPLOGREGBEG", ok("null", 901));
    const json::JsonOut end = lastEnd();
    EXPECT_EQ(end["idexportlog"], 901);
    EXPECT_EQ(end["result"], -1);
    EXPECT_EQ(host().progressHeld, 0);
    host().virtualTimers.advance(10);
    EXPECT_EQ(m_chain->exportProgramType(), 3);
}

} // namespace
} // namespace tavlin::test
