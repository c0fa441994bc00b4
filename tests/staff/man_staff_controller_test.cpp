/*
 * Drives the staff screen's controller against a recording host, with no window or real server. A
 * test calls a controller method, answers the question or alert by hand, feeds in a server reply
 * and then checks what was sent, shown or signalled. Time is virtual too, so the first list
 * request leaves when a test advances the clock, which startAndList does for most tests. The
 * signed-in member lives in the global DataHome, so it is reset before and after each test.
 */
#include "test_branch.h"
#include "core/staff/man_staff_controller.h"

#include "app/screen_registry.h"
#include "core/home/data_home.h"
#include "records/people/staff.h"
#include "recording_host.h"
#include "core/screen_base/lost_write.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::RecordingHost;

constexpr auto kFieldKey = "0123456789abcdef0123456789abcdef";
constexpr int kMe = 101;

// Puts the grade next to the id, so that the tree in SetUp reads as id, level, name and phone; the
// shared helper takes the grade last.
BranchInfoPtr branch(int id, int grade, const char *name, const char *telno)
{
    return testing::branch(id, name, telno, grade);
}

// Me (101, with the staff right) and two others of the head office.
constexpr auto kRows = R"({"result":0,"data":[
  {"idstaff":101,"login_id":"demo","telno":"01090000001","name":"데모관리자",
   "man_staff":1,"man_stat":1,"man_call":1,"man_conf":1,"regdate":""},
  {"idstaff":105,"login_id":"hqcall1","telno":"01090000005","name":"정다은",
   "man_staff":0,"man_stat":0,"man_call":1,"man_conf":0,"regdate":""},
  {"idstaff":106,"login_id":"hqstat1","telno":"01090000006","name":"최현수",
   "man_staff":0,"man_stat":1,"man_call":0,"man_conf":0,"regdate":""}]})";

// A valid form that still needs tidying: blanks surround the id, name and password, and the phone
// has dashes. The confirmation has no blanks, so the two passwords match only if they are trimmed
// before they are compared.
StaffForm newMember()
{
    StaffForm f;
    f.loginId = QStringLiteral(" kim01 ");
    f.name = QStringLiteral(" 김신입 ");
    f.telno = QStringLiteral("010-1234-5678");
    f.pwd = QStringLiteral(" pw-secret ");
    f.pwdConfirm = QStringLiteral("pw-secret");
    f.rights.manCall = true;
    f.rights.manStat = true;
    return f;
}

// The controller is built together with the fixture, before SetUp signs anyone in, so the branches
// can reach it no earlier than start(). The host is declared before the controller, which holds on
// to it, and so outlives it.
class ManStaffControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataHome::reset();
        AppConfig config;
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        // The name stays empty here. The test of one's own change relies on that to show that the
        // old record was left untouched.
        auto me = std::make_shared<Staff>();
        me->idstaff = kMe;
        me->idbranch = 1;
        me->manStaff = true;
        // Tests pick from this tree by position: items()[0] is the head office (id 1) and
        // items()[2] is the branch with id 11.
        me->branch = {branch(1, 3, "타블린 본사", "0215880000"), branch(2, 2, "강남지역", ""),
                      branch(11, 1, "강남점", "0234560011")};
        DataHome::signedInStaff = me;
        QObject::connect(&controller, &ManStaffController::focusRequested, &controller,
                         [this](StaffField field, bool onAdd) { focused.push_back({field, onAdd}); });
        QObject::connect(&controller, &ManStaffController::editFilled, &controller,
                         [this](const StaffForm &form) { filled.push_back(form); });
        QObject::connect(&controller, &ManStaffController::addPasswordsCleared, &controller,
                         [this] { ++passwordsCleared; });
    }
    void TearDown() override { DataHome::reset(); }

    // Brings the screen to its normal state. start() alone sends nothing, so the clock has to pass
    // the first-load delay before there is a STAFFLIST request to answer.
    void startAndList(const char *reply = kRows)
    {
        controller.start();
        host.virtualTimers.advance(ManStaffController::kFirstLoadDelayMs);
        host.server.answer("STAFFLIST", reply);
    }
    // Gives null when the id is not listed, so a test that reads a field through it needs the row
    // to be there.
    const Staff2 *member(int idstaff) { return controller.model().find(idstaff); }

    RecordingHost host;
    ManStaffController controller{host};
    // The flag is true when the field to focus is in the add panel.
    std::vector<std::pair<StaffField, bool>> focused;
    std::vector<StaffForm> filled;
    int passwordsCleared = 0;
};

TEST_F(ManStaffControllerTest, FirstLoadComes100msAfterStartForTheFirstOfEveryBranchAndEndsWithTheScreen)
{
    controller.start();
    EXPECT_EQ(controller.picker().items().size(), 3u); // grouping levels too, not only branches
    // Stops one millisecond short, so that the single step below (99 + 1) pins the delay at
    // exactly 100 ms.
    host.virtualTimers.advance(99);
    EXPECT_TRUE(host.server.sent.empty());
    host.virtualTimers.advance(1);
    EXPECT_EQ(host.server.last("STAFFLIST").body, QStringLiteral(R"({"data":{"idbranch":1}})"));
    EXPECT_TRUE(host.server.last("STAFFLIST").showProgress);

    // A second screen ends while its first load is still waiting. The whole delay then passes, and
    // the pending timer must not send a request.
    RecordingHost ended;
    ManStaffController gone(ended);
    gone.start();
    ended.end();
    ended.virtualTimers.advance(100);
    EXPECT_TRUE(ended.server.sent.empty());
}

// Replies fall into three groups. One that cannot be read keeps the old rows and shows the
// no-reply notice; a result of -1, as a number or as text, keeps them and alerts with the server's
// message; a result of 0 with missing or null data is a valid empty list and clears them.
TEST_F(ManStaffControllerTest, EveryListReplyGoesTheStandardRoad)
{
    struct Case
    {
        const char *what;
        ReplyBytes reply;
        int rowsAfter; // the list starts with the 3 rows of kRows
        QString notice;
        QString alert;
    };
    const QString noReply = kNoReplyText;
    const Case cases[] = {
        {"absent", std::nullopt, 3, noReply, {}},
        {"empty", QByteArray(""), 3, noReply, {}},
        {"not JSON", QByteArray("<html>"), 3, noReply, {}},
        {"result as text -1", QByteArray(R"({"result":"-1","message":"거절"})"), 3, {}, QStringLiteral("거절")},
        {"result -1", QByteArray(R"({"result":-1,"message":"없음"})"), 3, {}, QStringLiteral("없음")},
        {"result abc", QByteArray(R"({"result":"abc","data":[]})"), 3, noReply, {}},
        {"result 0 without data", QByteArray(R"({"result":0})"), 0, {}, {}},
        {"data null", QByteArray(R"({"result":0,"data":null})"), 0, {}, {}},
        {"a row that does not read", QByteArray(R"({"result":0,"data":[{"idstaff":"x"}]})"), 3, noReply, {}},
    };
    startAndList();
    for (const Case &c : cases) {
        // A case before this one may have emptied the list, so the three rows are loaded again.
        // Notices and alerts are cleared afterwards, so that what is compared below comes from the
        // reply under test.
        controller.onLoadStaffListSelected();
        host.server.answer("STAFFLIST", kRows);
        host.notices.clear();
        host.alerts.clear();
        controller.onLoadStaffListSelected();
        host.server.answer("STAFFLIST", c.reply);
        EXPECT_EQ(controller.model().rowCount(), c.rowsAfter) << c.what;
        EXPECT_EQ(host.notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.what;
        EXPECT_EQ(host.alerts, c.alert.isEmpty() ? QStringList() : QStringList{c.alert}) << c.what;
        // The progress display must be released on the failing replies as well, or the screen
        // would stay busy.
        EXPECT_EQ(host.progressHeld, 0) << c.what;
    }
}

TEST_F(ManStaffControllerTest, AnotherBranchReloadsAndDropsTheSelectionTheSameBranchSendsNothing)
{
    startAndList();
    controller.onStaffUpdateSelected(105);
    ASSERT_TRUE(controller.editPanelOpen());

    const auto sentBefore = host.server.sent.size();
    // Position 0 is the branch already listed, so picking it must neither send a request nor
    // disturb the open panel.
    controller.picker().select(controller.picker().items()[0]);
    EXPECT_EQ(host.server.sent.size(), sentBefore);
    EXPECT_TRUE(controller.editPanelOpen());

    // The selection and the panel go at the moment of the pick, before the new list arrives, so
    // nobody can edit a member of the former branch meanwhile.
    controller.picker().select(controller.picker().items()[2]);
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_FALSE(controller.model().selectedKey());
    EXPECT_EQ(host.server.last("STAFFLIST").body, QStringLiteral(R"({"data":{"idbranch":11}})"));
    host.server.answer("STAFFLIST", kRows);
    EXPECT_EQ(member(105)->idbranch, 11); // the rows belong to the branch listed
}

TEST_F(ManStaffControllerTest, ReloadKeepsTheSelectedMemberByIdAndTheEditPanelOnThem)
{
    startAndList();
    controller.onStaffUpdateSelected(106);
    controller.onLoadStaffListSelected();
    host.server.answer("STAFFLIST", kRows);
    EXPECT_EQ(controller.model().selectedKey(), 106);
    EXPECT_TRUE(controller.editPanelOpen());

    // This time the reply holds member 101 alone. Member 106 is gone, so there is nothing left for
    // the selection or the edit panel to refer to.
    controller.onLoadStaffListSelected();
    host.server.answer("STAFFLIST", R"({"result":0,"data":[{"idstaff":101,"login_id":"demo","telno":"",
        "name":"데모관리자","man_staff":1,"man_stat":0,"man_call":0,"man_conf":0,"regdate":""}]})");
    EXPECT_FALSE(controller.model().selectedKey());
    EXPECT_FALSE(controller.editPanelOpen());
}

TEST_F(ManStaffControllerTest, AddChecksAlertThenFocusTheFieldAndSendNothing)
{
    startAndList();
    controller.openAddPanel();
    StaffForm f = newMember();
    f.pwdConfirm = QStringLiteral("other");
    // Drops any focus request made by opening the panel, so the one counted below can come only
    // from closing the alert.
    focused.clear();
    controller.onAddStaffSelect(f);
    EXPECT_EQ(host.lastAlert(), QStringLiteral("두 비밀번호가 같지 않습니다."));
    EXPECT_TRUE(focused.empty()); // only once the alert is closed
    host.closeAlert();
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0], std::make_pair(StaffField::pwdConfirm, true));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("STAFFREG"), 0);
}

// The question names the branch selected when it was asked, but the body is built at the answer.
// Here the question says head office (1) and the member goes to branch 11.
TEST_F(ManStaffControllerTest, RegistrationSendsTheExactBodyForTheBranchSelectedAtTheAnswer)
{
    startAndList();
    controller.openAddPanel();
    controller.onAddStaffSelect(newMember());
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("타블린 본사에 직원 등록하시겠습니까?"));
    controller.picker().select(controller.picker().items()[2]); // 강남점, while the question is open
    host.server.answer("STAFFLIST", kRows);
    host.answerYes();

    const QString body = host.server.last("STAFFREG").body;
    // The expected value is encoded the same way as the controller's, so this comparison needs
    // encode() to give equal output for equal input. The check for an empty result keeps a failed
    // encoding from matching a body without a password.
    const QString pwd = DataHome::encode(QStringLiteral("pw-secret"));
    ASSERT_FALSE(pwd.isEmpty());
    EXPECT_EQ(body, QStringLiteral(R"({"data":{"idstaff":101,"idbranch":11,"id":"kim01","name":"김신입",)"
                                   R"("telno":"01012345678","pwd":"%1","hasStaff":0,"hasStat":1,"hasCall":1,)"
                                   R"("hasConf":0}})").arg(pwd));
    EXPECT_FALSE(body.contains(QStringLiteral("pw-secret")));

    host.server.answer("STAFFREG", R"({"result":1201})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("직원을 등록하였습니다."));
    // After a success the panel stays open with the passwords cleared and the focus on the login
    // id, ready for the next member, while the list of the same branch is read again.
    EXPECT_EQ(passwordsCleared, 1);
    EXPECT_EQ(focused.back(), std::make_pair(StaffField::loginId, true));
    EXPECT_TRUE(controller.addPanelOpen());
    EXPECT_EQ(host.server.last("STAFFLIST").body, QStringLiteral(R"({"data":{"idbranch":11}})"));

    // A refused registration keeps the panel and its passwords.
    controller.onAddStaffSelect(newMember());
    host.answerYes();
    host.server.answer("STAFFREG", R"({"result":-1,"message":"이미 사용중인 아이디입니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("이미 사용중인 아이디입니다."));
    EXPECT_EQ(passwordsCleared, 1);
}

// A lost reply leaves it open whether the member was stored, so the controller reads the list and
// looks there. The three rounds cover its outcomes: the member is missing, the member is listed,
// and the list reply is lost as well.
TEST_F(ManStaffControllerTest, ARegistrationWithoutAReplyIsLookedUpInTheListBeforeItIsOfferedAgain)
{
    std::string withNew = kRows;
    // The last "]}" closes the reply, so replacing those two characters appends a fourth row and
    // closes it again. The row carries the tidied values that newMember sends: kim01 and a phone
    // of digits only.
    withNew.replace(withNew.rfind("]}"), 2,
                    R"(,{"idstaff":1201,"login_id":"kim01","telno":"01012345678","name":"김신입",)"
                    R"("man_staff":0,"man_stat":1,"man_call":1,"man_conf":0,"regdate":""}]})");
    startAndList();
    controller.openAddPanel();
    const auto registerLost = [this] {
        controller.onAddStaffSelect(newMember());
        host.answerYes();
        // Counted after the answer and before the lost reply, so the one extra request can come
        // only from the lost reply. The usual no-reply notice stays away, because the alert after
        // the lookup tells the outcome.
        const int lists = host.server.count("STAFFLIST");
        host.server.answer("STAFFREG", std::nullopt);
        EXPECT_EQ(host.server.count("STAFFLIST"), lists + 1) << "the list is read again";
        EXPECT_TRUE(host.notices.isEmpty());
    };

    registerLost();
    host.server.answer("STAFFLIST", kRows);
    EXPECT_EQ(host.lastAlert(), lostWriteText(QStringLiteral("직원 등록"), LostWrite::notApplied));
    EXPECT_EQ(passwordsCleared, 0) << "the panel keeps what the operator may send again";

    registerLost();
    host.server.answer("STAFFLIST", withNew.c_str());
    EXPECT_EQ(host.lastAlert(), lostWriteText(QStringLiteral("직원 등록"), LostWrite::applied));
    EXPECT_NE(member(1201), nullptr);
    EXPECT_EQ(passwordsCleared, 1);

    registerLost();
    host.server.answer("STAFFLIST", std::nullopt);
    EXPECT_EQ(host.lastAlert(), lostWriteText(QStringLiteral("직원 등록"), LostWrite::unknown));
    // Three sends for three answers from the operator: the controller does not repeat a
    // registration by itself.
    EXPECT_EQ(host.server.count("STAFFREG"), 3);
}

TEST_F(ManStaffControllerTest, TappingAnotherCardClosesTheEditPanelSoItsValuesNeverReachThatMember)
{
    startAndList();
    controller.onStaffUpdateSelected(105);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].loginId, QStringLiteral("hqcall1"));
    // The form gets the phone with dashes, although the row stores bare digits; the dashes come
    // off again when a change is sent.
    EXPECT_EQ(filled[0].telno, QStringLiteral("010-9000-0005"));
    EXPECT_TRUE(filled[0].rights.manCall && !filled[0].rights.manStat);

    controller.onStaffSelected(105); // the same card again keeps it open
    EXPECT_TRUE(controller.editPanelOpen());
    controller.onStaffSelected(106);
    EXPECT_EQ(controller.model().selectedKey(), 106);
    EXPECT_FALSE(controller.editPanelOpen());
    // Holds the values of 105 while 106 is selected. With the panel closed they must lead to no
    // question and no request, or 106 would be overwritten with them.
    StaffForm stale = filled[0];
    controller.onUpdateStaffSelect(stale);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("STAFFCHG"), 0);
}

TEST_F(ManStaffControllerTest, ChangeSendsTheExactBodyAndUpdatesTheCardWithoutAReload)
{
    startAndList();
    controller.openAddPanel();
    controller.onStaffUpdateSelected(106);
    EXPECT_FALSE(controller.addPanelOpen());
    StaffForm f = filled.back();
    f.name = QStringLiteral(" 최현수2 ");
    f.telno = QStringLiteral("010-5555-6666");
    f.rights.manConf = true;
    controller.onUpdateStaffSelect(f);
    // The question uses the name still stored in the list, not the newly typed one with the 2 at
    // its end.
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("최현수의 정보를 변경하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("STAFFCHG").body,
              QStringLiteral(R"({"data":{"idstaff":106,"idstaffman":101,"name":"최현수2","telno":"01055556666",)"
                             R"("hasStaff":0,"hasStat":1,"hasCall":0,"hasConf":1}})"));
    // Taken before the reply, so an equal count at the end shows that the card was updated from
    // the form and not from a new list.
    const auto lists = host.server.count("STAFFLIST");
    host.server.answer("STAFFCHG", R"({"result":106})");
    EXPECT_EQ(member(106)->name, "최현수2");
    EXPECT_TRUE(member(106)->manConf);
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_EQ(host.notices.last(), QStringLiteral("변경하였습니다."));
    EXPECT_EQ(host.server.count("STAFFLIST"), lists);
}

TEST_F(ManStaffControllerTest, DroppingOnesOwnStaffRightAsksOnceMore)
{
    startAndList();
    controller.onStaffUpdateSelected(kMe);
    StaffForm f = filled.back();
    f.rights.manStaff = false;
    controller.onUpdateStaffSelect(f);
    // Yes to the usual question brings up the second one about the staff right; nothing is sent
    // until that has a yes too, so the No below ends the change.
    host.answerYes();
    EXPECT_EQ(host.lastQuestion(), dropOwnStaffRightQuestion());
    host.answerNo();
    EXPECT_EQ(host.server.count("STAFFCHG"), 0);

    controller.onUpdateStaffSelect(f);
    host.answerYes();
    host.answerYes();
    EXPECT_TRUE(host.server.last("STAFFCHG").body.contains(QStringLiteral(R"("hasStaff":0)")));

    // Keeping one's right, or taking another member's, asks only the usual question.
    host.server.answer("STAFFCHG", R"({"result":101})");
    controller.onStaffUpdateSelected(105);
    // Member 105 has no staff right in kRows, and the form leaves it so. The body therefore
    // carries hasStaff 0 here too, yet no second question comes, since it concerns one's own right
    // alone.
    f = filled.back();
    controller.onUpdateStaffSelect(f);
    // Counted while the usual question is open; the same count after the yes proves that no
    // further question followed.
    const auto asked = host.questions.size();
    host.answerYes();
    EXPECT_EQ(host.questions.size(), asked);
    EXPECT_EQ(host.server.last("STAFFCHG").body.count(QStringLiteral(R"("idstaff":105)")), 1);
}

// The signed-in record is what the menu, the rights table and the other screens read: one's
// own change must reach it at once, not at the next sign-in.
TEST_F(ManStaffControllerTest, OwnChangeReplacesTheSignedInRecordAndDroppingTheStaffRightLeaves)
{
    startAndList();
    int recordChanges = 0;
    QObject::connect(&DataHome::events(), &DataHomeEvents::signedInStaffChanged, &controller,
                     [&] { ++recordChanges; });
    QStringList noticesAtLeave;
    // Notes the latest notice at the moment of leaving, which proves that the success notice came
    // first. Without any notice the index is -1 and value() falls back to "none".
    QObject::connect(&controller, &ManStaffController::leaveRequested, &controller,
                     [&] { noticesAtLeave << host.notices.value(host.notices.size() - 1, QStringLiteral("none")); });
    // Runs one whole change through the panel. The second yes is given only if the question about
    // dropping one's own right is open, as the other changes ask just once.
    const auto change = [&](int idstaff, const std::function<void(StaffForm &)> &edit) {
        controller.onStaffUpdateSelected(idstaff);
        StaffForm f = filled.back();
        edit(f);
        controller.onUpdateStaffSelect(f);
        host.answerYes();
        if (host.lastQuestion() == dropOwnStaffRightQuestion())
            host.answerYes();
        host.server.answer("STAFFCHG", R"({"result":0})");
    };
    // Holding the old record keeps it alive, so its address cannot be reused and comparing
    // pointers does tell a new record from the old one.
    const std::shared_ptr<Staff> before = DataHome::signedInStaff.value();

    // Another member's change leaves the signed-in record alone.
    change(105, [](StaffForm &f) { f.rights.manConf = true; });
    EXPECT_EQ(recordChanges, 0);
    EXPECT_EQ(DataHome::signedInStaff.get(), before.get());

    // Own name and phone: a new record, the branch tree still the same records.
    change(kMe, [](StaffForm &f) {
        f.name = QStringLiteral(" 데모실장 ");
        f.telno = QStringLiteral("010-9000-0099");
    });
    EXPECT_EQ(recordChanges, 1);
    ASSERT_NE(DataHome::signedInStaff.get(), before.get());
    EXPECT_EQ(DataHome::signedInStaff->name, "데모실장");
    EXPECT_EQ(DataHome::signedInStaff->telno, "01090000099");
    EXPECT_EQ(DataHome::signedInStaff->branch, before->branch);
    EXPECT_EQ(before->name, "") << "the old record is not changed in place";
    EXPECT_TRUE(noticesAtLeave.isEmpty());

    // Own rights: the menu refuses the staff screen at once, and the screen leaves after
    // its success notice.
    change(kMe, [](StaffForm &f) {
        f.rights.manStaff = false;
        f.rights.manCall = false;
    });
    EXPECT_EQ(recordChanges, 2);
    const StaffRights now = DataHome::signedIn().rights().value_or(StaffRights{});
    EXPECT_FALSE(now.manStaff);
    EXPECT_FALSE(now.manCall);
    // SetUp gave the signed-in record the staff right alone. This right comes from the listed row
    // through the form, so the new record takes its rights from the change and not from the old
    // record.
    EXPECT_TRUE(now.manConf);
    EXPECT_EQ(decideMenuChoice(SceneId::manStaff, false, now, true).alertText,
              QStringLiteral("직원관리 권한이 없습니다"));
    EXPECT_EQ(decideMenuChoice(SceneId::callList, false, now, true).alertText,
              QStringLiteral("콜관리 권한이 없습니다"));
    // One entry for the whole test: neither the change of 105 nor that of one's own name and phone
    // asked to leave.
    EXPECT_EQ(noticesAtLeave, QStringList{QStringLiteral("변경하였습니다.")});
}

// Removing oneself is turned down after the yes and before any request, so the server never sees
// it.
TEST_F(ManStaffControllerTest, RemovingOneselfIsRefusedOnTheScreenOthersAreRemovedAndReloaded)
{
    startAndList();
    controller.onStaffRemoveSelect(kMe);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("정말로 삭제하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.notices.last(), QStringLiteral("자신을 삭제할 수는 없습니다"));
    EXPECT_EQ(host.server.count("STAFFREM"), 0);

    controller.onStaffRemoveSelect(105);
    EXPECT_FALSE(controller.model().selectedKey()); // removing does not select
    host.answerYes();
    EXPECT_EQ(host.server.last("STAFFREM").body, QStringLiteral(R"({"data":{"idstaff":105,"idstaffman":101}})"));
    host.server.answer("STAFFREM", R"({"result":105})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("삭제하였습니다."));
    // One request from the first load and one after the removal; the refused attempt added none.
    EXPECT_EQ(host.server.count("STAFFLIST"), 2);
}

TEST_F(ManStaffControllerTest, EveryWriteChecksTheStaffRightItself)
{
    startAndList();
    // The right is taken away after the list has loaded, as when it changes while the screen is
    // open, so each write has to look at it anew.
    host.signedIn = StaffRights{false, true, true, true};
    controller.openAddPanel();
    controller.onAddStaffSelect(newMember());
    controller.onStaffUpdateSelected(105);
    controller.onUpdateStaffSelect(filled.back());
    controller.onStaffRemoveSelect(105);
    // Three alerts for the add, the change and the removal. Opening the two panels raises none,
    // and the edit form is still filled without the right.
    EXPECT_EQ(host.alerts, QStringList(3, QStringLiteral("직원관리 권한이 없습니다")));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.commands(), QStringList{QStringLiteral("STAFFLIST")});
}

} // namespace
} // namespace tavlin
