/*
 * Drives the customer screen's controller with no widgets: a test calls what the screen would
 * call, and a RecordingHost keeps the requests, questions, alerts and notices that result. Nothing
 * comes back by itself. A request waits until the test hands its command a reply, a question waits
 * for answerYes, and the first search waits for virtual time to be advanced. The memo key and the
 * signed-in staff live in DataHome, which is static and therefore reset around each test. What the
 * panels would draw arrives as signals, which the fixture collects in order so that back() is the
 * latest.
 */
#include "test_branch.h"
#include "core/customers/man_customer_controller.h"

#include "core/home/data_home.h"
#include "core/kit/input_checks.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavlin {
namespace {

using testing::RecordingHost;
using Action = ManCustomerController::RowAction;

constexpr auto kFieldKey = "0123456789abcdef0123456789abcdef";
// Compared whole with the alert text, both for the row buttons and for saving a customer.
const QString kNoCallRight = QStringLiteral("콜관리 권한이 없습니다");

// Two customers of a branch; 301 has an encrypted memo, 302 none.
ReplyBytes rowsReply(const QString &memo301, const char *name301 = "홍길동")
{
    nlohmann::json rows = nlohmann::json::array();
    // The two rows differ in shape on purpose of the checks below: mileage is a string here and a
    // number in 302, and 302 leaves out idbranch, private_note and regdate. Branch 99 is not a
    // branch these tests search in, so a value taken from the row would stand out against 11.
    rows.push_back({{"idcustomer", 301}, {"idbranch", 99}, {"name", name301}, {"telno", "01055551001"},
                    {"mileage", "5000"}, {"private_note", memo301.toStdString()}, {"email", "a@example.com"},
                    {"regdate", "2026-03-01 12:00:00"}});
    rows.push_back({{"idcustomer", 302}, {"name", "김철수"}, {"telno", "01055551002"}, {"mileage", 6500},
                    {"email", ""}});
    // Result 0 marks a success; the refusal further down uses -1 with a message.
    return ReplyBytes(QByteArray::fromStdString(nlohmann::json{{"result", 0}, {"data", rows}}.dump()));
}

nlohmann::json sentData(RecordingHost &host, const char *command)
{
    // Looks at the last request of that command only, so a test that must rule out a second one
    // also checks count().
    return nlohmann::json::parse(host.server.last(command).body.toStdString())["data"];
}

class ManCustomerControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataHome::reset();
        AppConfig config;
        // The key has to be set before startListed runs, because its default argument already
        // encodes a memo.
        config.fieldKey = QByteArray(kFieldKey);
        DataHome::setConfig(config);
        // Staff 101 is the sender expected in the request bodies. The controller is a member and
        // so is built before this runs; a branch list read in its constructor would miss the
        // branches set here.
        auto me = std::make_shared<Staff>();
        me->idstaff = 101;
        me->idbranch = 1;
        // The refusals are tested by changing host.signedIn while this flag stays true, so the
        // controller has to go by the host's rights.
        me->manCall = true;
        me->branch = {testing::branch(1, "타블린 본사", "0215880000", 3), testing::branch(11, "강남점", "0234560011"),
                      testing::branch(12, "서초점", "0234560012")};
        DataHome::signedInStaff = me;
        // Each emission is appended, so a test can check both how often a form was filled and what
        // the last one held.
        QObject::connect(&controller, &ManCustomerController::editFilled, &controller,
                         [this](const CustomerEditForm &form, MemoFace face) { filled.push_back({form, face}); });
        QObject::connect(&controller, &ManCustomerController::focusRequested, &controller,
                         [this](CustomerField field) { focused.push_back(field); });
    }
    void TearDown() override { DataHome::reset(); }

    // Opened from the board on branch 11, the search answered with the two customers.
    void startListed(const QString &memo = DataHome::encode(QStringLiteral("단골, 조용한 운행")))
    {
        // A start with a keyword only schedules the search. Virtual time must pass
        // kFirstSearchDelayMs before the request exists, and only then is there something to
        // answer. The branch given here, 11, is the one the listed customers are expected to
        // carry.
        controller.start(11, QStringLiteral("010"));
        host.virtualTimers.advance(ManCustomerController::kFirstSearchDelayMs);
        host.server.answer("CUSTSRCH", rowsReply(memo));
    }
    // The id must be in the table at the time of the call, since the lookup's result is
    // dereferenced directly. Call it again after a reply instead of keeping the reference.
    const Customer &listed(int idcustomer) { return controller.model().customer(idcustomer)->customer; }

    // Declared before the controller, which is built from it, so it is constructed first and
    // destroyed last.
    RecordingHost host;
    ManCustomerController controller{host};
    std::vector<std::pair<CustomerEditForm, MemoFace>> filled;
    std::vector<CustomerField> focused;
};

TEST_F(ManCustomerControllerTest, StartUpFollowsItsArguments)
{
    struct Case
    {
        const char *what;
        int idbranch;
        const char *telno;
        int selected;           // the branch the picker shows
        const char *searchBody; // nothing: no search is sent
    };
    // Branch 12 is one of the staff's branches and is taken over. Branch 77 is not among 1, 11 and
    // 12, so the picker stays on 1 and the search goes out for branch 1, not for 77. The keyword
    // with spaces around it shows that it is trimmed before it is kept and sent.
    const Case cases[] = {
        {"the menu", 0, "", 1, nullptr},
        {"the board, an own branch", 12, " 01055551002 ", 12,
         R"({"data":{"idbranch":12,"keyword":"01055551002"}})"},
        {"the board, a branch not offered", 77, "01055551002", 1,
         R"({"data":{"idbranch":1,"keyword":"01055551002"}})"},
    };
    for (const Case &c : cases) {
        // A new host and controller for each case, so that neither the request count nor a waiting
        // timer carries over from the case before.
        RecordingHost h;
        ManCustomerController screen(h);
        screen.start(c.idbranch, QString::fromUtf8(c.telno));
        EXPECT_EQ(screen.picker().selectedId(), c.selected) << c.what;
        EXPECT_EQ(screen.startKeyword(), QString::fromUtf8(c.telno).trimmed()) << c.what;
        // Long enough for the first search to leave. In the menu case it also shows that no search
        // was merely waiting.
        h.virtualTimers.advance(1000);
        if (!c.searchBody) {
            EXPECT_TRUE(h.server.sent.empty()) << c.what;
            continue;
        }
        // Stops here if there is no request, since the lines below read the last one.
        ASSERT_EQ(h.server.count("CUSTSRCH"), 1) << c.what;
        // The body is compared as text, so an extra field or another order of the keys fails as
        // well.
        EXPECT_EQ(h.server.last("CUSTSRCH").body, QString::fromUtf8(c.searchBody)) << c.what;
        EXPECT_TRUE(h.server.last("CUSTSRCH").showProgress) << c.what;
    }
}

TEST_F(ManCustomerControllerTest, RowsReadWithTheSelectedBranchAndTheMemoDecrypted)
{
    // The default memo is encrypted in the reply, so reading it back as plain text below proves
    // the decryption.
    startListed();
    ASSERT_EQ(controller.model().rowCount(), 2);
    EXPECT_EQ(listed(301).idbranch, 11); // the row's own "idbranch" is not read
    EXPECT_EQ(listed(301).privateNote, "단골, 조용한 운행");
    EXPECT_EQ(listed(301).mileage, 5000);
    // The model keeps raw values and formats them for display: the mileage "5000" is read as the
    // number 5000 and drawn as 5,000, and the telephone digits gain their hyphens.
    const QModelIndex first = controller.model().index(0, 0);
    EXPECT_EQ(first.siblingAtColumn(ManCustomerModel::Telno).data().toString(), QStringLiteral("010-5555-1001"));
    EXPECT_EQ(first.siblingAtColumn(ManCustomerModel::Mileage).data().toString(), QStringLiteral("5,000"));

    // An empty keyword is sent as it is; an empty reply empties the table.
    controller.onLoadCustomerListSelected(QStringLiteral("  "));
    EXPECT_EQ(sentData(host, "CUSTSRCH")["keyword"], "");
    // The reply has no "data" at all, which counts as an empty list and not as a failure.
    host.server.answer("CUSTSRCH", R"({"result":0})");
    EXPECT_EQ(controller.model().rowCount(), 0);
}

TEST_F(ManCustomerControllerTest, RowButtonsSelectTheRowFirstAndNeedTheCallRightButForTheEditPanel)
{
    struct Case
    {
        Action action;
        bool refusedWithoutRight;
    };
    // Five actions with and without the right make ten runs. Edit is the one that stays open
    // without it, because its panel can withhold the memo instead.
    const Case cases[] = {{Action::mileage, true}, {Action::callHistory, true}, {Action::payments, true},
                          {Action::push, true},    {Action::edit, false}};
    for (bool withRight : {false, true}) {
        for (const Case &c : cases) {
            RecordingHost h;
            // Only the third flag varies and the others stay false, so the buttons must depend on
            // no other right.
            h.signedIn = StaffRights{false, false, withRight, false};
            ManCustomerController screen(h);
            std::vector<QString> opened;
            // The signals are written out as text so that one comparison covers which was emitted,
            // how often and with which arguments. The order of the ids differs: the call history
            // gives branch then customer, the payments customer then branch.
            QObject::connect(&screen, &ManCustomerController::mileageRequested, &screen,
                             [&](int id) { opened.push_back(QStringLiteral("mileage %1").arg(id)); });
            QObject::connect(&screen, &ManCustomerController::callHistoryRequested, &screen,
                             [&](int b, int id, const QString &t) { opened.push_back(QStringLiteral("calls %1 %2 %3").arg(b).arg(id).arg(t)); });
            QObject::connect(&screen, &ManCustomerController::paymentsRequested, &screen,
                             [&](int id, int b, const QString &t) { opened.push_back(QStringLiteral("payments %1 %2 %3").arg(id).arg(b).arg(t)); });
            // With a branch given, an empty keyword still starts a search, unlike the menu case
            // with branch 0. Advancing by 0 runs what is already due.
            screen.start(11, QString());
            h.virtualTimers.advance(0);
            h.server.answer("CUSTSRCH", rowsReply({}));
            screen.onRowAction(c.action, 302);

            const auto what = ::testing::Message() << "action " << int(c.action) << (withRight ? " with" : " without");
            // The row is selected and highlighted even when the action is refused, so this is
            // checked for each run.
            ASSERT_TRUE(screen.selected()) << what;
            EXPECT_EQ(screen.selected()->customer.idcustomer, 302) << what;
            EXPECT_EQ(screen.model().selectedKey(), 302) << what;
            const bool refused = c.refusedWithoutRight && !withRight;
            // Comparing the whole list shows that a refusal alerts exactly once and that an
            // allowed action does not alert.
            EXPECT_EQ(h.alerts, refused ? QStringList{kNoCallRight} : QStringList()) << what;
            EXPECT_EQ(screen.pushPanelShown(), c.action == Action::push && !refused) << what;
            EXPECT_EQ(screen.editPanelOpen(), c.action == Action::edit) << what;
            // Stays empty for push, edit and refused actions, so a stray signal from those fails
            // the comparison below.
            std::vector<QString> expected;
            if (!refused && c.action == Action::mileage)
                expected = {QStringLiteral("mileage 302")};
            if (!refused && c.action == Action::callHistory)
                expected = {QStringLiteral("calls 11 302 01055551002")};
            if (!refused && c.action == Action::payments)
                expected = {QStringLiteral("payments 302 11 01055551002")};
            EXPECT_EQ(opened, expected) << what;
        }
    }
}

TEST_F(ManCustomerControllerTest, TheMemoTravelsEncryptedAndOnlyMembersWithTheCallRightSeeIt)
{
    startListed();
    // Pressing edit fills the form once, with the memo already decrypted, and puts the keyboard in
    // the name.
    controller.onRowAction(Action::edit, 301);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].first.memo, QStringLiteral("단골, 조용한 운행"));
    EXPECT_EQ(filled[0].second, MemoFace::shown);
    EXPECT_EQ(focused.back(), CustomerField::name);

    // The spaces around the values must be gone from what is sent.
    CustomerEditForm form{QStringLiteral(" 홍길순 "), QStringLiteral(" h@example.com "), QStringLiteral(" 새 메모 ")};
    controller.onUpdateCustomerSelect(form);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("홍길동의 정보를 변경하시겠습니까?")); // the stored name
    host.answerYes();
    const auto sent = sentData(host, "CUSTCHG");
    EXPECT_EQ(sent["idstaff"], 101);
    EXPECT_EQ(sent["idcustomer"], 301);
    EXPECT_EQ(sent["name"], "홍길순");
    EXPECT_EQ(sent["email"], "h@example.com");
    // The memo is decoded and not compared with a fixed cipher text, so the test does not depend
    // on the encoding's exact output.
    const QString wire = QString::fromStdString(sent["private_note"].get<std::string>());
    EXPECT_FALSE(wire.contains(QStringLiteral("새 메모")));
    EXPECT_EQ(DataHome::decode(wire).value(), QStringLiteral("새 메모"));
    // The row, the selected customer and the panel change after this reply. No new search is
    // answered, so the values come from the form that was saved, trimmed.
    host.server.answer("CUSTCHG", R"({"result":0})");
    EXPECT_EQ(listed(301).name, "홍길순");
    EXPECT_EQ(listed(301).privateNote, "새 메모");
    EXPECT_EQ(controller.selected()->customer.name, "홍길순");
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("변경하였습니다.")});

    // Without the call right the panel opens with the memo withheld, and saving is refused.
    host.signedIn = StaffRights{false, false, false, false};
    // The right is taken away while the controller is running, so it must be looked up at each
    // action and not remembered from the start.
    controller.onRowAction(Action::edit, 301);
    EXPECT_EQ(filled.back().second, MemoFace::withheld);
    EXPECT_TRUE(filled.back().first.memo.isEmpty());
    controller.onUpdateCustomerSelect(form);
    EXPECT_EQ(host.lastAlert(), kNoCallRight);
    // Still the one request from the save above.
    EXPECT_EQ(host.server.count("CUSTCHG"), 1);
}

TEST_F(ManCustomerControllerTest, AMemoThatDoesNotDecryptIsSaidSoAndNeverSavedOver)
{
    // Plain text in place of a cipher text, so decoding it fails.
    startListed(QStringLiteral("not-a-cipher-text"));
    ASSERT_EQ(controller.model().rowCount(), 2); // the row still lists
    controller.onRowAction(Action::edit, 301);
    EXPECT_EQ(filled.back().second, MemoFace::unreadable);
    EXPECT_TRUE(filled.back().first.memo.isEmpty());
    // The name is valid and the memo is empty, as the panel showed it. Saving this form would
    // replace the stored memo with nothing, so the refusal has to come before the question and the
    // request.
    controller.onUpdateCustomerSelect({QStringLiteral("홍길동"), {}, {}});
    EXPECT_EQ(host.lastAlert(), memoUnreadableText());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("CUSTCHG"), 0);
}

TEST_F(ManCustomerControllerTest, ChangeChecksTheNameAndAnEmptyMemoGoesEmpty)
{
    startListed({});
    controller.onRowAction(Action::edit, 302);
    // The length counts after trimming: " 김 " is one character and refused, while "김철" below is
    // two and accepted.
    controller.onUpdateCustomerSelect({QStringLiteral(" 김 "), {}, {}});
    EXPECT_EQ(host.lastAlert(), kNameTooShortText);
    host.closeAlert();
    EXPECT_EQ(focused.back(), CustomerField::name);
    controller.onUpdateCustomerSelect({QStringLiteral("김철"), {}, {}});
    host.answerYes();
    // An empty memo is sent as an empty string, not as the encryption of one.
    EXPECT_EQ(sentData(host, "CUSTCHG")["private_note"], "");
    // A refusal keeps the panel open with its input.
    host.server.answer("CUSTCHG", R"({"result":-1,"message":"변경할 수 없습니다."})");
    EXPECT_TRUE(controller.editPanelOpen());
    // The typed name was "김철"; the row keeps the old one because the server refused the change.
    EXPECT_EQ(listed(302).name, "김철수");
}

// The call editor's memo has no limit, so a stored memo may be longer than this panel takes:
// it goes back whole when left alone; a memo the operator wrote past the limit is named.
TEST_F(ManCustomerControllerTest, AStoredMemoPastTheLimitGoesBackWholeAndAnOverlongEditIsNamed)
{
    // A hundred characters past the limit, so a memo cut to fit anywhere on the way would not
    // compare equal.
    const QString stored = QString(kCustomerMemoLimit + 100, QChar(u'메'));
    startListed(DataHome::encode(stored));
    controller.onRowAction(Action::edit, 301);
    ASSERT_EQ(filled.back().first.memo, stored);

    // One character over the limit and different from the stored memo, so it counts as the
    // operator's own edit. The limit applies to such edits only; text equal to the stored memo
    // passes at its full length.
    controller.onUpdateCustomerSelect({QStringLiteral("홍길순"), {}, stored.left(kCustomerMemoLimit + 1)});
    EXPECT_EQ(host.lastAlert(), tooLongText(QStringLiteral("내부메모는"), kCustomerMemoLimit, kCustomerMemoLimit + 1));
    // The focus is looked at once the alert is closed, the point by which the controller must have
    // asked for it.
    host.closeAlert();
    EXPECT_EQ(focused.back(), CustomerField::memo);
    EXPECT_TRUE(host.questions.empty());

    // Only the name changed: the memo is sent as stored.
    controller.onUpdateCustomerSelect({QStringLiteral("홍길순"), {}, stored});
    host.answerYes();
    const QString wire = QString::fromStdString(sentData(host, "CUSTCHG")["private_note"].get<std::string>());
    EXPECT_EQ(DataHome::decode(wire).value(), stored);
}

TEST_F(ManCustomerControllerTest, ANewSearchRefreshesTheSelectedCustomerByIdAndABranchChangeClearsIt)
{
    startListed({});
    controller.onRowAction(Action::edit, 301);
    controller.onLoadCustomerListSelected(QStringLiteral("홍"));
    // Customer 301 comes back under a new name, and the selected customer has to follow by id.
    host.server.answer("CUSTSRCH", rowsReply({}, "홍길동2"));
    EXPECT_EQ(controller.selected()->customer.name, "홍길동2");
    EXPECT_EQ(controller.model().selectedKey(), 301);

    // Gone from the table: still the panels' customer.
    controller.onLoadCustomerListSelected(QStringLiteral("없음"));
    host.server.answer("CUSTSRCH", R"({"result":0,"data":[]})");
    ASSERT_TRUE(controller.selected());
    EXPECT_EQ(controller.selected()->customer.idcustomer, 301);
    // The highlight belongs to the table and goes with the row, while the selected customer
    // belongs to the panels and stays.
    EXPECT_FALSE(controller.model().selectedKey());

    // Counted before the branch changes, to show that the change itself sends nothing.
    const int sent = int(host.server.sent.size());
    controller.picker().select(controller.picker().items()[2]);
    EXPECT_FALSE(controller.selected());
    EXPECT_EQ(int(host.server.sent.size()), sent); // the user searches again
    EXPECT_TRUE(controller.editPanelOpen());
}

TEST_F(ManCustomerControllerTest, AClickOnTheHighlightedRowTakesOnlyTheHighlight)
{
    startListed({});
    // The push button both selects and highlights 302, so the click that follows meets a row that
    // is already highlighted.
    controller.onRowAction(Action::push, 302);
    controller.onRowClicked(302);
    EXPECT_FALSE(controller.model().selectedKey());
    ASSERT_TRUE(controller.selected());
    EXPECT_TRUE(controller.pushPanelShown());
    // A click on another row replaces the selected customer.
    controller.onRowClicked(301);
    EXPECT_EQ(controller.selected()->customer.idcustomer, 301);
}

TEST_F(ManCustomerControllerTest, TheLedgerBalanceComesBackIntoTheRow)
{
    startListed({});
    // The balance is written to the row by customer id, here 6500 becoming 12000, with no new
    // search.
    controller.onMileageReturned(302, 12000);
    EXPECT_EQ(listed(302).mileage, 12000);
    EXPECT_EQ(controller.model().index(1, ManCustomerModel::Mileage).data().toString(), QStringLiteral("12,000"));
    // A negative balance is ignored and the row keeps its 12000.
    controller.onMileageReturned(302, -1);
    EXPECT_EQ(listed(302).mileage, 12000);
}

TEST_F(ManCustomerControllerTest, APushMessageIsCheckedAskedAndSentKeepingThePanel)
{
    startListed({});
    controller.onRowAction(Action::push, 301);
    controller.onSendMessageSelect(QStringLiteral("안"), QStringLiteral("내용입니다"));
    EXPECT_EQ(host.lastAlert(), kTitleTooShortText);
    host.closeAlert();
    EXPECT_EQ(focused.back(), CustomerField::title);
    // The title now has two characters and passes; the content is one character once trimmed and
    // is refused.
    controller.onSendMessageSelect(QStringLiteral("안내"), QStringLiteral(" 내 "));
    EXPECT_EQ(host.lastAlert(), kContentTooShortText);
    host.closeAlert();
    EXPECT_EQ(focused.back(), CustomerField::content);
    controller.onSendMessageSelect(QStringLiteral(" 안내 "), QStringLiteral("이번 주 할인"));
    // The question names the customer by formatted telephone number.
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("010-5555-1001에게 푸시메시지를 발송하시겠습니까?"));
    host.answerYes();
    const auto sent = sentData(host, "CUSTFCM");
    // The whole data object is compared, so the title must arrive trimmed and no further field may
    // be sent.
    EXPECT_EQ(sent, (nlohmann::json{{"idstaff", 101}, {"idcustomer", 301}, {"title", "안내"}, {"content", "이번 주 할인"}}));
    host.server.answer("CUSTFCM", R"({"result":0})");
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("발송하였습니다.")});
    // Unlike the edit panel, which closes after a save, this one stays open for another message.
    EXPECT_TRUE(controller.pushPanelShown());
}

} // namespace
} // namespace tavlin
