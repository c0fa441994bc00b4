/*
 * Runs the driver screen's controller on a recording host: the tests advance virtual timers by
 * hand, feed replies to commands by name and answer the questions themselves. Except for the
 * listing test, each begins with startAndList, which leaves the three rows of kRows loaded, then
 * calls the handlers a screen would call. A write goes through form check, question, yes, request
 * and reply, and each test has to walk those steps in that order. Results are read from the
 * recorded bodies, alerts and notices and from the model. The signed-in member is static state in
 * DataHome, so the fixture resets it before and after each test.
 */
#include "test_branch.h"
#include "core/kit/list_roles.h"
#include "core/drivers/man_driver_controller.h"

#include "core/home/data_home.h"
#include "records/people/staff.h"
#include "recording_host.h"
#include "core/screen_base/lost_write.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::RecordingHost;

// Goes out as idstaff in the write bodies, so the expected JSON texts below repeat this number.
constexpr int kMe = 101;

// Three drivers of 강남점.
constexpr auto kRows = R"({"result":0,"data":[
  {"iddriver":201,"regcode":"D1001","name":"최도현","telno":"01071110001","insur_name":"삼성화재",
   "insur_no":"INS-1","regdate":""},
  {"iddriver":202,"regcode":"D1002","name":"정우진","telno":"01071110002","insur_name":"현대해상",
   "insur_no":"INS-2","regdate":""},
  {"iddriver":203,"regcode":"","name":"강지훈","telno":"01071110003"}]})";

// A valid form that is deliberately untidy: blanks around the texts and dashes in the phone. A
// test that expects "D77" and "01033334444" therefore also proves the trimming and the digit
// filter.
DriverForm newDriver()
{
    return {QStringLiteral(" 홍대리 "), QStringLiteral("010-3333-4444"), QStringLiteral(" D77 "),
            QStringLiteral(" 삼성화재 "), QStringLiteral(" INS-9 ")};
}

// Signs in one member with two branches and records two controller signals, which lets a test
// check which field was focused and what the edit panel was filled with.
class ManDriverControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears whatever an earlier test left in the static state before this member is put
        // there.
        DataHome::reset();
        auto me = std::make_shared<Staff>();
        me->idstaff = kMe;
        // Branch 11 is the member's own and also the first in the list, and the first load asks
        // for it. Branch 12 exists to be switched to.
        me->idbranch = 11;
        me->branch = {testing::branch(11, "강남점", "0234560011"), testing::branch(12, "서초점", "0234560012")};
        DataHome::signedInStaff = me;
        // The screen needs no right: a member without any still writes.
        host.signedIn = StaffRights{};
        // Sender and receiver live in one thread, so the lambdas run during the emit and the
        // vectors are already filled when a handler call returns.
        QObject::connect(&controller, &ManDriverController::focusRequested, &controller,
                         [this](DriverField field, bool onAdd) { focused.push_back({field, onAdd}); });
        QObject::connect(&controller, &ManDriverController::editFilled, &controller,
                         [this](const DriverForm &form) { filled.push_back(form); });
    }
    void TearDown() override { DataHome::reset(); }

    // The timer has to run out first, because only then is there a DRVLIST request to answer. This
    // load counts as one DRVLIST in the later count checks.
    void startAndList()
    {
        controller.start();
        host.virtualTimers.advance(ManDriverController::kFirstLoadDelayMs);
        host.server.answer("DRVLIST", kRows);
    }
    // Looks up by driver id rather than by row, so the result does not depend on the list order.
    const Driver2 *driver(int iddriver) { return controller.model().find(iddriver); }
    // Reads the display text, which can differ from the stored value: a phone stored as digits
    // comes back with dashes.
    QString cell(int row, ManDriverModel::Column column)
    {
        return controller.model().index(row, column).data().toString();
    }
    // The highlight is separate from selectedId(): a driver can stay selected while its row is not
    // highlighted.
    bool highlighted(int row)
    {
        return controller.model().index(row, 0).data(SelectedRowRole).toBool();
    }

    // Must stand before the controller, which is constructed with a reference to it; this order
    // also destroys the host last.
    RecordingHost host;
    ManDriverController controller{host};
    // The bool is true for the add panel and false for the edit panel.
    std::vector<std::pair<DriverField, bool>> focused;
    std::vector<DriverForm> filled;
};

// Covers the first load's timing and request, the display of the rows, and what a refused or an
// empty reply does to a filled table.
TEST_F(ManDriverControllerTest, ListsTheFirstBranch100msAfterStartAndShowsTheRowsAsTheTableDoes)
{
    controller.start();
    // Nothing may go out at 99 ms and the request must be there one millisecond later, which pins
    // the delay at exactly 100 ms.
    host.virtualTimers.advance(99);
    EXPECT_TRUE(host.server.sent.empty());
    host.virtualTimers.advance(1);
    EXPECT_EQ(host.server.last("DRVLIST").body, QStringLiteral(R"({"data":{"idbranch":11}})"));
    EXPECT_TRUE(host.server.last("DRVLIST").showProgress);
    host.server.answer("DRVLIST", kRows);

    ASSERT_EQ(controller.model().rowCount(), 3);
    // The reply holds 01071110001; the dashes are added for display, splitting 11 digits as 3-4-4.
    EXPECT_EQ(cell(0, ManDriverModel::Telno), QStringLiteral("010-7111-0001"));
    EXPECT_EQ(cell(1, ManDriverModel::InsurName), QStringLiteral("현대해상"));
    EXPECT_EQ(cell(2, ManDriverModel::InsurNo), QString()); // a driver without insurance yet
    EXPECT_EQ(controller.model().headerData(ManDriverModel::Manage, Qt::Horizontal, Qt::DisplayRole),
              QStringLiteral("관리"));
    // The reply's rows carry no branch, so this value comes from the branch the list was asked
    // for.
    EXPECT_EQ(driver(201)->idbranch, 11);

    // A refusal given as a text is a refusal; a reply without data empties the table.
    controller.onLoadDriverListSelected();
    host.server.answer("DRVLIST", R"({"result":"-1","message":"조회할 수 없습니다."})");
    EXPECT_EQ(host.alerts, QStringList{QStringLiteral("조회할 수 없습니다.")});
    // The refusal leaves the earlier three rows in place.
    EXPECT_EQ(controller.model().rowCount(), 3);
    controller.onLoadDriverListSelected();
    host.server.answer("DRVLIST", R"({"result":0})");
    EXPECT_EQ(controller.model().rowCount(), 0);
    // Three loads ended here, one of them refused and one without data, and each must have
    // released the progress display it held.
    EXPECT_EQ(host.progressHeld, 0);
}

// Runs six cases on both panels. An alert comes alone, without a question, and the focus moves
// only after the alert is closed.
TEST_F(ManDriverControllerTest, ChecksStopAtTheFirstFailureAndFocusItsFieldOnTheRightPanel)
{
    struct Case
    {
        const char *what;
        QString name;
        QString telno;
        QString alert; // empty: the question comes
        // Compared only when an alert is expected; the passing cases just fill it in.
        DriverField field;
    };
    // The name is measured after trimming: " 홍길 " has four characters but counts as two and
    // passes. The phone is measured in digits: "01-23-45" has eight characters but six digits and
    // fails, while "010-123-4" has seven and passes. With both wrong, the name is reported.
    const Case cases[] = {
        {"one character", QStringLiteral("홍"), QStringLiteral("0101234"), kNameTooShortText, DriverField::name},
        {"blanks only, before the bad phone", QStringLiteral("   "), QStringLiteral("12"), kNameTooShortText,
         DriverField::name},
        {"two characters inside blanks", QStringLiteral(" 홍길 "), QStringLiteral("010-123-4"), {}, DriverField::name},
        {"6 digits", QStringLiteral("홍길동"), QStringLiteral("012345"), kPhoneInvalidText, DriverField::telno},
        {"6 digits with dashes", QStringLiteral("홍길동"), QStringLiteral("01-23-45"), kPhoneInvalidText,
         DriverField::telno},
        {"7 digits", QStringLiteral("홍길동"), QStringLiteral("0123456"), {}, DriverField::name},
    };
    startAndList();
    for (const bool onAdd : {true, false}) {
        for (const Case &c : cases) {
            onAdd ? controller.openAddPanel() : controller.onDriverUpdateSelected(202);
            host.alerts.clear();
            host.questions.clear();
            // Opening a panel requests focus by itself, so the record is cleared after it;
            // otherwise the check for exactly one entry would count that request too.
            focused.clear();
            DriverForm form = newDriver();
            form.name = c.name;
            form.telno = c.telno;
            onAdd ? controller.onAddDriverSelect(form) : controller.onUpdateDriverSelect(form);
            if (c.alert.isEmpty()) {
                EXPECT_TRUE(host.alerts.isEmpty()) << c.what;
                EXPECT_EQ(host.questions.size(), 1u) << c.what;
                // The question is left unanswered, which is why the passing cases send nothing
                // either and the counts at the end stay 0.
                continue;
            }
            EXPECT_EQ(host.alerts, QStringList{c.alert}) << c.what;
            EXPECT_TRUE(focused.empty()) << c.what; // only once the alert is closed
            host.closeAlert();
            ASSERT_EQ(focused.size(), 1u) << c.what;
            EXPECT_EQ(focused[0], std::make_pair(c.field, onAdd)) << c.what;
            EXPECT_TRUE(host.questions.empty()) << c.what;
        }
    }
    EXPECT_EQ(host.server.count("DRVREG") + host.server.count("DRVCHG"), 0);
}

// When DRVREG gets no reply, the controller fetches the list and searches it for the new driver,
// and the alert tells whether the write was applied, not applied or is unknown.
TEST_F(ManDriverControllerTest, ARegistrationWithoutAReplyIsLookedUpInTheListBeforeItIsOfferedAgain)
{
    std::string withNew = kRows;
    // The last "]}" closes the data array, so replacing those two characters appends a fourth row.
    // Its name and phone equal what newDriver() sends after trimming.
    withNew.replace(withNew.rfind("]}"), 2, R"(,{"iddriver":231,"regcode":"D77","name":"홍대리","telno":"01033334444"}]})");
    std::string namesake = kRows; // the same name with another phone
    namesake.replace(namesake.rfind("]}"), 2, R"(,{"iddriver":231,"regcode":"","name":"홍대리","telno":"01099998888"}]})");
    struct Case
    {
        const char *what;
        ReplyBytes reloaded;
        LostWrite told;
    };
    const Case cases[] = {
        {"listed now", QByteArray::fromStdString(withNew), LostWrite::applied},
        {"a namesake only", QByteArray::fromStdString(namesake), LostWrite::notApplied},
        {"the list is lost too", std::nullopt, LostWrite::unknown},
    };
    startAndList();
    controller.openAddPanel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.alerts.clear();
        controller.onAddDriverSelect(newDriver());
        host.answerYes();
        // The missing reply is what triggers the list request, so DRVLIST can be answered only
        // after this line.
        host.server.answer("DRVREG", std::nullopt);
        host.server.answer("DRVLIST", c.reloaded);
        EXPECT_EQ(host.alerts, QStringList{lostWriteText(QStringLiteral("기사 등록"), c.told)});
        EXPECT_TRUE(host.notices.isEmpty());
    }
    // One request for each of the three cases: a lost registration is not sent again without a new
    // question.
    EXPECT_EQ(host.server.count("DRVREG"), 3);
}

TEST_F(ManDriverControllerTest, RegistrationSendsTrimmedTextsAndDigitsAndKeepsThePanelForAnotherGo)
{
    startAndList();
    controller.openAddPanel();
    EXPECT_EQ(focused.back(), std::make_pair(DriverField::name, true));
    controller.onAddDriverSelect(newDriver());
    // The question names the branch being shown, which is where the driver will be registered.
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("강남점에 기사 등록하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("DRVREG").body,
              QStringLiteral(R"({"data":{"idstaff":101,"idbranch":11,"regcode":"D77","name":"홍대리",)"
                             R"("telno":"01033334444","insur_name":"삼성화재","insur_no":"INS-9"}})"));
    host.server.answer("DRVREG", R"({"result":231})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("기사를 등록하였습니다."));
    // The first load plus the reload after the registration.
    EXPECT_EQ(host.server.count("DRVLIST"), 2);
    EXPECT_TRUE(controller.addPanelOpen());

    // The optional texts go empty; the same panel asks and sends again.
    DriverForm bare{QStringLiteral("김기사"), QStringLiteral("0101234567"), {}, QStringLiteral("  "), {}};
    // An unset text and one of only blanks both go out as "", so the keys stay in the body instead
    // of being dropped or sent as null.
    controller.onAddDriverSelect(bare);
    host.answerYes();
    EXPECT_EQ(host.server.last("DRVREG").body,
              QStringLiteral(R"({"data":{"idstaff":101,"idbranch":11,"regcode":"","name":"김기사",)"
                             R"("telno":"0101234567","insur_name":"","insur_no":""}})"));
    EXPECT_EQ(host.server.count("DRVREG"), 2);
}

TEST_F(ManDriverControllerTest, ChangeNamesTheStoredDriverSendsTheExactBodyAndPatchesTheRowWithoutAReload)
{
    startAndList();
    // Opened first to show that the two panels exclude each other: choosing a driver to change
    // closes this one.
    controller.openAddPanel();
    controller.onDriverUpdateSelected(202);
    EXPECT_FALSE(controller.addPanelOpen());
    EXPECT_TRUE(controller.editPanelOpen());
    ASSERT_EQ(filled.size(), 1u);
    // The form is filled with the dashed phone, while the request further down carries digits
    // only.
    EXPECT_EQ(filled[0].telno, QStringLiteral("010-7111-0002"));
    EXPECT_EQ(filled[0].insurNo, QStringLiteral("INS-2"));
    EXPECT_EQ(focused.back(), std::make_pair(DriverField::name, false));

    DriverForm f = filled[0];
    f.name = QStringLiteral(" 정우진2 ");
    f.telno = QStringLiteral("01055556666");
    f.insurName = QStringLiteral("");
    controller.onUpdateDriverSelect(f);
    // The stored name is asked about, not the edited one: 정우진 here, although the form already says
    // 정우진2.
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("정우진의 정보를 변경하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(host.server.last("DRVCHG").body,
              QStringLiteral(R"({"data":{"idstaff":101,"iddriver":202,"regcode":"D1002","name":"정우진2",)"
                             R"("telno":"01055556666","insur_name":"","insur_no":"INS-2"}})"));
    host.server.answer("DRVCHG", R"({"result":202})");
    EXPECT_EQ(cell(1, ManDriverModel::Name), QStringLiteral("정우진2"));
    EXPECT_EQ(cell(1, ManDriverModel::Telno), QStringLiteral("010-5555-6666"));
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_EQ(host.notices.last(), QStringLiteral("변경하였습니다."));
    // Still only the first load: the row took its new values without the list being fetched again.
    EXPECT_EQ(host.server.count("DRVLIST"), 1);

    // A refused change keeps the panel open and the row as it was.
    controller.onDriverUpdateSelected(201);
    controller.onUpdateDriverSelect(newDriver());
    host.answerYes();
    host.server.answer("DRVCHG", R"({"result":-1,"message":"변경할 수 없습니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("변경할 수 없습니다."));
    EXPECT_TRUE(controller.editPanelOpen());
    EXPECT_EQ(driver(201)->name, "최도현");
}

TEST_F(ManDriverControllerTest, TappingAnotherRowClosesTheEditPanelSoItsValuesNeverReachThatDriver)
{
    startAndList();
    controller.onDriverUpdateSelected(201);
    controller.onDriverTapped(202);
    EXPECT_EQ(controller.model().selectedId(), 202);
    EXPECT_FALSE(controller.editPanelOpen());
    // The form still holds the values of 201 while 202 is selected. With the edit panel closed the
    // call does nothing, so those values cannot be written to 202.
    controller.onUpdateDriverSelect(filled.back());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.count("DRVCHG"), 0);
}

// Highlight and selection part ways here: the tap switches the highlight off, but selectedId()
// stays 203 and the panel stays open, so the change still has its target.
TEST_F(ManDriverControllerTest, TappingTheHighlightedRowOnlyHidesItsHighlightTheChangeStillActsOnIt)
{
    startAndList();
    controller.onDriverUpdateSelected(203);
    EXPECT_TRUE(highlighted(2));
    controller.onDriverTapped(203);
    EXPECT_FALSE(highlighted(2));
    EXPECT_EQ(controller.model().selectedId(), 203);
    EXPECT_TRUE(controller.editPanelOpen());
    controller.onUpdateDriverSelect(filled.back());
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("강지훈의 정보를 변경하시겠습니까?"));
    controller.onDriverTapped(203); // once more: highlighted again
    EXPECT_TRUE(highlighted(2));
    EXPECT_FALSE(highlighted(0));
}

TEST_F(ManDriverControllerTest, AReloadLooksTheSelectedDriverUpByIdAnotherBranchDropsIt)
{
    startAndList();
    controller.onDriverUpdateSelected(202);
    // The same drivers in another order: the selection follows the driver.
    controller.onLoadDriverListSelected();
    host.server.answer("DRVLIST", R"({"result":0,"data":[
      {"iddriver":202,"regcode":"D1002","name":"정우진","telno":"01071110002"},
      {"iddriver":201,"regcode":"D1001","name":"최도현","telno":"01071110001"}]})");
    EXPECT_EQ(controller.model().selectedId(), 202);
    // 202 moved from row 1 to row 0; a selection remembered by row would now point at 201.
    EXPECT_TRUE(highlighted(0));
    EXPECT_TRUE(controller.editPanelOpen());

    // Gone from the list: nothing is selected and the edit panel closes.
    controller.onLoadDriverListSelected();
    host.server.answer("DRVLIST", R"({"result":0,"data":[
      {"iddriver":201,"regcode":"D1001","name":"최도현","telno":"01071110001"}]})");
    EXPECT_FALSE(controller.model().selectedId());
    EXPECT_FALSE(controller.editPanelOpen());

    controller.onDriverUpdateSelected(201);
    controller.picker().select(controller.picker().items()[1]);
    // The list of branch 12 has not been answered yet, so the selection is dropped by the switch
    // itself and not by the new rows.
    EXPECT_FALSE(controller.model().selectedId());
    EXPECT_FALSE(controller.editPanelOpen());
    EXPECT_EQ(host.server.last("DRVLIST").body, QStringLiteral(R"({"data":{"idbranch":12}})"));
}

TEST_F(ManDriverControllerTest, RemovalAsksWithoutSelectingSendsAndReloads)
{
    startAndList();
    controller.openAddPanel();
    // The id is passed in directly, so removal needs no selection and leaves none behind.
    controller.onDriverRemoveSelect(203);
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("정말로 삭제하시겠습니까?"));
    EXPECT_FALSE(controller.model().selectedId());
    host.answerNo();
    EXPECT_EQ(host.server.count("DRVREM"), 0);

    controller.onDriverRemoveSelect(203);
    host.answerYes();
    EXPECT_EQ(host.server.last("DRVREM").body, QStringLiteral(R"({"data":{"idstaff":101,"iddriver":203}})"));
    host.server.answer("DRVREM", R"({"result":203})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("삭제하였습니다."));
    // The first load plus the reload after the removal; the refused question before it caused
    // neither a request nor a reload.
    EXPECT_EQ(host.server.count("DRVLIST"), 2);
    EXPECT_TRUE(controller.addPanelOpen());
}

TEST_F(ManDriverControllerTest, WithNobodySignedInNoWriteIsAsked)
{
    startAndList();
    // Signed out only after the list has loaded, so there are rows to act on.
    host.signedIn = std::nullopt;
    controller.openAddPanel();
    controller.onAddDriverSelect(newDriver());
    controller.onDriverUpdateSelected(201);
    controller.onUpdateDriverSelect(newDriver());
    controller.onDriverRemoveSelect(201);
    // One alert each for add, change and remove. Opening the edit panel raises none, since only
    // the writes need a signed-in member.
    EXPECT_EQ(host.alerts, QStringList(3, notSignedInText()));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.server.commands(), QStringList{QStringLiteral("DRVLIST")});
}

} // namespace
} // namespace tavlin
