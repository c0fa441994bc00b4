/*
 * Drives the suggestion controller without a screen, calling it as the panels and cards would, and
 * checks how a title is cut from a text. RecordingHost keeps what the controller sends, asks and
 * tells, while the tests play both the server and the person answering. A write passes a text
 * check, a question, the request and its reply, in that order, so each question must be answered
 * before a request can be found. The list has to be requested and answered before there are cards
 * to act on. The signed-in member is shared through DataHome, whose id goes into the requests.
 */
#include "core/kit/list_roles.h"
#include "core/suggestions/suggestion_controller.h"

#include "core/home/data_home.h"
#include "core/kit/input_checks.h"
#include "core/screen_base/lost_write.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::RecordingHost;

// 452 answered, 451 not (its text has surrounding blanks as stored).
constexpr auto kRows = R"({"result":0,"data":[
  {"idsuggestion":452,"idstaff":101,"name":"데모관리자","content":"기사 전화번호 검색","regdate":"2026-12-03 09:10:00",
   "idstaffman":1,"nameman":"운영팀","answer":"반영하겠습니다.","answerdate":"2026-12-04 11:00:00"},
  {"idsuggestion":451,"idstaff":101,"name":"데모관리자","content":" 영수증 제목 \n","regdate":"2026-12-02 10:00:00",
   "idstaffman":0,"nameman":null,"answer":"","answerdate":null}]})";

// Blank lines before the first text are skipped, so the first case takes its title from the third
// line. A text of blanks alone gives an empty title.
TEST(SuggestionTitle, FirstLineTrimmedAndCutAfterFiftyCharacters)
{
    // The boundary: 50 characters stay as they are, while 51 become the first 50 and three dots,
    // 53 in all.
    const QString fifty(50, QChar(u'가'));
    const struct
    {
        QString content;
        QString title;
    } cases[] = {
        {QStringLiteral("\n \n\t 첫 줄입니다  \n둘째 줄\n셋째 줄"), QStringLiteral("첫 줄입니다")},
        {QStringLiteral("  한 줄뿐  "), QStringLiteral("한 줄뿐")},
        {QStringLiteral("윈도우 줄\r\n다음"), QStringLiteral("윈도우 줄")},
        {fifty, fifty},
        {fifty + QStringLiteral("나"), fifty + QStringLiteral("...")},
        {QStringLiteral(" \n "), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getTitle(c.content), c.title) << c.content.toStdString();
}

// Records the controller's focus and fill signals beside what the host records. The list is not
// loaded by SetUp; a test calls startAndList or plays the start itself.
class SuggestionControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // DataHome is static and outlives a test, so it is reset at both ends and the member is
        // set only after the reset.
        DataHome::reset();
        auto me = std::make_shared<Staff>();
        me->idstaff = 101;
        DataHome::signedInStaff = me;
        // The flag is true when the focus belongs in the add panel and false for the edit panel.
        QObject::connect(&controller, &SuggestionController::focusRequested, &controller,
                         [this](bool onAdd) { focused.push_back(onAdd); });
        QObject::connect(&controller, &SuggestionController::editFilled, &controller,
                         [this](const QString &text) { filled.push_back(text); });
    }
    void TearDown() override { DataHome::reset(); }

    // Virtual time is moved by exactly the first load's delay, which puts the list request out;
    // only then is there something to answer.
    void startAndList(const char *reply = kRows)
    {
        controller.start();
        host.virtualTimers.advance(SuggestionController::kFirstLoadDelayMs);
        host.server.answer("SUGGLISTGET", reply);
    }
    QVariant data(int row, int role) { return controller.model().index(row, 0).data(role); }

    // Declared before the controller, which is built on it, so the host is there for the
    // controller's whole life.
    RecordingHost host;
    SuggestionController controller{host};
    std::vector<bool> focused;
    std::vector<QString> filled;
};

TEST_F(SuggestionControllerTest, ListsTheSignedInMembersReports100msAfterStart)
{
    controller.start();
    // Plain numbers, not kFirstLoadDelayMs, so a changed delay fails here: nothing is sent at 99
    // ms, and the request is out at 100.
    host.virtualTimers.advance(99);
    EXPECT_TRUE(host.server.sent.empty());
    host.virtualTimers.advance(1);
    // Bodies are compared as text, so the order of the keys and the spacing count too.
    EXPECT_EQ(host.server.last("SUGGLISTGET").body, QStringLiteral(R"({"data":{"idstaff":101}})"));
    host.server.answer("SUGGLISTGET", kRows);
    ASSERT_EQ(controller.model().rowCount(), 2);
    EXPECT_TRUE(data(0, SuggestionModel::AnsweredRole).toBool());
    EXPECT_FALSE(data(1, SuggestionModel::AnsweredRole).toBool());
    EXPECT_EQ(data(1, SuggestionModel::TitleRole).toString(), QStringLiteral("영수증 제목"));
    EXPECT_EQ(data(1, SuggestionModel::NumberRole).toString(), QStringLiteral("451"));

    // A number is an id, never grouped like an amount.
    controller.onLoadSuggestionListSelected();
    // Grouped, this id would read "1,010"; the three digits of 451 above could not show the
    // difference.
    host.server.answer("SUGGLISTGET", R"({"result":0,"data":[{"idsuggestion":1010,"idstaff":101,"name":"데모관리자",
      "content":"지도","regdate":"2026-12-05 10:00:00","idstaffman":0,"nameman":null,"answer":"","answerdate":null}]})");
    ASSERT_EQ(controller.model().rowCount(), 1);
    EXPECT_EQ(data(0, SuggestionModel::NumberRole).toString(), QStringLiteral("1010"));

    controller.onLoadSuggestionListSelected();
    // Null data counts as an empty list and clears the cards of the load before.
    host.server.answer("SUGGLISTGET", R"({"result":0,"data":null})");
    EXPECT_EQ(controller.model().rowCount(), 0);
    controller.onLoadSuggestionListSelected();
    // std::nullopt plays a request that got no reply, which is told in a notice.
    host.server.answer("SUGGLISTGET", std::nullopt);
    EXPECT_EQ(host.notices.last(), kNoReplyText);
}

TEST_F(SuggestionControllerTest, RegistrationChecksAsksSendsTheTrimmedTextAndReloads)
{
    startAndList();
    controller.openAddPanel();
    EXPECT_EQ(focused.back(), true);
    // Trimmed, one character is left, which is too short: an alert comes and no question is asked.
    controller.onAddSuggestionSelect(QStringLiteral(" 가 \n"));
    EXPECT_EQ(host.lastAlert(), kContentTooShortText);
    // Cleared while the alert is still open, so the single true expected below can only come from
    // closing it.
    focused.clear();
    host.closeAlert();
    EXPECT_EQ(focused, std::vector<bool>{true});
    EXPECT_TRUE(host.questions.empty());

    controller.onAddSuggestionSelect(QStringLiteral("\n 검색이 느립니다 \n"));
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("등록하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("SUGGADD").body,
              QStringLiteral(R"({"data":{"idstaff":101,"contents":"검색이 느립니다"}})"));
    // A refusal leaves the panel open, so the registration can be tried again, as the next step
    // does.
    host.server.answer("SUGGADD", R"({"result":-1,"message":"등록 실패"})");
    EXPECT_TRUE(controller.addPanelOpen());

    controller.onAddSuggestionSelect(QStringLiteral("검색이 느립니다"));
    host.answerYes();
    host.server.answer("SUGGADD", R"({"result":1001})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("등록하였습니다."));
    EXPECT_FALSE(controller.addPanelOpen());
    // One load from the start and one after the success; the refused attempt asked for none.
    EXPECT_EQ(host.server.count("SUGGLISTGET"), 2);
}

// When the reply is lost the controller cannot know whether the report was stored. It loads the
// list and looks for a card that has the sent text and was not there before.
TEST_F(SuggestionControllerTest, ARegistrationWithoutAReplyIsLookedUpInTheListBeforeItIsOfferedAgain)
{
    // Both cards carry the same text, so only the new id 1001 shows that the registration arrived.
    const QByteArray listed = R"({"result":0,"data":[
      {"idsuggestion":1001,"idstaff":101,"name":"데모관리자","content":"검색이 느립니다","regdate":"2026-12-05 09:00:00",
       "idstaffman":0,"nameman":null,"answer":"","answerdate":null},
      {"idsuggestion":451,"idstaff":101,"name":"데모관리자","content":"검색이 느립니다","regdate":"2026-12-02 10:00:00",
       "idstaffman":0,"nameman":null,"answer":"","answerdate":null}]})";
    // Serves as the list before the write as well, which is what makes 451 an older card.
    const QByteArray onlyOld = R"({"result":0,"data":[
      {"idsuggestion":451,"idstaff":101,"name":"데모관리자","content":"검색이 느립니다","regdate":"2026-12-02 10:00:00",
       "idstaffman":0,"nameman":null,"answer":"","answerdate":null}]})";
    struct Case
    {
        const char *what;
        ReplyBytes reloaded;
        LostWrite told;
    };
    const Case cases[] = {
        {"a new card with the text", listed, LostWrite::applied},
        {"the same text only on an older card", onlyOld, LostWrite::notApplied},
        {"the list is lost too", std::nullopt, LostWrite::unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host and controller for each case, so the counts below start from zero; the
        // member set in SetUp still applies.
        RecordingHost h;
        SuggestionController ctl{h};
        // Loads the list directly, without start() and its delay.
        ctl.onLoadSuggestionListSelected();
        h.server.answer("SUGGLISTGET", ReplyBytes(onlyOld));
        ctl.openAddPanel();
        ctl.onAddSuggestionSelect(QStringLiteral(" 검색이 느립니다 "));
        h.answerYes();
        h.server.answer("SUGGADD", std::nullopt);
        // The controller asks for the list by itself: the first load and this lookup make 2. It is
        // asserted because the next line answers that request.
        ASSERT_EQ(h.server.count("SUGGLISTGET"), 2);
        h.server.answer("SUGGLISTGET", c.reloaded);
        EXPECT_EQ(h.alerts, QStringList{lostWriteText(QStringLiteral("오류/불편/제안 등록"), c.told)});
        EXPECT_TRUE(h.notices.isEmpty());
        // The panel closes only when the report was found; if it was not found or remains unknown,
        // the panel stays open for another try.
        EXPECT_EQ(ctl.addPanelOpen(), c.told != LostWrite::applied);
        // The lost request is not sent again by itself, which could store the report twice.
        EXPECT_EQ(h.server.count("SUGGADD"), 1);
    }
}

TEST_F(SuggestionControllerTest, AnEditedTextPastTheEditLimitIsNamedButTheStoredOneGoesBackWhole)
{
    // 20 characters over the edit limit. Plain 'x' needs no escaping in JSON, so the length is the
    // same in the reply and in the field.
    const std::string stored(SuggestionController::kEditLimit + 20, 'x');
    const std::string reply = R"({"result":0,"data":[{"idsuggestion":451,"idstaff":101,"name":"데모관리자","content":")"
                              + stored
                              + R"(","regdate":"2026-12-02 10:00:00","idstaffman":0,"nameman":null,"answer":"",)"
                                R"("answerdate":null}]})";
    startAndList(reply.c_str());
    controller.onSuggestionUpdateSelected(451);
    ASSERT_EQ(filled.back().size(), qsizetype(stored.size()));
    // One more character makes the text differ from the stored one, so the limit applies and the
    // alert gives the length as limit + 21.
    controller.onUpdateSuggestionSelect(filled.back() + QChar(u'y'));
    EXPECT_EQ(host.lastAlert(), tooLongText(QStringLiteral("내용은"), SuggestionController::kEditLimit,
                                            SuggestionController::kEditLimit + 21));
    EXPECT_TRUE(host.questions.empty());
    // Unchanged, the same text passes although it is 20 over the limit, and it is sent without
    // being cut.
    controller.onUpdateSuggestionSelect(filled.back());
    host.answerYes();
    EXPECT_NE(host.server.last("SUGGCHG").body.indexOf(QString::fromStdString(stored)), -1);
}

TEST_F(SuggestionControllerTest, ChangeFillsTheStoredTextAndSendsAndShowsTheTrimmedOne)
{
    startAndList();
    controller.openAddPanel();
    // Opening the edit panel closes the add panel and moves the focus to the edit field.
    controller.onSuggestionUpdateSelected(451);
    EXPECT_FALSE(controller.addPanelOpen());
    EXPECT_TRUE(controller.editPanelOpen());
    // The field gets the text as stored, with its blanks and line break; trimming happens only on
    // sending.
    EXPECT_EQ(filled, std::vector<QString>{QStringLiteral(" 영수증 제목 \n")});
    EXPECT_EQ(focused.back(), false);

    controller.onUpdateSuggestionSelect(QStringLiteral("  영수증 메일 제목을 바꾸고 싶습니다 \n"));
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("변경하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("SUGGCHG").body,
              QStringLiteral(R"({"data":{"idstaff":101,"idsuggestion":451,"contents":"영수증 메일 제목을 바꾸고 싶습니다"}})"));
    host.server.answer("SUGGCHG", R"({"result":451})");
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_EQ(host.notices.last(), QStringLiteral("변경하였습니다."));
    // The reply carries no text, so the card takes the one that was sent, trimmed. The list is not
    // loaded again, as the count of 1 shows.
    EXPECT_EQ(data(1, SuggestionModel::ContentRole).toString(), QStringLiteral("영수증 메일 제목을 바꾸고 싶습니다"));
    EXPECT_EQ(host.server.count("SUGGLISTGET"), 1);
}

TEST_F(SuggestionControllerTest, AnAnsweredReportIsNeverChangedButMayBeRemoved)
{
    startAndList();
    // "변경" on an answered card only selects it: no panel opens and no text is filled in.
    controller.onSuggestionUpdateSelected(452);
    EXPECT_EQ(controller.model().selectedId(), 452);
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_TRUE(filled.empty());

    // An answer that arrives while the report is being edited closes the panel.
    controller.onSuggestionUpdateSelected(451);
    controller.onLoadSuggestionListSelected();
    QByteArray answered(kRows);
    // Only 451 has an empty answer, so the replacement leaves 452 as it was.
    answered.replace(R"("answer":"",)", R"("answer":"확인했습니다.",)");
    host.server.answer("SUGGLISTGET", ReplyBytes(answered));
    EXPECT_FALSE(controller.editPanelOpen());
    // With the panel closed there is no report to change, so a late submit sends nothing.
    controller.onUpdateSuggestionSelect(QStringLiteral("바꾼 내용"));
    EXPECT_EQ(host.server.count("SUGGCHG"), 0);

    controller.onSuggestionRemoveSelect(452);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("정말로 삭제하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("SUGGDEL").body, QStringLiteral(R"({"data":{"idstaff":101,"idsuggestion":452}})"));
    host.server.answer("SUGGDEL", R"({"result":452})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("삭제하였습니다."));
    // The start, the reload above and the one after the removal make 3.
    EXPECT_EQ(host.server.count("SUGGLISTGET"), 3);
}

TEST_F(SuggestionControllerTest, AClickClosesTheEditPanelAndAReloadClosesTheCardButKeepsTheSelection)
{
    startAndList();
    controller.onSuggestionUpdateSelected(451);
    // Selecting closes the panel without sending anything and opens the card, which
    // SelectedRowRole reports.
    controller.onSuggestionSelected(451); // even the card being edited
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_TRUE(data(1, SelectedRowRole).toBool());

    // Pressing "변경" again refills the field from the stored text.
    controller.onSuggestionUpdateSelected(451);
    EXPECT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled.back(), QStringLiteral(" 영수증 제목 \n"));

    controller.onLoadSuggestionListSelected();
    host.server.answer("SUGGLISTGET", kRows);
    // The selected id and the open card are separate: after the reload 451 is still selected, but
    // SelectedRowRole is false. The edit panel stays open because its report is still listed and
    // unanswered.
    EXPECT_EQ(controller.model().selectedId(), 451);
    EXPECT_FALSE(data(1, SelectedRowRole).toBool());
    EXPECT_TRUE(controller.editPanelOpen());

    controller.onLoadSuggestionListSelected();
    // With 451 gone from the list, both the selection and the edit panel that depended on it go
    // too.
    host.server.answer("SUGGLISTGET", R"({"result":0,"data":[]})");
    EXPECT_FALSE(controller.model().selectedId());
    EXPECT_FALSE(controller.editPanelOpen());
}

} // namespace
} // namespace tavlin
