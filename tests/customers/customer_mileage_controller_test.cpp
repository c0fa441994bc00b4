/*
 * Exercises the mileage screen's controller without widgets: a recording host keeps each request,
 * alert, notice and question in memory, and the tests decide when time passes and which reply
 * comes. A test calls the method behind a button, feeds the reply through host.server.answer, then
 * compares the balance, the table model and the signals emitted. The order matters, since a change
 * sent before the ledger has been read has nothing to be compared with later. Signed-in staff
 * lives in the static DataHome, which is therefore reset around each test.
 */
#include "core/customers/customer_mileage_controller.h"

#include "core/home/data_home.h"
#include "core/kit/list_roles.h"
#include "core/screen_base/lost_write.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavlin {
namespace {

using testing::RecordingHost;

// Lines come newest first, and each balance includes its own change: 10000 - 500 = 9500. The total
// is a quoted number while the line balances are plain ones, and the second line has no regdate,
// so one reply covers both number forms and a missing field.
constexpr auto kLedger = R"({"result":0,"data":{"balance":"9500","history":[
  {"idmileage":12,"change":-500,"balance":9500,"memo":"사용","telno":"01055551001","regdate":"2026-03-02 10:00:00"},
  {"idmileage":11,"change":10000,"balance":10000,"memo":"가입 축하 적립","telno":"01055551001"}]}})";

class CustomerMileageControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // DataHome is static and outlives a test, so it is emptied before the staff is put in. The
        // id 101 set here is the idstaff expected in the request bodies below.
        DataHome::reset();
        auto me = std::make_shared<Staff>();
        me->idstaff = 101;
        me->manCall = true;
        DataHome::signedInStaff = me;
        // Fields are collected in the order of the signals, so comparing the whole vector also
        // catches a signal that comes twice or for the wrong field.
        QObject::connect(&controller, &CustomerMileageController::fieldCleared, &controller,
                         [this](MileageField f) { cleared.push_back(f); });
        QObject::connect(&controller, &CustomerMileageController::focusRequested, &controller,
                         [this](MileageField f) { focused.push_back(f); });
    }
    void TearDown() override { DataHome::reset(); }

    // Brings the controller to the usual starting point: balance 9500, two lines, and one
    // CUSTMILHIST already counted. Tests that count ledger reads afterwards start from that one.
    void startLoaded()
    {
        controller.start();
        host.virtualTimers.advance(CustomerMileageController::kFirstLoadDelayMs);
        host.server.answer("CUSTMILHIST", kLedger);
    }
    // Parses the last body sent for the command and returns its data member by value, since the
    // parsed document is a temporary. Comparing JSON objects ignores the order of keys, unlike the
    // raw text comparison of a body.
    nlohmann::json sentData(const char *command)
    {
        return nlohmann::json::parse(host.server.last(command).body.toStdString())["data"];
    }

    // Members are built in this order and destroyed in reverse, so the host exists before the
    // controller is given it and is still there while the controller is destroyed.
    RecordingHost host;
    CustomerMileageController controller{host, 301};
    std::vector<MileageField> cleared;
    std::vector<MileageField> focused;
};

TEST_F(CustomerMileageControllerTest, TheLedgerLoads100msAfterStartAndTellsTheBalance)
{
    controller.start();
    // 99 ms is one short of the delay and must send nothing; the next 1 ms completes the 100 and
    // the request goes out.
    host.virtualTimers.advance(99);
    EXPECT_TRUE(host.server.sent.empty());
    host.virtualTimers.advance(1);
    EXPECT_EQ(host.server.last("CUSTMILHIST").body, QStringLiteral(R"({"data":{"idstaff":101,"idcustomer":301}})"));
    // Sending the request does not make the balance known. -1 marks that state, so it cannot be
    // mistaken for a customer whose balance really is 0.
    EXPECT_EQ(controller.balance(), -1);
    host.server.answer("CUSTMILHIST", kLedger);
    EXPECT_EQ(controller.balance(), 9500);
    // The reference is kept across the second load below, so the test also relies on a reload
    // refilling this same model.
    const CustomerMileageModel &m = controller.model();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.index(0, CustomerMileageModel::Change).data().toString(), QStringLiteral("-500"));
    EXPECT_EQ(TextTone(m.index(0, CustomerMileageModel::Change).data(TextToneRole).toInt()), TextTone::negative);
    EXPECT_EQ(TextTone(m.index(1, CustomerMileageModel::Change).data(TextToneRole).toInt()), TextTone::normal);
    EXPECT_EQ(m.index(1, CustomerMileageModel::Balance).data().toString(), QStringLiteral("10,000"));
    EXPECT_EQ(m.index(1, CustomerMileageModel::Telno).data().toString(), QStringLiteral("010-5555-1001"));
    // This ledger line carries no regdate, and its cell must show empty text.
    EXPECT_EQ(m.index(1, CustomerMileageModel::Regdate).data().toString(), QString());

    // Without "history" the table empties and the balance still comes.
    controller.onLoadMileageListSelected();
    // The balance is a plain 0 here, where kLedger quoted it: both forms are read, and 0 replaces
    // 9500 as a real balance.
    host.server.answer("CUSTMILHIST", R"({"result":0,"data":{"balance":0}})");
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(controller.balance(), 0);
}

TEST_F(CustomerMileageControllerTest, AFailedFirstLoadLeavesNoBalanceToHandBack)
{
    controller.start();
    host.virtualTimers.advance(100);
    // A negative result brings the server's own message as an alert. The unreadable reply further
    // down gives a notice instead, and the balance stays -1 after both.
    host.server.answer("CUSTMILHIST", R"({"result":-1,"message":"권한 없음"})");
    EXPECT_EQ(host.alerts, QStringList{QStringLiteral("권한 없음")});
    EXPECT_EQ(controller.balance(), -1);
    controller.onLoadMileageListSelected();
    host.server.answer("CUSTMILHIST", R"({"result":0,"data":{"history":[]}})"); // no balance: unreadable
    EXPECT_EQ(host.notices, QStringList{kNoReplyText});
    EXPECT_EQ(controller.balance(), -1);
}

// Runs seven typed texts against three buttons, 21 combinations in all, so that no button reads a
// number differently from the others.
TEST_F(CustomerMileageControllerTest, AmountsParseTheSameForEveryButton)
{
    const QString grantZero = QStringLiteral("지급액은 0보다 커야 합니다.");
    const QString deductZero = QStringLiteral("차감액은 0보다 커야 합니다.");
    struct Case
    {
        const char *typed;
        std::optional<std::int64_t> amount; // nothing: refused by every button
        // An empty text has two meanings, depending on the amount: with an amount the button
        // accepts it, without one an alert is still expected but its wording is not compared.
        QString grantAlert, deductAlert, setAlert;
    };
    // Zero is refused as a grant or a deduction but allowed as a new balance. Group commas and
    // outer spaces are ignored. 2,147,483,647 is the largest amount accepted here; one more is
    // refused, as is a number with far more digits.
    const Case cases[] = {
        {"", 0, grantZero, deductZero, QStringLiteral("[변경할 잔액] 항목을 입력하세요.")},
        {"0", 0, grantZero, deductZero, {}},
        {" 1,500 ", 1500, {}, {}, {}},
        {"2,147,483,647", 2147483647, {}, {}, {}},
        {"2147483648", std::nullopt, {}, {}, {}},
        {"99999999999999999999999", std::nullopt, {}, {}, {}},
        {"12a", std::nullopt, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        struct Button
        {
            MileageField field;
            QString zeroAlert;
        };
        for (const Button &b : {Button{MileageField::grant, c.grantAlert}, Button{MileageField::deduct, c.deductAlert},
                                Button{MileageField::balance, c.setAlert}}) {
            // A new host and controller for each combination keep the counts at zero, and no
            // change still waiting for its reply can affect the next press.
            RecordingHost h;
            CustomerMileageController screen(h, 301);
            std::vector<MileageField> focus;
            QObject::connect(&screen, &CustomerMileageController::focusRequested, &screen,
                             [&](MileageField f) { focus.push_back(f); });
            const auto what = ::testing::Message() << "'" << c.typed << "' field " << int(b.field);
            switch (b.field) {
            case MileageField::grant: screen.add(typed); break;
            case MileageField::deduct: screen.subtract(typed); break;
            case MileageField::balance: screen.updateBalance(typed); break;
            }
            // Setting the balance asks before it sends, but a refused text raises an alert and no
            // question, so yes is answered only where something was asked.
            if (b.field == MileageField::balance && !h.questions.empty())
                h.answerYes();
            // For "0" the amount is 0 in every row: the grant has an alert text and counts as
            // refused, while the balance button has none and must send balance 0.
            const bool refused = !c.amount || !b.zeroAlert.isEmpty();
            if (!refused) {
                EXPECT_TRUE(h.alerts.isEmpty()) << what;
                ASSERT_EQ(h.server.sent.size(), 1u) << what;
                const auto data = nlohmann::json::parse(h.server.sent[0].body.toStdString())["data"];
                // A new balance is sent as the total itself, a grant or deduction as a signed
                // change: 1,500 typed for a deduction must arrive as changes -1500.
                if (b.field == MileageField::balance)
                    EXPECT_EQ(data["balance"], *c.amount) << what;
                else
                    EXPECT_EQ(data["changes"], b.field == MileageField::grant ? *c.amount : -*c.amount) << what;
                continue;
            }
            EXPECT_TRUE(h.server.sent.empty()) << what;
            ASSERT_EQ(h.alerts.size(), 1) << what;
            if (!b.zeroAlert.isEmpty()) {
                EXPECT_EQ(h.alerts[0], b.zeroAlert) << what;
            }
            // The alert is closed before the focus is checked, and the vector must then hold the
            // pressed button's field exactly once.
            h.closeAlert();
            EXPECT_EQ(focus, std::vector<MileageField>{b.field}) << what;
        }
    }
}

TEST_F(CustomerMileageControllerTest, AGrantAppliesOnceEmptiesItsFieldAndReloads)
{
    startLoaded();
    controller.add(QStringLiteral("1,000"));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.server.last("CUSTMILADD").showProgress);
    host.server.answer("CUSTMILADD", R"({"result":0,"data":{"balance":"10500"}})");
    // 9500 + 1000 = 10500 comes from the reply to the change itself; the ledger read that follows
    // has not been answered yet.
    EXPECT_EQ(controller.balance(), 10500);
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("적용하였습니다.")});
    EXPECT_EQ(cleared, std::vector<MileageField>{MileageField::grant});
    EXPECT_EQ(host.server.count("CUSTMILHIST"), 2);

    // The field is empty now: a second press of "지급" grants nothing.
    controller.add(QString());
    EXPECT_EQ(host.lastAlert(), QStringLiteral("지급액은 0보다 커야 합니다."));
    EXPECT_EQ(host.server.count("CUSTMILADD"), 1);
}

TEST_F(CustomerMileageControllerTest, SettingTheBalanceAsksFirstAndARefusalKeepsEverything)
{
    startLoaded();
    controller.updateBalance(QStringLiteral("12000"));
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("마일리지 잔액을 12,000원으로 변경하시겠습니까?"));
    host.answerNo();
    // The one request is the first ledger load, so answering no has sent no change.
    EXPECT_TRUE(host.server.sent.size() == 1u);
    controller.updateBalance(QStringLiteral("12000"));
    host.answerYes();
    EXPECT_EQ(sentData("CUSTMILCHG"), (nlohmann::json{{"idstaff", 101}, {"idcustomer", 301}, {"balance", 12000}}));
    host.server.answer("CUSTMILCHG", R"({"result":-1,"message":"잔액은 0 이상이어야 합니다."})");
    // After a refusal the old balance stands, the typed text stays for correction, and the ledger
    // is not read again.
    EXPECT_EQ(controller.balance(), 9500);
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(host.server.count("CUSTMILHIST"), 1);

    // The refused change must not block the next one: this deduction is sent and brings 9500 - 500
    // = 9000.
    controller.subtract(QStringLiteral("500"));
    host.server.answer("CUSTMILADD", R"({"result":0,"data":{"balance":9000}})");
    EXPECT_EQ(controller.balance(), 9000);
    EXPECT_EQ(cleared, std::vector<MileageField>{MileageField::deduct});
}

// A change whose reply is lost may have been applied: a second press could grant twice. The
// ledger is read again and the operator told what it holds before anything else is sent.
TEST_F(CustomerMileageControllerTest, AChangeWithoutAReplyIsLookedUpInTheLedgerBeforeItIsOfferedAgain)
{
    constexpr auto kGranted = R"({"result":0,"data":{"balance":10500,"history":[
      {"idmileage":13,"change":1000,"balance":10500,"memo":"관리자 지급","telno":""},
      {"idmileage":12,"change":-500,"balance":9500,"memo":"사용","telno":""},
      {"idmileage":11,"change":10000,"balance":10000,"memo":"가입 축하 적립","telno":""}]}})";
    // Setting a balance leaves a line with the difference, not the amount typed: 12000 - 9500 =
    // 2500.
    constexpr auto kSet = R"({"result":0,"data":{"balance":12000,"history":[
      {"idmileage":13,"change":2500,"balance":12000,"memo":"잔액 변경","telno":""},
      {"idmileage":12,"change":-500,"balance":9500,"memo":"사용","telno":""}]}})";
    struct Case
    {
        const char *what;
        MileageField field;
        ReplyBytes changeReply; // nothing, or a reply without a readable balance
        ReplyBytes ledger;      // the ledger read again, or nothing
        LostWrite told;
        std::int64_t balance;
    };
    const QByteArray unreadable = R"({"result":0,"data":{}})";
    const Case cases[] = {
        {"granted", MileageField::grant, std::nullopt, QByteArray(kGranted), LostWrite::applied, 10500},
        {"not granted", MileageField::grant, unreadable, QByteArray(kLedger), LostWrite::notApplied, 9500},
        {"ledger lost too", MileageField::grant, std::nullopt, std::nullopt, LostWrite::unknown, 9500},
        {"the old line is no proof", MileageField::deduct, std::nullopt, QByteArray(kLedger), LostWrite::notApplied, 9500},
        {"balance set", MileageField::balance, std::nullopt, QByteArray(kSet), LostWrite::applied, 12000},
    };
    // Indexed by int(c.field) below, so the order has to follow the enum values: grant, deduct,
    // balance.
    const QString names[] = {QStringLiteral("마일리지 지급"), QStringLiteral("마일리지 차감"), QStringLiteral("잔액 변경")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost h;
        CustomerMileageController ctl(h, 301);
        std::vector<MileageField> clearedHere;
        QObject::connect(&ctl, &CustomerMileageController::fieldCleared, &ctl,
                         [&](MileageField f) { clearedHere.push_back(f); });
        // Reads the ledger directly, without the timer, because the lines known before the change
        // are what the second reading is compared with.
        ctl.onLoadMileageListSelected();
        h.server.answer("CUSTMILHIST", kLedger);
        if (c.field == MileageField::grant)
            ctl.add(QStringLiteral("1,000"));
        else if (c.field == MileageField::deduct)
            ctl.subtract(QStringLiteral("500"));
        else {
            ctl.updateBalance(QStringLiteral("12000"));
            h.answerYes();
        }
        h.server.answer(c.field == MileageField::balance ? "CUSTMILCHG" : "CUSTMILADD", c.changeReply);
        ASSERT_EQ(h.server.count("CUSTMILHIST"), 2) << "the ledger is read again";
        EXPECT_TRUE(h.alerts.isEmpty()) << "nothing is said before the ledger tells";
        h.server.answer("CUSTMILHIST", c.ledger);
        EXPECT_EQ(h.alerts, QStringList{lostWriteText(names[int(c.field)], c.told)});
        EXPECT_FALSE(h.notices.contains(kNoReplyText)) << "not the bare poor-connection notice";
        EXPECT_EQ(ctl.balance(), c.balance);
        EXPECT_EQ(clearedHere.empty(), c.told != LostWrite::applied) << "only a change found empties its field";
        EXPECT_EQ(h.server.count("CUSTMILADD") + h.server.count("CUSTMILCHG"), 1) << "never sent again by itself";
    }
}

// The reply shows a line that fits the grant, yet without an earlier reading it could be older
// than the press. The outcome is told as unknown and the field keeps its text.
TEST_F(CustomerMileageControllerTest, WithoutALedgerFromBeforeAFoundLineProvesNothing)
{
    controller.add(QStringLiteral("1000")); // the first load has not come yet
    host.server.answer("CUSTMILADD", ReplyBytes());
    host.server.answer("CUSTMILHIST", R"({"result":0,"data":{"balance":10500,"history":[
      {"idmileage":13,"change":1000,"balance":10500,"memo":"관리자 지급","telno":""}]}})");
    EXPECT_EQ(host.alerts, QStringList{lostWriteText(QStringLiteral("마일리지 지급"), LostWrite::unknown)});
    EXPECT_TRUE(cleared.empty());
}

TEST_F(CustomerMileageControllerTest, AClickTogglesTheOneHighlightAndAReloadClearsIt)
{
    startLoaded();
    // The argument is the idmileage of the line, not its row number. Clicking another line moves
    // the highlight, and clicking the same one again removes it.
    controller.onRowClicked(12);
    EXPECT_EQ(controller.model().selectedKey(), 12);
    controller.onRowClicked(11);
    EXPECT_EQ(controller.model().selectedKey(), 11);
    controller.onRowClicked(11);
    EXPECT_FALSE(controller.model().selectedKey());
    controller.onRowClicked(12);
    controller.onLoadMileageListSelected();
    host.server.answer("CUSTMILHIST", kLedger);
    EXPECT_FALSE(controller.model().selectedKey());
}

} // namespace
} // namespace tavlin
