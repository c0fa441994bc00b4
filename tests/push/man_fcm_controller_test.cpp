/*
 * Drives the push message controller through a recording host, with the tests playing both the
 * user and the server. A send goes through the text checks to a yes/no question naming the picked
 * branch, then to an FCMALL request whose reply ends as a notice or an alert. The fixture signs in
 * a staff member and starts the controller with that member's branches before each test, because
 * the request body carries both the staff id and the branch id.
 */
#include "test_branch.h"
#include <gtest/gtest.h>

#include "core/home/data_home.h"
#include "core/kit/input_checks.h"
#include "core/push/man_fcm_controller.h"
#include "records/people/staff.h"
#include "recording_host.h"

namespace tavlin {
namespace {

using testing::RecordingHost;
using Field = ManFcmController::Field;

// Grade comes second here but last in testing::branch. It and the id are both ints, so swapped
// arguments would still compile.
BranchInfoPtr makeBranch(int id, int grade, const char *name)
{
    return testing::branch(id, name, "0234560000", grade);
}

class ManFcmControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataHome::reset();
        auto staff = std::make_shared<Staff>();
        staff->idstaff = 3;
        staff->branch = {makeBranch(1, 3, "타블린 본사"), makeBranch(2, 2, "강남지역"),
                         makeBranch(11, 1, "강남점"), makeBranch(12, 1, "서초점")};
        DataHome::signedInStaff = staff;
        controller.start(staff->branch);
        // Requests are kept in order of arrival, so a test can tell which field was asked for and
        // also that none was asked for too early.
        QObject::connect(&controller, &ManFcmController::focusRequested,
                         [this](Field field) { focused.push_back(field); });
    }
    void TearDown() override { DataHome::reset(); }

    // The host is declared before the controller, which is built on a reference to it and so must
    // be destroyed first.
    RecordingHost host;
    ManFcmController controller{host};
    std::vector<Field> focused;
};

TEST_F(ManFcmControllerTest, OffersOnlyBranchesThatTakeCallsAndLoadsNothing)
{
    // Of the four branches set up, the grade 3 and grade 2 ones drop out. Ids 11 and 12, both
    // grade 1, remain, and the first of them starts selected.
    ASSERT_EQ(controller.picker().items().size(), 2u);
    EXPECT_EQ(controller.picker().selectedId(), 11);
    EXPECT_TRUE(controller.picker().searchShown());
    // Moving the virtual clock gives a delayed request the chance to fire before the list is
    // checked for being empty.
    host.virtualTimers.advance(1000);
    EXPECT_TRUE(host.server.sent.empty());
}

TEST_F(ManFcmControllerTest, ChecksTheTitleThenTheContentAndFocusesTheFailedField)
{
    struct Case
    {
        const char *title;
        const char *content;
        QString alert;
        Field field;
    };
    // Lengths are judged after trimming: " 가 " and " 한\n " each come down to one character and
    // fail, while the two characters of "공지" pass.
    const Case cases[] = {
        {" 가 ", "", kTitleTooShortText, Field::title}, // the title is checked first
        {"\n\t", "내용입니다", kTitleTooShortText, Field::title},
        {"공지", "", kContentTooShortText, Field::content},
        {"공지", " 한\n ", kContentTooShortText, Field::content},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        focused.clear();
        controller.onSendMessageSelect(QString::fromUtf8(c.title), QString::fromUtf8(c.content));
        EXPECT_EQ(host.lastAlert(), c.alert);
        // The focus request must wait until the alert is closed; only then does the failed field
        // get the keyboard.
        EXPECT_TRUE(focused.empty());
        host.closeAlert();
        EXPECT_EQ(focused, std::vector<Field>{c.field});
    }
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.server.sent.empty());
}

TEST_F(ManFcmControllerTest, AsksNamingTheBranchThenSendsTheTrimmedTexts)
{
    const QString title = QStringLiteral("  연말 이벤트 \n");
    const QString content = QStringLiteral("\n첫 줄\n둘째 줄  ");
    controller.onSendMessageSelect(title, content);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("강남점에 등록된 모든 고객에게 푸시메시지를 발송하시겠습니까?"));
    host.answerNo();
    EXPECT_TRUE(host.server.sent.empty());

    controller.onSendMessageSelect(title, content);
    host.answerYes();
    ASSERT_EQ(host.server.count("FCMALL"), 1);
    // Whitespace is stripped at both ends only; the line break between the two content lines
    // survives as \n in the JSON.
    EXPECT_EQ(host.server.last("FCMALL").body,
              R"({"data":{"idstaff":3,"idbranch":11,"title":"연말 이벤트","content":"첫 줄\n둘째 줄"}})");
    EXPECT_TRUE(host.server.last("FCMALL").showProgress);
    // A positive result such as 42 counts as success, not just 0.
    host.server.answer("FCMALL", R"({"result":42})");
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("발송하였습니다.")});

    // The same message to a second branch: a new question naming it.
    controller.picker().select(controller.picker().items()[1]);
    EXPECT_TRUE(host.server.count("FCMALL") == 1) << "choosing a branch sends nothing";
    controller.onSendMessageSelect(title, content);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("서초점에 등록된 모든 고객에게 푸시메시지를 발송하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("FCMALL").body,
              R"({"data":{"idstaff":3,"idbranch":12,"title":"연말 이벤트","content":"첫 줄\n둘째 줄"}})");
    // An empty ReplyBytes stands for no reply at all and ends in a notice, whereas the refusal
    // further down shows the server's own message as an alert.
    host.server.answer("FCMALL", ReplyBytes());
    EXPECT_EQ(host.notices.last(), kNoReplyText);
    controller.onSendMessageSelect(title, content);
    host.answerYes();
    host.server.answer("FCMALL", R"({"result":-1,"message":"지점 또는 직원 정보를 찾을 수 없습니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("지점 또는 직원 정보를 찾을 수 없습니다."));
}

TEST_F(ManFcmControllerTest, SendingNeedsTheCallRightAndABranch)
{
    // Only the third flag differs from the rights set in the second half, so it alone decides that
    // this send stops at an alert before any question.
    host.signedIn = StaffRights{true, true, false, true};
    controller.onSendMessageSelect(QStringLiteral("공지"), QStringLiteral("내용"));
    EXPECT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.questions.empty());

    host.signedIn = StaffRights{true, true, true, true};
    // Starting again replaces the earlier list. The single grade 3 branch is filtered out, so
    // valid texts and full rights still leave nothing to send to.
    controller.start({makeBranch(1, 3, "타블린 본사")});
    EXPECT_TRUE(controller.picker().items().empty());
    controller.onSendMessageSelect(QStringLiteral("공지"), QStringLiteral("내용"));
    EXPECT_EQ(host.lastAlert(), noCallBranchText());
    EXPECT_TRUE(host.server.sent.empty());
}

} // namespace
} // namespace tavlin
