/*
 * Drives ManNoticeController through a recording host, so that timers, clock, server replies and
 * answers to questions are all in the test's hands. A typical test starts the controller, advances
 * the virtual timer to trigger the first list, answers it, calls a panel or row handler, confirms
 * the question and then answers the write. It checks the request body, the texts shown to the
 * user, the open panels and the model's rows. The signed-in member and the branches live in the
 * process-wide DataHome, which the fixture resets around each test.
 */
#include "test_branch.h"
#include "core/notices/man_notice_controller.h"

#include "core/home/data_home.h"
#include "core/kit/list_roles.h"
#include "records/people/staff.h"
#include "recording_host.h"
#include "core/screen_base/lost_write.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlin {
namespace {

using testing::RecordingHost;

// Two notices of the head office: 402 by 박서연 (pop-up 2, a value only the server
// writes), 401 by the signed-in member.
constexpr auto kRows = R"({"result":0,"data":[
  {"idnotice":402,"show_popup":2,"title":"요금 안내","content":"  심야 할증\n자정부터 ","regdate":"2026-12-03 18:20:00",
   "idstaff":104,"name":"박서연"},
  {"idnotice":401,"show_popup":"0","title":"연말 운행","content":"배차 유의","regdate":"2026-12-01 09:00:00",
   "idstaff":101,"name":"데모관리자"}]})";

// Takes UTF-8 literals and keeps their spaces and line breaks, so trimming is left for the
// controller to do.
NoticeForm form(const char *title, const char *content, bool popup = false)
{
    return {popup, QString::fromUtf8(title), QString::fromUtf8(content)};
}

class ManNoticeControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller member already exists when this runs, so it can first see the member set
        // below in start() or later, not in its constructor.
        DataHome::reset();
        auto me = std::make_shared<Staff>();
        me->idstaff = 101;
        me->idbranch = 1;
        me->name = "데모관리자";
        me->branch = {testing::branch(1, "타블린 본사", "0215880000", 3), testing::branch(11, "강남점", "0234560011")};
        DataHome::signedInStaff = me;
        // The controller is its own context object, so both connections end with it. The handlers
        // only append, which lets tests check how often a signal came as well as its last value.
        QObject::connect(&controller, &ManNoticeController::focusRequested, &controller,
                         [this](NoticeField field, bool onAdd) { focused.push_back({field, onAdd}); });
        QObject::connect(&controller, &ManNoticeController::editFilled, &controller,
                         [this](const NoticeForm &f) { filled.push_back(f); });
    }
    void TearDown() override { DataHome::reset(); }

    // Leaves 402 in row 0 and 401 in row 1, with one NOTILISTGET on record; later counts of that
    // command build on this one.
    void startAndList(const char *reply = kRows)
    {
        controller.start();
        host.virtualTimers.advance(ManNoticeController::kFirstLoadDelayMs);
        host.server.answer("NOTILISTGET", reply);
    }
    // A row that does not exist also reads as an empty string, so a test expecting an empty cell
    // should check the row count first.
    QString cell(int row, ManNoticeModel::Column column)
    {
        return controller.model().index(row, column).data().toString();
    }
    // Reads the highlight only. The selected notice is tracked separately by selectedId(), and the
    // two can differ.
    bool tinted(int row) { return controller.model().index(row, 0).data(SelectedRowRole).toBool(); }

    // Declared before the controller, which is built from a reference to it, so that the host is
    // destroyed last.
    RecordingHost host;
    ManNoticeController controller{host};
    std::vector<std::pair<NoticeField, bool>> focused;
    std::vector<NoticeForm> filled;
};

TEST_F(ManNoticeControllerTest, ListsTheFirstBranch100msAfterStartAndKeepsRowsOnAFailedReload)
{
    controller.start();
    // Stops 1 ms short and then steps onto the limit, pinning the delay at exactly 100 ms whatever
    // the constant says.
    host.virtualTimers.advance(99);
    EXPECT_TRUE(host.server.sent.empty());
    host.virtualTimers.advance(1);
    EXPECT_EQ(host.server.last("NOTILISTGET").body, QStringLiteral(R"({"data":{"idbranch":1}})"));
    EXPECT_TRUE(host.server.last("NOTILISTGET").showProgress);
    host.server.answer("NOTILISTGET", kRows);
    ASSERT_EQ(controller.model().rowCount(), 2);
    EXPECT_EQ(cell(0, ManNoticeModel::Id), QStringLiteral("402"));
    EXPECT_EQ(cell(0, ManNoticeModel::Popup), QStringLiteral("사용")); // any value but 0
    EXPECT_EQ(cell(1, ManNoticeModel::Popup), QString());
    EXPECT_EQ(cell(0, ManNoticeModel::Regdate), QStringLiteral("2026-12-03 18:20:00"));
    EXPECT_EQ(cell(0, ManNoticeModel::Name), QStringLiteral("박서연"));

    // A refused reload shows the server's message and leaves both rows in place.
    controller.onLoadNoticeListSelected();
    host.server.answer("NOTILISTGET", R"({"result":-1,"message":"조회 실패"})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("조회 실패"));
    EXPECT_EQ(controller.model().rowCount(), 2);

    // Null data with result 0 is a successful empty list, so here, unlike after the refusal, the
    // rows are cleared.
    controller.onLoadNoticeListSelected();
    host.server.answer("NOTILISTGET", R"({"result":0,"data":null})");
    EXPECT_EQ(controller.model().rowCount(), 0);
    // Three lists have finished by now, one of them refused, and each must have released the
    // progress display it took.
    EXPECT_EQ(host.progressHeld, 0);

    // The branch already selected sends nothing; another one is listed.
    const auto sent = host.server.sent.size();
    controller.picker().select(controller.picker().items()[0]);
    EXPECT_EQ(host.server.sent.size(), sent);
    controller.picker().select(controller.picker().items()[1]);
    EXPECT_EQ(host.server.last("NOTILISTGET").body, QStringLiteral(R"({"data":{"idbranch":11}})"));
}

TEST_F(ManNoticeControllerTest, TitleIsCheckedBeforeContentAndTwoCharactersPass)
{
    startAndList();
    controller.openAddPanel();
    struct Case
    {
        NoticeForm form;
        QString alert; // empty: passes to the question
        NoticeField field;
    };
    // Length is counted after trimming. " 공 " comes down to one character and fails, and its empty
    // content goes unmentioned because the title is checked first. " 내 \n" also comes down to one,
    // while " 공지 " comes down to two and passes.
    const Case cases[] = {
        {form(" 공 ", ""), kTitleTooShortText, NoticeField::title},
        {form("공지", " 내 \n"), kContentTooShortText, NoticeField::content},
        {form(" 공지 ", "내용"), {}, NoticeField::title},
    };
    for (const Case &c : cases) {
        // The host and controller are shared by all cases, so whatever the previous case recorded
        // has to go first.
        host.alerts.clear();
        focused.clear();
        host.questions.clear();
        controller.onAddNoticeSelect(c.form);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(host.alerts.isEmpty());
            EXPECT_EQ(host.questions.size(), 1u);
            continue;
        }
        EXPECT_EQ(host.alerts, QStringList{c.alert});
        EXPECT_TRUE(focused.empty()); // only once the alert is closed
        host.closeAlert();
        ASSERT_EQ(focused.size(), 1u);
        // The true marks the field as the add panel's; the edit panel reports false.
        EXPECT_EQ(focused[0], std::make_pair(c.field, true));
        EXPECT_TRUE(host.questions.empty());
    }
    // The passing case got only as far as its question, which is never answered, so nothing may
    // have been sent.
    EXPECT_EQ(host.server.count("NOTIADD"), 0);
}

TEST_F(ManNoticeControllerTest, TextsPastTheirLimitsAreNamedUnlessTheyAreTheStoredOnes)
{
    // Each text is one character past its limit, so cutting it with left() lands exactly on the
    // limit, the longest length that passes.
    const QString longTitle(kNoticeTitleLimit + 1, QChar(u'제'));
    const QString longContent(kNoticeContentLimit + 1, QChar(u'내'));
    const NoticeForm stored{false, longTitle, longContent};
    struct Case
    {
        const char *what;
        NoticeForm form;
        NoticeForm stored;
        QString alert; // empty: passes
        NoticeField field;
    };
    // An empty stored form stands for a notice with no earlier texts. The last case swaps the
    // final character: the title is still limit + 1 long but no longer equals the stored one, so
    // it fails, while the equally overlong content is unchanged and is let through.
    const Case cases[] = {
        {"a new title past the limit", {false, longTitle, QStringLiteral("내용")}, {},
         tooLongText(QStringLiteral("제목은"), kNoticeTitleLimit, kNoticeTitleLimit + 1), NoticeField::title},
        {"a new content past the limit", {false, QStringLiteral("제목"), longContent}, {},
         tooLongText(QStringLiteral("내용은"), kNoticeContentLimit, kNoticeContentLimit + 1), NoticeField::content},
        {"at the limits", {false, longTitle.left(kNoticeTitleLimit), longContent.left(kNoticeContentLimit)}, {}, {},
         NoticeField::title},
        {"both stored, only the pop-up changed", {true, longTitle, longContent}, stored, {}, NoticeField::title},
        {"a stored title edited and still too long", {false, longTitle.left(kNoticeTitleLimit) + QChar(u'목'), longContent},
         stored, tooLongText(QStringLiteral("제목은"), kNoticeTitleLimit, kNoticeTitleLimit + 1), NoticeField::title},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto checks = noticeChecks(c.form, c.stored);
        // The first failed check is the one compared, so the order in which noticeChecks returns
        // them matters: title before content.
        const auto failed = std::find_if(checks.begin(), checks.end(), [](const InputCheck &k) { return !k.passed; });
        if (c.alert.isEmpty()) {
            EXPECT_EQ(failed, checks.end());
            continue;
        }
        ASSERT_NE(failed, checks.end());
        EXPECT_EQ(failed->message, c.alert);
        EXPECT_EQ(failed->field, int(c.field));
    }
}

// A title longer than the limit, stored by another client, is sent back whole.
TEST_F(ManNoticeControllerTest, ChangingOnlyThePopUpOfAnOverlongNoticeSendsItsTextsWhole)
{
    // Plain ASCII, so the byte count of this string equals the character count of the QString it
    // is compared with below.
    const std::string longTitle(kNoticeTitleLimit + 40, 'T');
    const std::string reply = R"({"result":0,"data":[{"idnotice":402,"show_popup":0,"title":")" + longTitle
                              + R"(","content":"본문","regdate":"2026-12-03 18:20:00","idstaff":104,"name":"박서연"}]})";
    startAndList(reply.c_str());
    controller.onNoticeUpdateSelected(402);
    ASSERT_EQ(filled.back().title.size(), qsizetype(longTitle.size()));
    // Starts from the texts the controller itself put into the edit panel, so that the pop-up is
    // the only difference from the stored notice.
    NoticeForm flipped = filled.back();
    flipped.showPopup = true;
    controller.onUpdateNoticeSelect(flipped);
    host.answerYes();
    // The body is parsed so that the two fields can be checked alone, without spelling out the
    // whole overlong request.
    const auto sent = json::JsonOut::parse(host.server.last("NOTICHG").body.toStdString());
    EXPECT_EQ(sent["data"]["noti"]["title"], longTitle);
    EXPECT_EQ(sent["data"]["noti"]["show_popup"], 1);
}

TEST_F(ManNoticeControllerTest, RegistrationStampsTheClockAndPutsTheNewRowOnTopWithoutAReload)
{
    startAndList();
    // Selected so that the end of the test can show the selection following the notice by id: 401
    // moves from row 1 to row 2 when the new row goes on top.
    controller.onNoticeSelected(401);
    controller.openAddPanel();
    // The virtual time already run, at least the first-load delay, is taken off so that the host's
    // time comes out at 15:30:00 sharp, as the body below expects.
    host.clock = QDateTime(QDate(2026, 3, 7), QTime(15, 30, 0)).addMSecs(-host.virtualTimers.now());
    controller.onAddNoticeSelect(form(" 점검 안내 ", " 오늘 밤 점검 ", true));
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("타블린 본사에 공지 등록하시겠습니까?"));
    host.answerYes();
    // Both texts go out trimmed and idnotice is 0, since the id is not known until the reply. The
    // member's id appears twice: once as the sender and once inside the notice.
    EXPECT_EQ(host.server.last("NOTIADD").body,
              QStringLiteral(R"({"data":{"idstaff":101,"idbranch":1,"noti":{"idnotice":0,"show_popup":1,)"
                             R"("title":"점검 안내","content":"오늘 밤 점검","regdate":"2026-03-07 15:30:00",)"
                             R"("idstaff":101,"name":"데모관리자"}}})"));
    // Counted before the reply, so that a reload triggered by it would show up in the comparison
    // below.
    const int lists = host.server.count("NOTILISTGET");
    // The result of a successful registration is the new notice's id, which the row added on top
    // then shows.
    host.server.answer("NOTIADD", R"({"result":1207})");

    EXPECT_EQ(host.notices.last(), QStringLiteral("공지를 등록하였습니다."));
    EXPECT_FALSE(controller.addPanelOpen());
    EXPECT_EQ(host.server.count("NOTILISTGET"), lists);
    ASSERT_EQ(controller.model().rowCount(), 3);
    EXPECT_EQ(cell(0, ManNoticeModel::Id), QStringLiteral("1207"));
    EXPECT_EQ(cell(0, ManNoticeModel::Regdate), QStringLiteral("2026-03-07 15:30:00"));
    EXPECT_EQ(cell(0, ManNoticeModel::Name), QStringLiteral("데모관리자"));
    EXPECT_FALSE(tinted(0)); // the new row comes unselected; the selection stays on 401
    EXPECT_TRUE(tinted(2));

    // A refused registration keeps the panel open.
    controller.openAddPanel();
    controller.onAddNoticeSelect(form("제목", "내용"));
    host.answerYes();
    // A negative result is a refusal: its message is alerted and no row is added, so the count
    // stays at three.
    host.server.answer("NOTIADD", R"({"result":-1,"message":"등록 실패"})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("등록 실패"));
    EXPECT_TRUE(controller.addPanelOpen());
    EXPECT_EQ(controller.model().rowCount(), 3);
}

TEST_F(ManNoticeControllerTest, ARegistrationWithoutAReplyIsLookedUpInTheListBeforeItIsOfferedAgain)
{
    // Puts the registered notice in front of the two known rows, with its texts trimmed as they
    // were sent. Its regdate is empty, so the lookup has to recognise it without the date.
    std::string withNew = kRows;
    withNew.replace(withNew.find("[") + 1, 0,
                    R"({"idnotice":1207,"show_popup":0,"title":"점검 안내","content":"오늘 밤 점검","regdate":"",)"
                    R"("idstaff":101,"name":"데모관리자"},)");
    struct Case
    {
        const char *what;
        ReplyBytes reloaded;
        LostWrite told;
    };
    // Each reload leads to one verdict: the notice is absent, it is present, or there was no reply
    // to judge by.
    const Case cases[] = {
        {"not listed", QByteArray(kRows), LostWrite::notApplied},
        {"listed now", QByteArray::fromStdString(withNew), LostWrite::applied},
        {"the list is lost too", std::nullopt, LostWrite::unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own host and controller, so counts and alerts start from zero; the
        // signed-in member still comes from the fixture's SetUp.
        RecordingHost h;
        ManNoticeController ctl{h};
        ctl.start();
        h.virtualTimers.advance(ManNoticeController::kFirstLoadDelayMs);
        h.server.answer("NOTILISTGET", kRows);
        ctl.openAddPanel();
        ctl.onAddNoticeSelect(form(" 점검 안내 ", "오늘 밤 점검"));
        h.answerYes();
        // No value means that no reply came, which is not a refusal: the notice may have been
        // stored, so the controller asks for the list a second time.
        h.server.answer("NOTIADD", std::nullopt);
        ASSERT_EQ(h.server.count("NOTILISTGET"), 2);
        h.server.answer("NOTILISTGET", c.reloaded);
        // Exactly one alert, even when the list is lost too: the failed lookup is folded into the
        // verdict and not reported separately.
        EXPECT_EQ(h.alerts, QStringList{lostWriteText(QStringLiteral("공지 등록"), c.told)});
        EXPECT_TRUE(h.notices.isEmpty());
        // The panel closes only when the notice was found; otherwise it stays open so that the
        // registration can be tried again.
        EXPECT_EQ(ctl.addPanelOpen(), c.told != LostWrite::applied);
    }
}

TEST_F(ManNoticeControllerTest, ChangeNamesTheRegistrarKeepsThemAndTheDateAndClosesThePanel)
{
    startAndList();
    // Opened first to show that starting an edit closes the add panel.
    controller.openAddPanel();
    controller.onNoticeUpdateSelected(402);
    EXPECT_FALSE(controller.addPanelOpen());
    EXPECT_TRUE(controller.editPanelOpen());
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_FALSE(filled[0].showPopup); // 2 is not 1: "사용안함" is preselected
    EXPECT_EQ(filled[0].content, QStringLiteral("  심야 할증\n자정부터 ")); // as stored
    EXPECT_EQ(focused.back(), std::make_pair(NoticeField::title, false));

    controller.onUpdateNoticeSelect(form(" 요금 안내(개정) ", "심야 할증은 0시부터", true));
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("박서연의 정보를 변경하시겠습니까?"));
    host.answerYes();
    // The notice goes out under the signed-in member's id and name but with its original date. The
    // raw string needs the delimiter j because the title ends in a bracket followed by a quote,
    // which would close a plain one.
    EXPECT_EQ(host.server.last("NOTICHG").body,
              QStringLiteral(R"j({"data":{"idstaff":101,"noti":{"idnotice":402,"show_popup":1,"title":"요금 안내(개정)",)j"
                             R"("content":"심야 할증은 0시부터","regdate":"2026-12-03 18:20:00","idstaff":101,)"
                             R"("name":"데모관리자"}}})"));
    const int lists = host.server.count("NOTILISTGET");
    host.server.answer("NOTICHG", R"({"result":402})");
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_EQ(host.notices.last(), QStringLiteral("변경하였습니다."));
    // A change is written into the existing row without a reload, so the row keeps 박서연 as
    // registrar although the request named 데모관리자.
    EXPECT_EQ(host.server.count("NOTILISTGET"), lists);
    EXPECT_EQ(cell(0, ManNoticeModel::Title), QStringLiteral("요금 안내(개정)"));
    EXPECT_EQ(cell(0, ManNoticeModel::Name), QStringLiteral("박서연"));
    EXPECT_EQ(cell(0, ManNoticeModel::Regdate), QStringLiteral("2026-12-03 18:20:00"));
}

TEST_F(ManNoticeControllerTest, SelectingAnotherRowClosesTheEditPanelSoItsTextsNeverReachThatNotice)
{
    startAndList();
    controller.onNoticeUpdateSelected(402);
    controller.onNoticeSelected(402); // the row it edits keeps it open
    EXPECT_TRUE(controller.editPanelOpen());
    controller.onNoticeTapped(401);
    EXPECT_FALSE(controller.editPanelOpen());
    // Submits the texts of 402 while 401 is selected. With the edit panel closed, the call must
    // stop before it asks anything, or 401 would be overwritten with them.
    controller.onUpdateNoticeSelect(filled.back());
    EXPECT_TRUE(host.questions.empty());

    // A tap on the highlighted row clears only its highlight: it stays the selected notice.
    EXPECT_TRUE(tinted(1));
    // A second tap toggles the highlight alone, so selectedId() still returns 401 and a third tap
    // brings the highlight back.
    controller.onNoticeTapped(401);
    EXPECT_FALSE(tinted(1));
    EXPECT_EQ(controller.model().selectedId(), 401);
    controller.onNoticeTapped(401);
    EXPECT_TRUE(tinted(1));

    // "삭제" leaves the selection where it was, and reloads.
    controller.onNoticeRemoveSelect(402);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("정말로 삭제하시겠습니까?"));
    host.answerYes();
    // The id comes from the call's argument, so 402 is deleted while 401 is the selected notice.
    EXPECT_EQ(host.server.last("NOTIDEL").body, QStringLiteral(R"({"data":{"idstaff":101,"idnotice":402}})"));
    EXPECT_EQ(controller.model().selectedId(), 401);
    host.server.answer("NOTIDEL", R"({"result":402})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("삭제하였습니다."));
    // The first list plus one reload: a deletion fetches the list again, unlike a registration or
    // a change.
    EXPECT_EQ(host.server.count("NOTILISTGET"), 2);
}

TEST_F(ManNoticeControllerTest, ReloadRefreshesTheSelectedNoticeByIdAndClosesThePanelWhenItIsGone)
{
    startAndList();
    controller.onNoticeUpdateSelected(401);
    controller.onLoadNoticeListSelected();
    // Only 401 comes back, moving from row 1 to row 0, so a selection kept by row number would be
    // lost here while one kept by id survives.
    host.server.answer("NOTILISTGET", R"j({"result":0,"data":[{"idnotice":401,"show_popup":0,"title":"연말 운행(수정됨)",)j"
                                      R"("content":"배차 유의","regdate":"","idstaff":101,"name":"데모관리자"}]})");
    EXPECT_EQ(controller.model().selectedId(), 401);
    EXPECT_TRUE(controller.editPanelOpen());
    EXPECT_FALSE(tinted(0)); // rows come back undrawn
    controller.onUpdateNoticeSelect(form("연말 운행", "배차 유의"));
    host.answerYes();
    // The update sent after the reload still targets the notice whose panel was open.
    EXPECT_TRUE(host.server.last("NOTICHG").body.contains(QStringLiteral(R"("idnotice":401)")));

    controller.onLoadNoticeListSelected();
    host.server.answer("NOTILISTGET", kRows);
    controller.onNoticeUpdateSelected(402);
    controller.onLoadNoticeListSelected();
    // The edited notice is missing from this list, so the selection is emptied and the panel
    // closes with it.
    host.server.answer("NOTILISTGET", R"({"result":0,"data":null})");
    EXPECT_FALSE(controller.model().selectedId());
    EXPECT_FALSE(controller.editPanelOpen());
}

TEST_F(ManNoticeControllerTest, EveryWriteChecksTheSettingsRightItself)
{
    startAndList();
    // Withdrawn after the list has loaded, so each write has to look at the rights when it is
    // called and not rely on what held at the start.
    host.signedIn = StaffRights{true, true, true, false};
    controller.openAddPanel();
    controller.onAddNoticeSelect(form("제목", "내용"));
    // Opening the edit panel is no write and raises no alert, so the three alerts below belong to
    // the add, the update and the removal.
    controller.onNoticeUpdateSelected(401);
    controller.onUpdateNoticeSelect(form("제목", "내용"));
    controller.onNoticeRemoveSelect(401);
    EXPECT_EQ(host.alerts, QStringList(3, QStringLiteral("설정관리 권한이 없습니다")));
    EXPECT_TRUE(host.questions.empty());
    // The list from the start is the only command on record: each refusal came before a question
    // or a request.
    EXPECT_EQ(host.server.commands(), QStringList{QStringLiteral("NOTILISTGET")});
}

} // namespace
} // namespace tavlin
