/*
 * Drives the call list controller through a virtual host whose clock moves only with advance() and
 * whose requests wait until answer() supplies a reply. The tests follow one cycle: a search goes
 * out, its reply replaces or keeps the rows, and with auto refresh on the reply arms a five second
 * wait for the next search. Around that cycle they check failed and refused replies, pause, resume
 * and dispose, row selection, and the guards that stop a search. Open requests, timers, notices
 * and alerts are all read from the host, so a test can prove that nothing was sent. The clock test
 * at the end builds its own host and controller for each combination.
 */
#include <gtest/gtest.h>

#include "board_test_rows.h"
#include "core/board/dr_call_list_controller.h"
#include "core/editor/call_view_lookup.h"
#include "virtual_board.h"

#include <map>

namespace tavlin {
namespace {

using board_test::reply;
using board_test::row;
using board_test::CallListQuery;
using board_test::VirtualBoard;

class DrCallListLoop : public ::testing::Test
{
protected:
    // Counts the two signals that ask for other data to be loaded; the controller only announces
    // them, and the tests check when.
    DrCallListLoop()
    {
        QObject::connect(&board, &DrCallListController::cardPaymentsDue, [this] { ++cardPaymentLoads; });
        QObject::connect(&board, &DrCallListController::driversDue, [this] { ++driverLoads; });
    }

    QByteArray twoRows() const { return reply(json::JsonOut::array({row(501, 1), row(502, 2)})); }

    // Leaves the board in the middle of the loop: two list requests sent and answered, and the
    // next due in five seconds. Tests that use it therefore start counting CALLLISTGET at 2. No
    // virtual time passes here, so the delayed loads of the start are still to come.
    void startWithAuto()
    {
        board.onInitState(QStringLiteral("11,12"), 9);
        services.answer(twoRows());
        board.onAutoSearchToggled(true);
        ASSERT_EQ(services.open(), 1u);
        services.answer(twoRows());
    }

    // Has to be declared before board, which is built on services.host; members are made in this
    // order and destroyed in reverse, so the host outlives the controller.
    VirtualBoard services;
    DrCallListController board{services.host, VirtualBoard::decoder()};
    QStringList &notices = services.host.notices;
    QStringList &alerts = services.host.alerts;
    int cardPaymentLoads = 0;
    int driverLoads = 0;
};

TEST_F(DrCallListLoop, StartSendsOneSearchAndTheDelayedLoads)
{
    board.onInitState(QStringLiteral("11,12"), 9);
    ASSERT_EQ(services.requests.size(), 1u);
    // The virtual clock stands at 2026-12-14 09:30, past the seven o'clock change of day, so the
    // range is that day to the next. The states are those of the buttons switched on at the start.
    const CallListQuery want{QStringLiteral("11,12"), QStringLiteral("2026-12-14"),
                             QStringLiteral("2026-12-15"), QStringLiteral("1,2,3,7,8,9")};
    EXPECT_EQ(services.requests[0].query, want);
    services.advance(100);
    EXPECT_EQ(driverLoads, 1);
    EXPECT_EQ(cardPaymentLoads, 0);
    // 100 + 1900 ms reaches the two second mark, when the card payments are first due; the drivers
    // were due at 100 ms.
    services.advance(1900);
    EXPECT_EQ(cardPaymentLoads, 1);
    services.advance(60000);
    EXPECT_EQ(cardPaymentLoads, 2) << "the minute timer reloads the card payments";
    // Manual refresh: the reply schedules nothing.
    services.answer(twoRows());
    EXPECT_EQ(board.filteredCallItems().size(), 2u);
    services.advance(30000);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 1u);
}

TEST_F(DrCallListLoop, AutoRefreshEveryFiveSecondsWithTheCountdown)
{
    startWithAuto();
    EXPECT_EQ(board.autoRefreshText(), QStringLiteral("자동갱신 5"));
    QStringList labels;
    // Connected after the start, so it collects only the labels of one full countdown. The 5 is
    // already on show, and the last step shows a dot instead of 0.
    QObject::connect(&board, &DrCallListController::refreshStateChanged,
                     [&] { labels << board.autoRefreshText(); });
    // Stops one millisecond short, then steps over the edge, to pin the interval at exactly five
    // seconds.
    services.advance(4999);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 2u);
    services.advance(1);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 3u);
    EXPECT_EQ(labels.join('|'), QStringLiteral("자동갱신 4|자동갱신 3|자동갱신 2|자동갱신 1|자동갱신 ."));
    // Nothing more while the request is out: one in flight.
    services.advance(20000);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 3u);
    services.answer(twoRows());
    services.advance(5000);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 4u);
    EXPECT_LE(services.timers.size(), 2u) << "the minute timer plus at most one countdown";
}

TEST_F(DrCallListLoop, AutoTurnedOnDuringARequestSendsNoSecondOne)
{
    board.onInitState(QStringLiteral("11"), 9);
    // The first search is still open, so switching auto on only sets the mode; the reply to that
    // search then starts the countdown.
    board.onAutoSearchToggled(true);
    EXPECT_EQ(services.requests.size(), 1u);
    board.onSearchSelect(); // the search button too
    EXPECT_EQ(services.requests.size(), 1u);
    services.answer(twoRows());
    EXPECT_EQ(board.countdown(), 5);
    EXPECT_TRUE(services.isBoardTimerActive(BoardTimer::reserve));
    // Off again: both refresh timers go, the minute timer stays.
    board.onAutoSearchToggled(false);
    EXPECT_FALSE(services.isBoardTimerActive(BoardTimer::reserve));
    EXPECT_FALSE(services.isBoardTimerActive(BoardTimer::countdown));
    EXPECT_TRUE(services.isBoardTimerActive(BoardTimer::minute));
    EXPECT_EQ(board.autoRefreshText(), QStringLiteral("수동갱신"));
    // Four intervals pass with auto off. A reserve timer left behind would show up as a second
    // request.
    services.advance(20000);
    EXPECT_EQ(services.requests.size(), 1u);
}

TEST_F(DrCallListLoop, RepliesOkEmptyNegativeAndUnreadable)
{
    startWithAuto();
    ASSERT_EQ(board.callItems().size(), 2u);
    struct Case
    {
        const char *what;
        std::optional<QByteArray> bytes;
        const char *notice;
        const char *alert;
    };
    json::JsonOut bad = row(503, 1);
    bad.erase("iddriver");
    // The first three never give readable JSON and are reported as a connection problem; the other
    // three are JSON whose list cannot be read. Both kinds show a notice and no alert, since the
    // loop tries again by itself.
    const Case failures[] = {
        {"no reply", std::nullopt, "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", nullptr},
        {"empty reply", QByteArray(), "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", nullptr},
        {"not JSON", QByteArray("<html>"), "통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요", nullptr},
        {"one bad row", reply(json::JsonOut::array({row(501, 4), bad})), "호출 목록을 읽을 수 없습니다. 잠시 후 다시 해 주세요", nullptr},
        {"bad caller", reply(json::JsonOut::array({row(501, 4)}), json::JsonOut::array({{{"idbranch", 11}}})),
         "호출 목록을 읽을 수 없습니다. 잠시 후 다시 해 주세요", nullptr},
        {"no list", QByteArray(R"({"result":0,"message":"","data":{"call":[]}})"),
         "호출 목록을 읽을 수 없습니다. 잠시 후 다시 해 주세요", nullptr},
    };
    for (const Case &c : failures) {
        // Notices and alerts pile up in the host, so they are emptied for each case to compare
        // exact lists.
        notices.clear();
        alerts.clear();
        // Each failure must arm the next try, or this wait would bring no request for the
        // following case.
        services.advance(5000);
        ASSERT_EQ(services.open(), 1u) << c.what << ": the loop keeps trying after a failure";
        services.answer(c.bytes);
        EXPECT_FALSE(board.isRequesting());
        EXPECT_EQ(notices, c.notice ? QStringList{QString::fromUtf8(c.notice)} : QStringList()) << c.what;
        EXPECT_EQ(alerts, c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList()) << c.what;
        ASSERT_EQ(board.callItems().size(), 2u) << c.what << ": the list stays";
        // Two of the bad replies carry a good row 501 with state 4. Finding state 1 still there
        // shows that a reply is taken whole or not at all.
        EXPECT_EQ(board.callItems()[0]->state, 1) << c.what;
        EXPECT_TRUE(board.isStale());
        EXPECT_EQ(board.autoRefreshText(), QStringLiteral("갱신실패 5"));
    }
    services.advance(5000);
    // Coordinates come in units of 1/360000 degree: 13500000 / 360000 = 37.5 and 45720000 / 360000
    // = 127. The branch and the longitude are given as text to show that callers accept numbers in
    // that form too.
    json::JsonOut caller = {{"idbranch", "11"}, {"idcustomer", 5}, {"name", "김"}, {"telno", "01011112222"},
                            {"latitude", 13500000}, {"longitude", "45720000"}, {"address", "서울"},
                            {"keyword", ""}, {"si", "서울"}, {"gu", "강남구"}, {"dong", "역삼동"},
                            {"regdate", "2026-12-14 09:29:00"}};
    services.answer(reply(json::JsonOut::array({row(501, 4)}), json::JsonOut::array({caller})));
    EXPECT_FALSE(board.isStale());
    // The good reply replaces the list instead of merging into it: row 502 is not in the reply and
    // is gone.
    ASSERT_EQ(board.callItems().size(), 1u);
    EXPECT_EQ(board.callItems()[0]->state, 4);
    ASSERT_EQ(board.callCustomers().size(), 1u);
    EXPECT_EQ(board.callCustomers()[0].idbranch, 11);
    EXPECT_DOUBLE_EQ(board.callCustomers()[0].latitude, 37.5);
    EXPECT_DOUBLE_EQ(board.callCustomers()[0].longitude, 127.0);
    // An empty list is a good answer.
    services.advance(5000);
    services.answer(reply(json::JsonOut::array()));
    // Unlike a failed reply, which leaves the old rows in place, an empty list clears both the
    // calls and the callers.
    EXPECT_TRUE(board.callItems().empty());
    EXPECT_TRUE(board.callCustomers().empty());
    EXPECT_TRUE(services.isBoardTimerActive(BoardTimer::reserve));
}

TEST_F(DrCallListLoop, AnUnchangedReplyKeepsTheRowsAndTheLoopGoesOn)
{
    startWithAuto();
    const DrCallItemPtr first = board.callItems().at(0);
    int redraws = 0;
    // Connected after the start, so the signals from filling the list the first time are not
    // counted.
    QObject::connect(&board, &DrCallListController::rowsChanged, [&] { ++redraws; });
    services.advance(5000);
    services.answer(twoRows());
    EXPECT_EQ(board.callItems().at(0), first) << "the same rows, not read again";
    // Without a rowsChanged signal the view has nothing to redraw, yet the wait and its countdown
    // must still start again.
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(services.isBoardTimerActive(BoardTimer::reserve));
    EXPECT_EQ(board.autoRefreshText(), QStringLiteral("자동갱신 5"));
    // A change is read whole.
    services.advance(5000);
    services.answer(reply(json::JsonOut::array({row(501, 4), row(502, 2)})));
    EXPECT_EQ(board.callItems().at(0)->state, 4);
    EXPECT_EQ(redraws, 1);
}

// A whole board's parse is megabytes: kept for the next read only while the loop will read
// again in 5 s, and every list is read right whether the buffers were kept or given back.
TEST_F(DrCallListLoop, TheParseBuffersStayOnlyWhileTheLoopRuns)
{
    board.onInitState(QStringLiteral("11,12"), 9);
    services.answer(twoRows());
    EXPECT_FALSE(board.keepsListParse()) << "a search without the loop";
    board.onAutoSearchToggled(true);
    services.answer(reply(json::JsonOut::array({row(501, 4), row(502, 2)})));
    EXPECT_TRUE(board.keepsListParse());
    services.advance(5000);
    // Another row in first place and the known row moved down: values left in the kept buffers
    // from the last parse would show here.
    services.answer(reply(json::JsonOut::array({row(503, 3), row(501, 4)})));
    ASSERT_EQ(board.callItems().size(), 2u);
    EXPECT_EQ(board.callItems().at(0)->iddrcall, 503);
    EXPECT_EQ(board.callItems().at(0)->state, 3);
    EXPECT_TRUE(board.keepsListParse());

    board.onPaused();
    EXPECT_FALSE(board.keepsListParse());
    // Resuming with auto on searches at once, and its reply runs the loop again, so the buffers
    // are kept once more.
    board.onResumed();
    services.answer(twoRows());
    EXPECT_TRUE(board.keepsListParse());
    board.onAutoSearchToggled(false);
    EXPECT_FALSE(board.keepsListParse());

    // A search after the buffers went reads its list right.
    board.onSearchSelect();
    services.answer(reply(json::JsonOut::array({row(502, 2)})));
    ASSERT_EQ(board.callItems().size(), 1u);
    EXPECT_EQ(board.callItems().at(0)->iddrcall, 502);
    EXPECT_FALSE(board.keepsListParse());
}

TEST_F(DrCallListLoop, ARefusedReplyEndsTheLoopWithOneAlert)
{
    startWithAuto();
    services.advance(5000);
    ASSERT_EQ(services.open(), 1u);
    // The last argument is the reply's result code. A reply that reads well but carries a negative
    // code is a refusal, not a failure: one alert, no stale mark, the rows stay and no next try is
    // armed.
    services.answer(reply(json::JsonOut::array(), json::JsonOut::array(), -1));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("권한이 없습니다.")});
    EXPECT_FALSE(board.isStale());
    // The dot means that no countdown is running; the label keeps its auto wording because the
    // mode itself is still on.
    EXPECT_EQ(board.autoRefreshText(), QStringLiteral("자동갱신 ."));
    EXPECT_EQ(board.callItems().size(), 2u);
    services.advance(60000);
    EXPECT_EQ(services.open(), 0u) << "nothing more is asked after a refusal";
    EXPECT_EQ(alerts.size(), 1);
    // Resuming, or auto refresh off and on, starts the loop again.
    board.onAutoSearchToggled(false);
    board.onAutoSearchToggled(true);
    EXPECT_EQ(services.open(), 1u);
}

TEST_F(DrCallListLoop, GuardsSendNothing)
{
    // Without a branch the search is dropped with a notice, and the board must not be left marked
    // as requesting.
    board.onInitState(QString(), 9);
    EXPECT_TRUE(services.requests.empty());
    EXPECT_EQ(notices, QStringList{QStringLiteral("해당 지사가 없어서 조회를 취소합니다")});
    EXPECT_FALSE(board.isRequesting());

    DrCallListController other{services.host, VirtualBoard::decoder()};
    notices.clear();
    // Both controllers share one host, so this is the same list under another name; it was emptied
    // just above so that only notices caused by the second controller count.
    const QStringList &otherNotices = notices;
    // The recorded screen is a static value shared by all controllers. A search while another
    // screen is recorded is dropped silently: the notice list checked further down holds only the
    // one about states.
    DataHome::selectSceneId = SceneId::manCustomer;
    other.onInitState(QStringLiteral("11"), 9);
    EXPECT_TRUE(services.requests.empty()) << "another screen is recorded";
    DataHome::selectSceneId = SceneId::callList;
    // 전체 is off at the start because some buttons are off, so the first press switches all on and
    // only the second switches all off.
    other.onStateButtonSelected(0); // all on
    other.onStateButtonSelected(0); // all off
    other.onSearchSelect();
    EXPECT_TRUE(services.requests.empty());
    EXPECT_EQ(otherNotices, QStringList{QStringLiteral("선택한 상태가 없어서 조회를 취소합니다")});
    // One button can stand for several states: 취소 alone sends 0 and 6.
    other.onStateButtonSelected(9); // 취소
    // The week gives 2026-12-07 to 2026-12-14. The end date typed afterwards replaces only the
    // end, with the spaces around it removed.
    other.onPeriodSelected(PeriodItem::last1week);
    other.setDateEndText(QStringLiteral(" 2026-12-20 "));
    other.onSearchSelect();
    ASSERT_EQ(services.requests.size(), 1u);
    EXPECT_EQ(services.requests[0].query.state, QStringLiteral("0,6"));
    EXPECT_EQ(services.requests[0].query.dateBegin, QStringLiteral("2026-12-07"));
    EXPECT_EQ(services.requests[0].query.dateEnd, QStringLiteral("2026-12-20"));
}

TEST_F(DrCallListLoop, PauseWithAReplyInFlightStartsNoTimers)
{
    startWithAuto();
    services.advance(5000);
    ASSERT_EQ(services.open(), 1u);
    // Pausing cancels timers but cannot call back a request already sent, so its reply still
    // arrives and must not arm the loop again.
    board.onPaused();
    EXPECT_TRUE(services.timers.empty()) << "all three timers cancelled";
    services.answer(twoRows());
    EXPECT_TRUE(services.timers.empty()) << "a reply while paused restarts nothing";
    services.advance(60000);
    // Two searches from the start and one from the loop; a whole minute of pause adds none.
    EXPECT_EQ(services.countOf("CALLLISTGET"), 3u);
    ASSERT_EQ(cardPaymentLoads, 1) << "only the one 2 s after start";
    cardPaymentLoads = 0;
    // Resume: searches at once, the card payments 2 s later under a new minute timer.
    board.onResumed();
    EXPECT_EQ(services.countOf("CALLLISTGET"), 4u);
    EXPECT_TRUE(services.isBoardTimerActive(BoardTimer::minute));
    services.advance(2000);
    EXPECT_EQ(cardPaymentLoads, 1);
    // Resumed again (a focus flip) while the request is out: nothing new.
    board.onResumed();
    EXPECT_EQ(services.countOf("CALLLISTGET"), 4u);
    // If the second resume had started its own delayed load, it would be due within these two
    // seconds and the count would reach 2.
    services.advance(2000);
    EXPECT_EQ(cardPaymentLoads, 1);
    services.answer(twoRows());
    EXPECT_TRUE(services.isBoardTimerActive(BoardTimer::reserve));
}

TEST_F(DrCallListLoop, ResumeWithAndWithoutTimers)
{
    startWithAuto();
    // Resumed while the reserve timer runs: no search, no second minute timer.
    board.onResumed();
    EXPECT_EQ(services.countOf("CALLLISTGET"), 2u);
    services.advance(2000);
    EXPECT_EQ(cardPaymentLoads, 1) << "only the start's load";
    // Manual: resume sends nothing.
    board.onAutoSearchToggled(false);
    board.onPaused();
    board.onResumed();
    EXPECT_EQ(services.countOf("CALLLISTGET"), 2u);
}

TEST_F(DrCallListLoop, PushedPagePoppedComesBackToLife)
{
    startWithAuto();
    // A page pushed over the board records its own screen and pauses the board.
    DataHome::selectSceneId = SceneId::manCustomer;
    board.onPaused();
    services.advance(30000);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 2u);
    // Popping records the board again, then resumes it.
    DataHome::selectSceneId = SceneId::callList;
    board.onResumed();
    EXPECT_EQ(services.countOf("CALLLISTGET"), 3u);
    services.answer(twoRows());
    services.advance(5000);
    EXPECT_EQ(services.countOf("CALLLISTGET"), 4u);
    // Disposed: a late reply changes nothing, no timer runs.
    board.onDispose();
    services.answer(reply(json::JsonOut::array()));
    EXPECT_EQ(board.callItems().size(), 2u);
    EXPECT_TRUE(services.timers.empty());
}

TEST_F(DrCallListLoop, SelectionLoadsTheCallAndSurvivesTheRefresh)
{
    startWithAuto();
    // Collects the id of each call announced, which checks both that the signal comes and that it
    // comes once.
    std::vector<int> changed;
    QObject::connect(&board, &DrCallListController::selectCallChanged,
                     [&](std::shared_ptr<const DrCall> c) { changed.push_back(c->iddrcall); });
    board._onDrCallItemSelected(502);
    ASSERT_EQ(services.open(), 1u);
    EXPECT_EQ(services.requests.back().iddrcall, 502);
    // State, driver and fee are chosen to differ from what the list row has, so the checks below
    // show that the loaded call overwrites the row's own values.
    DrCall loadedCall;
    loadedCall.idbranch = 11;
    loadedCall.iddrcall = 502;
    loadedCall.state = 3;
    loadedCall.cid = "01012341502";
    loadedCall.regDate = "2026-12-14 09:00:00";
    loadedCall.updateDate = "2026-12-14 09:31:00";
    loadedCall.driver = Driver{};
    loadedCall.driver->iddriver = 4;
    loadedCall.payment = Payment{};
    loadedCall.payment->fee = 25000;
    loadedCall.payment->card = 25000;
    loadedCall.payment->paidCard = 5000;
    loadedCall.payment->payType = 2;
    loadedCall.start = Address::empty(AddressType::start);
    loadedCall.dest = Address::empty(AddressType::destination);
    json::JsonOut call = {{"result", 0}, {"message", ""}};
    call["data"] = loadedCall.toJson().value();
    services.answer(QByteArray::fromStdString(json::dump(call)));
    DrCallItemPtr selected = board.selectedItem();
    ASSERT_TRUE(selected);
    ASSERT_TRUE(selected->drCall) << "the call is loaded";
    EXPECT_EQ(selected->state, 3);
    EXPECT_EQ(selected->fee, 25000);
    // Derived, not sent: card 25000 less paidCard 5000 leaves 20000 unpaid.
    EXPECT_EQ(selected->unpaidCard, 20000);
    EXPECT_EQ(selected->iddriver, 4);
    EXPECT_EQ(selected->updatedate(), "2026-12-14 09:31:00");
    EXPECT_EQ(changed, std::vector<int>{502});
    // Kept as a pointer, so the check after the refresh demands the very same call object and not
    // an equal one.
    const auto loaded = selected->drCall;
    // The 5 s refresh keeps the selected row's call, without a new DRCALLGET.
    services.advance(5000);
    services.answer(twoRows());
    EXPECT_EQ(board.selectedItem()->drCall, loaded);
    EXPECT_EQ(services.countOf("DRCALLGET"), 1u);
    // Another row selected, then 502 again after a refresh: loaded anew.
    board._onDrCallItemSelected(501);
    EXPECT_EQ(services.countOf("DRCALLGET"), 2u);
    // The load of 501 fails. The row stays selected but has no call, and the list loop goes on as
    // before.
    services.answer(std::nullopt);
    EXPECT_FALSE(board.selectedItem()->drCall);
    services.advance(5000);
    services.answer(twoRows());
    board._onDrCallItemSelected(502);
    EXPECT_EQ(services.countOf("DRCALLGET"), 3u);
    // The same row tapped again clears the selection.
    board._onDrCallItemSelected(502);
    EXPECT_EQ(board.selectedId(), 0);
}

// 경과 counts on the server's clock as the board's list tells it: one row stamped ahead (an
// office clock that ran fast and was put right, or 2099) among right rows never moves it,
// whether the Date is right (with this PC right or days off) or absent. Minutes ahead, with
// no Date, nothing can tell from a newer write.
TEST(DrCallListClock, OneRowStampedAheadDoesNotMoveTheDesksClock)
{
    const struct
    {
        const char *name;
        const char *ahead; // the odd row's updatedate; the server's now is 2026-12-14 09:30
    } rows[] = {
        {"minutes ahead", "2026-12-14 09:40:00"},
        {"two days ahead", "2026-12-16 09:00:00"},
        {"in 2099", "2099-12-14 09:00:00"},
    };
    const struct
    {
        const char *name;
        // How far the server is ahead of this PC, in milliseconds. An empty value means no Date
        // was received, which is not the same as 0, a known difference of nothing.
        std::optional<qint64> serverAheadMs; // nothing: no Date
        qint64 pcAheadDays;
    } clocks[] = {
        {"the Date right, this PC right", 0, 0},
        {"the Date right, this PC 3 days ahead", -3 * 86400000LL, 3},
        {"no Date", std::nullopt, 0},
    };
    for (const auto &r : rows) {
        for (const auto &c : clocks) {
            SCOPED_TRACE(::testing::Message() << r.name << ", " << c.name);
            VirtualBoard services;
            services.host.clock = services.host.clock.addDays(c.pcAheadDays);
            services.host.serverAheadMs = c.serverAheadMs;
            DrCallListController board{services.host, VirtualBoard::decoder()};
            board.onInitState(QStringLiteral("11"), 9);
            // The odd row has an ordinary registration time and only its last write lies ahead, as
            // a fast office clock would stamp it.
            json::JsonOut odd = row(503, 1);
            odd["regdate"] = "2026-12-14 09:10:00";
            odd["updatedate"] = r.ahead;
            // The newest believable write, 09:16. Without a Date the clock has to settle on this
            // row when the odd one is days or years ahead.
            json::JsonOut late = row(502, 1);
            late["regdate"] = "2026-12-14 09:15:00";
            late["updatedate"] = "2026-12-14 09:16:00";
            services.answer(reply(json::JsonOut::array({row(501, 1), late, odd})));
            ASSERT_EQ(board.filteredCallItems().size(), 3u);
            // Row 501, registered at 09:00: 30분 by a trusted Date; without one, by the newest
            // right write (09:16) counted on.
            const DrCallItem &first = *board.filteredCallItems().front();
            ASSERT_EQ(first.iddrcall, 501);
            const QString elapsed = first.getElepsedTime(call_editor::writtenClockNow(services.host));
            // Asks whether a Date is known, not whether the difference is nonzero, so the first
            // clock with its 0 belongs here. Row 501 was registered at 09:00: 09:30 gives 30
            // minutes, 09:40 gives 40 when the odd stamp is believed, and 09:16 gives 16.
            if (c.serverAheadMs)
                EXPECT_EQ(elapsed, QStringLiteral("30분"));
            else if (std::string_view(r.name) == "minutes ahead")
                EXPECT_EQ(elapsed, QStringLiteral("40분"));
            else
                EXPECT_EQ(elapsed, QStringLiteral("16분"));
        }
    }
}

} // namespace
} // namespace tavlin
