/*
 * Checks hosts for parts of a screen, the reading of server replies and the check of staff rights,
 * all against a recording host instead of widgets. That host keeps notices, alerts, choices and
 * sent requests in lists and runs timers on virtual time, so a test decides when each answer or
 * tick arrives. A child host passes its work to the recording host and drops its own callbacks
 * once it has ended. The overlay is a shared count of holds, and the tests follow it to zero to
 * show that each hold is released exactly once.
 */
#include "core/home/data_home.h"
#include "core/screen_base/reply_road.h"
#include "records/people/staff.h"
#include "core/screen_base/screen_host.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::RecordingHost;

// A part's commands act for the signed-in member, as every screen's do.
struct SignedInMember
{
    // The signed-in member is global, so it is set for the life of this object and cleared by the
    // destructor; a later test then starts with nobody signed in.
    SignedInMember()
    {
        auto me = std::make_shared<Staff>();
        me->idstaff = 3;
        me->manStaff = me->manStat = me->manCall = me->manConf = true;
        DataHome::signedInStaff = me;
    }
    ~SignedInMember() { DataHome::signedInStaff.reset(); }
};

// A part of a screen (a tab, a dialog) ends while its request, its timer, its question and
// its choice are still open: none of them may act, and the overlay its request took must go.
TEST(ChildHost, AnswersForAnEndedPartDoNothingAndReleaseTheOverlay)
{
    SignedInMember member;
    RecordingHost host;
    auto *owner = new QObject;
    // The owner deletes this host, so the pointer dangles after the delete below and is not used
    // from there on.
    auto *child = new ChildHost(host, owner);
    int acted = 0;
    child->commands().getStaffList(3, [&](ReplyBytes) { ++acted; });
    child->timers().start(QStringLiteral("guard"), 100, [&] { ++acted; });
    child->timers().startRepeating(QStringLiteral("step"), 10, [&] { ++acted; });
    child->askYesNo(QStringLiteral("정말로 삭제하시겠습니까?"), [&] { ++acted; }, [&] { ++acted; });
    child->alert(QStringLiteral("알림"), [&] { ++acted; });
    child->askChoice(RowChoice{}, [&](int) { ++acted; }, [&] { ++acted; }, [&] { ++acted; });
    child->holdProgress();
    // Sending the staff request took one hold by itself, and holdProgress added the second.
    EXPECT_EQ(host.progressHeld, 2) << "the request's hold and the part's own";

    delete owner; // the part's widget goes, and its host with it
    EXPECT_EQ(host.progressHeld, 1) << "the part's own hold ends with it";
    EXPECT_EQ(host.virtualTimers.pending(), 0);
    // 1000 ms is past the guard's 100 ms and would hold a hundred steps, so a timer that survived
    // would show up in acted.
    host.virtualTimers.advance(1000);
    host.answerYes();
    host.closeAlert();
    ASSERT_EQ(host.choices.size(), 1u) << "the choice went to the screen";
    // The recording host still has the three callbacks of the choice; each is called here and has
    // to find its part gone.
    host.choices[0].picked(0);
    host.choices[0].none();
    host.choices[0].later();
    // The request outlives the part that sent it: its answer runs no callback but takes the last
    // hold, from 1 to 0.
    host.server.answer("STAFFLIST", R"({"result":0,"data":[]})");
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(host.progressHeld, 0) << "the answer still released the request's overlay";
    EXPECT_FALSE(host.progressUnderflow);
}

// A receiver that outlives the part (the payment state) hears its answers after the part
// has ended; the part's own callbacks do not.
TEST(ChildHost, ACallbackNamingALongLivedReceiverOutlivesThePart)
{
    SignedInMember member;
    RecordingHost host;
    QObject paymentState;
    auto child = std::make_unique<ChildHost>(host, nullptr);
    QStringList heard;
    // Naming a receiver ties this answer to paymentState; the next request names none, so its
    // answer is tied to the child host.
    child->commands().getPaymentResult(7, {&paymentState, [&](ReplyBytes) { heard << "state"; }});
    child->commands().getPaymentResult(8, [&](ReplyBytes) { heard << "view"; });
    // end() closes the host without destroying it, so the object can still be asked and used
    // below.
    child->end();
    EXPECT_FALSE(child->isAlive());
    for (auto &sent : host.server.sent)
        host.server.answer(sent, QByteArray(R"({"result":0})"));
    EXPECT_EQ(heard, QStringList{"state"});
    // Both answers released their hold, including the one whose callback was dropped.
    EXPECT_EQ(host.progressHeld, 0);

    // Nothing goes out from an ended part.
    child->commands().getStaffList(1, [&](ReplyBytes) { heard << "late"; });
    // The count stays at the two payment requests, so the third was never handed to the server.
    EXPECT_EQ(host.server.sent.size(), 2u);
}

// The payment state sends its gateway request through a host of its own, which lives as long
// as the state: the answer reaches it after the view that took the card has ended, while the
// view's own gateway callback does nothing. Both release the overlay.
TEST(ChildHost, AGatewayAnswerReachesTheLongLivedStateAfterTheViewEnded)
{
    RecordingHost host;
    QObject paymentState;
    // Declared after paymentState, so it is destroyed before its owner.
    ChildHost stateHost(host, &paymentState);
    auto view = std::make_unique<ChildHost>(host, nullptr);
    QStringList heard;
    stateHost.commands().requestToQvrServer(QStringLiteral("/card_auth.php"), json::JsonOut::object(),
                                            {&paymentState, [&](QvrResult r) { heard << r.content; }});
    view->commands().requestToQvrServer(QStringLiteral("/card_cancel.php"), json::JsonOut::object(),
                                        [&](QvrResult) { heard << "view"; });
    EXPECT_EQ(host.progressHeld, 2);
    view.reset();
    // Answers are matched by path, not by order: the second request is answered first. Its view is
    // gone, so it only lowers the hold count from 2 to 1.
    host.server.answerGateway(QStringLiteral("/card_cancel.php"), QvrResult{0, QStringLiteral("{}")});
    host.server.answerGateway(QStringLiteral("/card_auth.php"), QvrResult{0, QStringLiteral("approved")});
    EXPECT_EQ(heard, QStringList{"approved"});
    EXPECT_EQ(host.progressHeld, 0);
    EXPECT_FALSE(host.progressUnderflow);
}

TEST(ChildHost, TimersAreTheParentsUnderTheirOwnNamesAndRestartReplaces)
{
    RecordingHost host;
    // Both tabs use the name "save" on one parent. Each has its own set of names, so neither
    // replaces the other's timer.
    ChildHost tab1(host, nullptr), tab2(host, nullptr);
    QStringList fired;
    tab1.timers().start(QStringLiteral("save"), 100, [&] { fired << "tab1 first"; });
    tab1.timers().start(QStringLiteral("save"), 100, [&] { fired << "tab1"; });
    tab2.timers().start(QStringLiteral("save"), 50, [&] { fired << "tab2"; });
    EXPECT_TRUE(tab1.timers().isActive(QStringLiteral("save")));
    host.virtualTimers.advance(100);
    // tab2 fires at 50 ms and tab1 at 100 ms, in order of time, not of starting. "tab1 first" was
    // replaced and never fires.
    EXPECT_EQ(fired, (QStringList{"tab2", "tab1"}));
    EXPECT_FALSE(tab1.timers().isActive(QStringLiteral("save")));

    // The parent's end stops its parts' timers too.
    tab1.timers().startRepeating(QStringLiteral("step"), 10, [&] { fired << "step"; });
    host.end();
    // 100 ms would hold ten steps of 10 ms, so the unchanged size shows that the repeating timer
    // has stopped.
    host.virtualTimers.advance(100);
    EXPECT_EQ(fired.size(), 2);
}

// The reading of a reply: which replies count as none, refused or data.
TEST(ReplyRoad, ReadsEveryKindOfReplyOnce)
{
    const QString noReply = QStringLiteral("통신 상태가 원할하지 않습니다. 잠시 후 다시 해 주세요");
    struct Case
    {
        const char *name;
        ReplyBytes bytes;
        const char *expect; // "notice", "alert:<message>" or "data"
    };
    // The result alone decides. Missing or unreadable, it counts as no reply, even beside a
    // message; -1 is a refusal, also when sent as text; 0 and 3 both mean data, with or without a
    // data field.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, "notice"},
        {"empty", QByteArray(""), "notice"},
        {"not JSON", QByteArray("<html>"), "notice"},
        {"result missing", QByteArray(R"({"message":"x"})"), "notice"},
        {"result text -1", QByteArray(R"({"result":"-1","message":"권한 없음"})"), "alert:권한 없음"},
        {"result -1", QByteArray(R"({"result":-1,"message":"중복된 아이디"})"), "alert:중복된 아이디"},
        {"result abc", QByteArray(R"({"result":"abc"})"), "notice"},
        {"result 0", QByteArray(R"({"result":0})"), "data"},
        {"data null", QByteArray(R"({"result":3,"data":null})"), "data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps the recorded notices and alerts apart.
        RecordingHost host;
        QString seen;
        replyTo(host, noReply, [&](const CommandReply &) { seen = QStringLiteral("data"); })(c.bytes);
        // The expected notice is reduced to the word "notice"; other texts are kept as they are,
        // so a mismatch prints what was really shown.
        if (!host.notices.isEmpty())
            seen = host.notices == QStringList{noReply} ? QStringLiteral("notice") : host.notices.join('|');
        if (!host.alerts.isEmpty())
            seen = QStringLiteral("alert:") + host.alerts.join('|');
        EXPECT_EQ(seen, QString::fromUtf8(c.expect));
    }
}

// The spelled-out road: each outcome to its own branch, shown by the host only where the
// road leaves it to the host.
TEST(ReplyRoad, TheSpelledOutRoadGivesEachOutcomeItsOwnBranch)
{
    const ReplyBytes refusal = QByteArray(R"({"result":-1,"message":"없음"})");
    const ReplyBytes data = QByteArray(R"({"result":4})");
    const ReplyBytes none = std::nullopt;
    struct Case
    {
        const char *name;
        bool host;
        bool handlers; // onRefused and onNoReply given
        std::optional<ReplyAlerts> alerts;
        QStringList seen, notices, shownAlerts;
    };
    // %1 takes the server's message, so the refusal "없음" is shown as "거절(없음)".
    const ReplyAlerts ownWords{"onTest", QStringLiteral("통신문제"),
                               [](const QString &m) { return QStringLiteral("거절(%1)").arg(m); }};
    // The handlers differ in what they replace. onRefused takes the place of the alert for a
    // refusal, while onNoReply runs in addition to the host's notice. Given alerts, the host shows
    // an alert in their words where it would show its own text, and an empty text shows nothing.
    // Without a host only the handlers run.
    const std::vector<Case> cases = {
        {"host, handlers", true, true, {}, {"refused:없음", "data", "none"}, {kNoReplyText}, {}},
        {"host, no handlers", true, false, {}, {"data"}, {kNoReplyText}, {"없음"}},
        {"alerts in own words", true, false, ownWords, {"data"}, {}, {"거절(없음)", "통신문제"}},
        {"alerts of no text",
         true,
         false,
         ReplyAlerts{"onTest", {}, [](const QString &) { return QString(); }},
         {"data"},
         {},
         {}},
        {"alerts, handlers",
         true,
         true,
         ownWords,
         {"refused:없음", "data", "none"},
         {},
         {"통신문제"}},
        {"no host", false, true, {}, {"refused:없음", "data", "none"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        QStringList seen;
        // replyTo takes the road by move, so a new one is built for each of the three outcomes.
        const auto road = [&] {
            // Designated initializers have to follow the order in which the fields are declared.
            ReplyRoad r{.host = c.host ? &host : nullptr,
                        .noReplyText = kNoReplyText,
                        .alerts = c.alerts,
                        .onData = [&](const CommandReply &) { seen << QStringLiteral("data"); }};
            if (c.handlers) {
                r.onRefused = [&](const CommandReply &reply) {
                    seen << QStringLiteral("refused:") + reply.message();
                };
                r.onNoReply = [&] { seen << QStringLiteral("none"); };
            }
            return replyTo(std::move(r));
        };
        road()(refusal);
        road()(data);
        road()(none);
        // The entries follow the order of the calls: refusal, data, no reply.
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(host.notices, c.notices);
        EXPECT_EQ(host.alerts, c.shownAlerts);
    }

    // A part without a host ends with its receiver.
    QStringList seen;
    // With no host to end, the receiver's life alone decides. It is destroyed before either
    // answer, so neither the data branch nor the no-reply branch runs.
    auto receiver = std::make_unique<QObject>();
    ReplyCallback late = replyTo(
        ReplyRoad{.receiver = receiver.get(),
                  .onData = [&](const CommandReply &) { seen << QStringLiteral("data"); },
                  .onRefused = [&](const CommandReply &) { seen << QStringLiteral("refused"); },
                  .onNoReply = [&] { seen << QStringLiteral("none"); }});
    receiver.reset();
    late(data);
    late(none);
    EXPECT_TRUE(seen.isEmpty());
}

// Reads the data value itself as an integer: 5 gives 5, while null or an object gives a failure
// with the reason behind "count: ". The reader only reports; showing the notice is left to
// replyTo.
Expected<int> readCount(json::Element data)
{
    std::string why;
    const auto n = json::integerValue(data, &why);
    if (!n)
        return Expected<int>::failure("count: " + why);
    return int(*n);
}

TEST(ReplyRoad, ARecordTheReaderRefusesIsShownAsNoReply)
{
    RecordingHost host;
    QList<int> read;
    // Builds a new callback for each reply, all feeding the same list.
    auto callback = [&] {
        return replyTo(host, kNoReplyLaterText, &readCount, [&](int n) { read << n; });
    };
    callback()(QByteArray(R"({"result":0,"data":5})"));
    callback()(QByteArray(R"({"result":0,"data":null})"));
    callback()(QByteArray(R"({"result":0,"data":{"a":1}})"));
    EXPECT_EQ(read, QList<int>{5});
    // Null and {"a":1} came with result 0 but could not be read, so each is shown as if no reply
    // had come: two notices, one value read.
    EXPECT_EQ(host.notices, (QStringList{kNoReplyLaterText, kNoReplyLaterText}));

    // After the host has ended nothing is shown or read.
    ReplyCallback late = callback();
    host.end();
    late(QByteArray(R"({"result":0,"data":6})"));
    late(std::nullopt);
    EXPECT_EQ(read, QList<int>{5});
    EXPECT_EQ(host.notices.size(), 2);
}

TEST(ScreenHost, RequireRightAlertsForAMissingRightAndForNobodySignedIn)
{
    // An absent rights value means that nobody is signed in, which differs from StaffRights{}, a
    // member without rights. Each gets its own alert text.
    struct Case
    {
        std::optional<StaffRights> rights;
        StaffRight right;
        bool allowed;
        QString alert;
    };
    // The third flag is manCall, the only right this member has.
    const StaffRights callOnly{false, false, true, false};
    // StaffRight::none asks for no particular right: it passes for a signed-in member but still
    // fails when nobody is signed in.
    const std::vector<Case> cases = {
        {callOnly, StaffRight::manCall, true, {}},
        {callOnly, StaffRight::none, true, {}},
        {callOnly, StaffRight::manStaff, false, QStringLiteral("직원관리 권한이 없습니다")},
        {callOnly, StaffRight::manStat, false, QStringLiteral("통계열람 권한이 없습니다")},
        {callOnly, StaffRight::manConf, false, QStringLiteral("설정관리 권한이 없습니다")},
        {StaffRights{}, StaffRight::manCall, false, QStringLiteral("콜관리 권한이 없습니다")},
        {std::nullopt, StaffRight::none, false, notSignedInText()},
        {std::nullopt, StaffRight::manCall, false, notSignedInText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.right));
        RecordingHost host;
        host.signedIn = c.rights;
        EXPECT_EQ(host.requireRight(c.right), c.allowed);
        // For an allowed case the expected text is empty, so this also checks that no alert was
        // shown.
        EXPECT_EQ(host.lastAlert(), c.alert);
    }
}

} // namespace
} // namespace tavlin
