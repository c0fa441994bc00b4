/*
 * Drives the app-service settings controller through a recording host, with virtual timers and
 * server replies given by hand. SetUp signs in a staff member with two branches and starts the
 * controller, which schedules the first load. A load fills the form, edits change it, and a save
 * passes the loaded-branch check and the phone checks before a question is asked and the request
 * is sent. The tests stop this path at each stage and look at the alerts, notices, questions and
 * requests recorded so far.
 */
#include "test_branch.h"
#include <gtest/gtest.h>

#include "core/home/data_home.h"
#include "core/app_service/man_app_service_controller.h"
#include "records/people/staff.h"
#include "qt_test_helpers.h"
#include "recording_host.h"

namespace tavlin {
namespace {

using testing::RecordingHost;

// Puts the grade next to the id, where the shared helper takes it last.
BranchInfoPtr makeBranch(int id, int grade, const char *name, const char *telno)
{
    return testing::branch(id, name, telno, grade);
}

// In a load reply the result is the id of the branch it answers for, here 1. The controller
// compares it with the selected branch. The space in "3, 2,1,0" is there to be normalised.
const char *kHeadReply = R"({"result":1,"data":{"telno":"0215880000","telno_taksong":"","telno_flower":"",)"
                         R"("telno_quick":"","telno_carcare":"","call_type_seq":"3, 2,1,0","pay_type_seq":"2,1,3",)"
                         R"("show_empty_tel_item":1,"app_skin_type":1,"app_icon_type":0}})";
// The same kind of reply for branch 11, the second in the list.
const char *kGangnamReply = R"({"result":11,"data":{"telno":"0234560011","telno_taksong":"0234560011",)"
                            R"("telno_flower":"","telno_quick":"","telno_carcare":"","call_type_seq":"0,1,2,3",)"
                            R"("pay_type_seq":"1,2","show_empty_tel_item":0,"app_skin_type":0,"app_icon_type":2}})";

class ManAppServiceControllerTest : public ::testing::Test
{
protected:
    // DataHome is static, so it is cleared before and after each test. The staff id 3 and the
    // branch ids 1 and 11 set here are the ones that appear in the request bodies below. start()
    // sends nothing yet: the first load waits for the virtual timer.
    void SetUp() override
    {
        DataHome::reset();
        auto staff = std::make_shared<Staff>();
        staff->idstaff = 3;
        staff->idbranch = 1;
        staff->branch = {makeBranch(1, 3, "타블린 본사", "0215880000"),
                         makeBranch(11, 1, "강남점", "0234560011")};
        DataHome::signedInStaff = staff;
        controller.start(staff->branch);
    }
    void TearDown() override { DataHome::reset(); }

    // Returns the shared record itself, so a test sees a phone number the controller writes into
    // it and can also overwrite it.
    BranchInfoPtr branchAt(int i) const { return DataHome::signedInStaff->branch[std::size_t(i)]; }
    // The first load, answered for the head office.
    void loadHead()
    {
        host.virtualTimers.advance(ManAppServiceController::kFirstLoadDelayMs);
        host.server.answer("APPSVCCNFGET", kHeadReply);
    }
    // Sets all five phones, so nothing is left from an earlier case.
    void setPhones(const std::array<QString, 5> &byKey)
    {
        for (std::size_t i = 0; i < byKey.size(); ++i)
            controller.setPhone(kAppPhonesByKey[i], byKey[i]);
    }

    // The controller keeps working with this host, so the host is declared first and destroyed
    // last.
    RecordingHost host;
    ManAppServiceController controller{host};
};

// At 99 ms nothing has been sent and the form shows its default orders; one more millisecond sends
// the load for branch 1. The reply then replaces the defaults, and the ten-digit phone is shown
// grouped as 3-3-4.
TEST_F(ManAppServiceControllerTest, LoadsTheFirstBranch100MsAfterStartAndShowsItsRecord)
{
    EXPECT_EQ(controller.picker().items().size(), 2u) << "every grade is offered";
    host.virtualTimers.advance(99);
    EXPECT_TRUE(host.server.sent.empty());
    EXPECT_EQ(controller.form().callTypes.entries(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(controller.form().payTypes.entries(), (std::vector<int>{2, 1, 3}));
    host.virtualTimers.advance(1);
    ASSERT_EQ(host.server.count("APPSVCCNFGET"), 1);
    EXPECT_EQ(host.server.last("APPSVCCNFGET").body, R"({"data":{"idbranch":1}})");
    EXPECT_TRUE(host.server.last("APPSVCCNFGET").showProgress);

    host.server.answer("APPSVCCNFGET", kHeadReply);
    const AppServiceForm &form = controller.form();
    EXPECT_EQ(form.phone(AppPhone::telno), QStringLiteral("021-588-0000"));
    EXPECT_EQ(form.callTypes.entries(), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(form.showEmptyTelItem);
    EXPECT_EQ(form.appSkinType, 1);
    EXPECT_EQ(controller.loadedBranch(), 1);

    // Picking the branch already selected loads nothing.
    controller.picker().select(branchAt(0));
    EXPECT_EQ(host.server.count("APPSVCCNFGET"), 1);
}

// A reply can arrive after the user has moved on. Its result, 1, differs from the selected 11, so
// the form and the loaded branch stay as they were, and the only trace is a console line, with no
// notice or alert.
TEST_F(ManAppServiceControllerTest, AReplyForABranchNoLongerSelectedIsDroppedWithItsConsoleLine)
{
    loadHead();
    controller.picker().select(branchAt(1));
    ASSERT_EQ(host.server.count("APPSVCCNFGET"), 2);
    EXPECT_EQ(host.server.last("APPSVCCNFGET").body, R"({"data":{"idbranch":11}})");

    // The server answers for the head office while 강남점 is selected.
    testing::ConsoleCapture console;
    host.server.answer("APPSVCCNFGET", R"({"result":1,"data":{"telno":"0299999999","telno_taksong":"",)"
                                       R"("telno_flower":"","telno_quick":"","telno_carcare":"",)"
                                       R"("call_type_seq":"1","pay_type_seq":"1","show_empty_tel_item":0,)"
                                       R"("app_skin_type":2,"app_icon_type":2}})");
    EXPECT_TRUE(console.lines().contains(QStringLiteral("수신한 지사는 1이나, 선택한 지사는 11임.")))
        << console.all().toStdString();
    EXPECT_EQ(controller.form().phone(AppPhone::telno), QStringLiteral("021-588-0000")) << "kept";
    EXPECT_EQ(controller.loadedBranch(), 1);
    EXPECT_TRUE(host.notices.isEmpty());
    EXPECT_TRUE(host.alerts.isEmpty());
}

// What counts is a successful load for the branch selected now, not whether the form shows
// something. Each refusal is an alert whose closing starts another load, so the user can simply
// try again.
TEST_F(ManAppServiceControllerTest, SaveIsRefusedUntilALoadForTheSelectedBranchSucceeded)
{
    // Before the first load answers.
    controller.onSaveSelected();
    EXPECT_EQ(host.lastAlert(), notLoadedForSaveText());
    host.closeAlert();
    // The timer has not been advanced, so this one request comes from closing the alert.
    EXPECT_EQ(host.server.count("APPSVCCNFGET"), 1) << "closing the alert loads again";
    host.server.answer("APPSVCCNFGET", kHeadReply);

    // After a change of branch whose load failed: the head office's numbers still show.
    controller.picker().select(branchAt(1));
    // An empty reply stands for no answer at all. It gives a notice, while a refusal by the
    // server, further down, gives an alert with the server's own message.
    host.server.answer("APPSVCCNFGET", ReplyBytes());
    EXPECT_EQ(host.notices, QStringList{kNoReplyText});
    controller.onSaveSelected();
    // The second alert is the refusal to save; the failed load added none.
    EXPECT_EQ(host.alerts.size(), 2);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("APPSVCCNFCHG"), 0);

    // A refused load is no load either.
    host.closeAlert();
    host.server.answer("APPSVCCNFGET", R"({"result":-1,"message":"지점 정보를 찾을 수 없습니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("지점 정보를 찾을 수 없습니다."));
    controller.onSaveSelected();
    EXPECT_EQ(host.lastAlert(), notLoadedForSaveText());
    host.closeAlert();
    // Only now has branch 11 loaded, so the save gets as far as its question, which names the
    // selected branch.
    host.server.answer("APPSVCCNFGET", kGangnamReply);
    controller.onSaveSelected();
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("강남점의 앱서비스 설정을 변경하시겠습니까?"));
}

// Each case has its first bad phone in a different place, some with a second bad one after it, to
// show that the earliest in key order is reported. The alert comes first and the focus request
// follows when it closes.
TEST_F(ManAppServiceControllerTest, PhoneChecksStopTheSaveAtTheFirstFailureInKeyOrderAndFocusIt)
{
    loadHead();
    struct Case
    {
        std::array<QString, 5> byKey; // 대리운전 탁송 꽃배달 퀵서비스 카케어
        AppPhone failed;
    };
    const QString ok = QStringLiteral("021-588-0000");
    const Case cases[] = {
        {{"12", "1", "", "", ""}, AppPhone::telno},
        {{"", "", "", "", ""}, AppPhone::telno},
        {{ok, "1-2", "", "", ""}, AppPhone::taksong},
        {{ok, "", "12", "1", ""}, AppPhone::flower},
        {{ok, "", "", "12", ""}, AppPhone::quick},
        {{ok, "", "", "", "9"}, AppPhone::carcare},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(appPhoneLabel(c.failed).toStdString());
        setPhones(c.byKey);
        std::optional<AppPhone> focused;
        // Connected anew for each case because the lambda writes to this case's own variable, and
        // disconnected before that variable goes away.
        const auto connection = QObject::connect(&controller, &ManAppServiceController::focusRequested,
                                                 [&](AppPhone p) { focused = p; });
        controller.onSaveSelected();
        EXPECT_EQ(host.lastAlert(), appPhoneAlert(c.failed));
        EXPECT_FALSE(focused) << "the focus moves once the alert is closed";
        host.closeAlert();
        EXPECT_EQ(focused, c.failed);
        QObject::disconnect(connection);
    }
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("APPSVCCNFCHG"), 0);

    // Three digits pass for 대리운전.
    setPhones({"123", "", "", "", ""});
    controller.onSaveSelected();
    EXPECT_EQ(host.questions.size(), 1u);
}

// The loaded call order is 3,2,1,0: taking chip 3, the number 0, to gap 0 gives 0,3,2,1. The pay
// order 2,1,3 has its first chip moved to gap 3, behind the last, giving 1,3,2. The skin type is
// not touched and goes out as loaded.
TEST_F(ManAppServiceControllerTest, SavesWhatTheFormShowsAfterTheQuestion)
{
    loadHead();
    controller._updateCallType(3, 0); // 대리운전 first: 0,3,2,1
    controller._updatePayType(0, 3);  // 카드 last: 1,3,2
    controller.setShowEmptyTelItem(false);
    controller.setAppIconType(2);
    setPhones({"010-1234-5678", " 02-123-4567 ", "", "1588", ""});

    controller.onSaveSelected();
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("타블린 본사의 앱서비스 설정을 변경하시겠습니까?"));
    // Answering no sends nothing but keeps the edits, so the next save sends them all.
    host.answerNo();
    EXPECT_EQ(host.server.count("APPSVCCNFCHG"), 0);

    controller.onSaveSelected();
    host.answerYes();
    ASSERT_EQ(host.server.count("APPSVCCNFCHG"), 1);
    // Phones are sent as digits only, so " 02-123-4567 " becomes 021234567.
    EXPECT_EQ(host.server.last("APPSVCCNFCHG").body,
              R"({"data":{"idstaff":3,"idbranch":1,"conf":{"telno":"01012345678","telno_taksong":"021234567",)"
              R"("telno_flower":"","telno_quick":"1588","telno_carcare":"","call_type_seq":"0,3,2,1",)"
              R"("pay_type_seq":"1,3,2","show_empty_tel_item":0,"app_skin_type":1,"app_icon_type":2}}})");
    EXPECT_TRUE(host.server.last("APPSVCCNFCHG").showProgress);
}

// "0,0,1" repeats a number, so the order is read-only: the move is ignored and the text goes back
// as it came. "2,9" is readable even though it holds a number outside the default order. A
// showEmptyTelItem of 2 is saved as 0.
TEST_F(ManAppServiceControllerTest, AnUnreadableOrderIsSavedAsStored)
{
    host.virtualTimers.advance(100);
    host.server.answer("APPSVCCNFGET", R"({"result":1,"data":{"telno":"114","telno_taksong":"",)"
                                       R"("telno_flower":"","telno_quick":"","telno_carcare":"",)"
                                       R"("call_type_seq":"0,0,1","pay_type_seq":"2,9","show_empty_tel_item":2,)"
                                       R"("app_skin_type":5,"app_icon_type":0}})");
    EXPECT_TRUE(controller.form().callTypes.isReadOnly());
    controller._updateCallType(0, 2);
    controller.onSaveSelected();
    host.answerYes();
    EXPECT_EQ(host.server.last("APPSVCCNFCHG").body,
              R"({"data":{"idstaff":3,"idbranch":1,"conf":{"telno":"114","telno_taksong":"",)"
              R"("telno_flower":"","telno_quick":"","telno_carcare":"","call_type_seq":"0,0,1",)"
              R"("pay_type_seq":"2,9","show_empty_tel_item":0,"app_skin_type":5,"app_icon_type":0}}})");
}

// After a successful save the controller compares the form's main number with the one from the
// last load. If they differ, it writes the new digits into the branch record, which the picker's
// text then shows.
TEST_F(ManAppServiceControllerTest, ANewMainNumberRelabelsTheBranchAfterEverySuccessfulSave)
{
    loadHead();
    controller.setPhone(AppPhone::telno, QStringLiteral("02-1588-1234"));
    controller.onSaveSelected();
    host.answerYes();
    host.server.answer("APPSVCCNFCHG", R"({"result":1})");
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("저장하였습니다.")});
    EXPECT_EQ(branchAt(0)->telno, "0215881234");
    EXPECT_EQ(controller.picker().fieldText(), QStringLiteral("타블린 본사 (021-588-1234) ▼"));
    ASSERT_TRUE(controller.loadedConf());
    EXPECT_EQ(controller.loadedConf()->telno, "0215880000") << "a save does not replace it";

    // The same number again still differs from the loaded one, so the label is set again.
    branchAt(0)->telno = "stale";
    controller.onSaveSelected();
    host.answerYes();
    host.server.answer("APPSVCCNFCHG", R"({"result":1})");
    EXPECT_EQ(branchAt(0)->telno, "0215881234");

    // A refused save changes nothing.
    controller.setPhone(AppPhone::telno, QStringLiteral("0212345678"));
    controller.onSaveSelected();
    host.answerYes();
    host.server.answer("APPSVCCNFCHG", R"({"result":-1,"message":"설정 변경 권한이 없습니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("설정 변경 권한이 없습니다."));
    EXPECT_EQ(branchAt(0)->telno, "0215881234");
}

// The branch is loaded first, so the refusal can only come from the rights, where the last flag is
// off. It comes before the question, and nothing is sent.
TEST_F(ManAppServiceControllerTest, SavingNeedsTheSettingsRight)
{
    loadHead();
    host.signedIn = StaffRights{true, true, true, false};
    controller.onSaveSelected();
    EXPECT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("APPSVCCNFCHG"), 0);
}

} // namespace
} // namespace tavlin
