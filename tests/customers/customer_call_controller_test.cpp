/*
 * Drives a CustomerCallController through a RecordingHost, which records what is sent, takes
 * scripted replies and moves virtual timers, so a whole exchange runs step by step without a real
 * server. A test loads a call list, selects a row, presses an action, answers the command it sent
 * and then checks the next command, the alerts, notices and questions, and the rows. The order
 * matters: a reply is given after its command went out, and timed requests appear once the virtual
 * clock has been advanced. The signed-in staff, the fee cache, the configuration and the unknown
 * registrations are reached through static members, so the tests set them up and clear them
 * themselves. The money tests build on the same fixture with two prepared calls, and the last
 * tests check the detail lines and state colours without a controller.
 */
#include "core/customers/customer_call_controller.h"

#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/desk/payment_journal.h"
#include "core/desk/registration_journal.h"
#include "core/desk/unknown_registrations.h"
#include "core/home/app_config.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/kit/list_roles.h"
#include "core/screen_base/lost_write.h"
#include "records/people/staff.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavlin {
namespace {

using testing::RecordingHost;

// The total is fixed at 20000 and split between card and cash: card 0 gives pay type 1 and cash
// 20000, card 20000 gives pay type 2 and cash 0. A paid card part brings its VAT of one tenth and
// payment id 900, so paidCard 10000 means paidVat 1000. With paidCard 0 the payment id is 0, which
// is how a call without a payment looks.
Call2 call(int iddrcall, int state, std::int64_t card = 0, std::int64_t paidCard = 0)
{
    Call2 c;
    c.iddrcall = iddrcall;
    c.state = state;
    c.payType = card > 0 ? 2 : 1;
    c.fee = 20000;
    c.card = card;
    c.cash = 20000 - card;
    c.paidCard = paidCard;
    c.paidVat = paidCard / 10;
    c.idpaymentresult = paidCard > 0 ? 900 : 0;
    c.regdate = "2026-03-01 10:00:00";
    c.updatedate = "2026-03-01 11:00:00";
    c.start = "강남역";
    c.dest = "판교역";
    return c;
}

// The result field carries the number of rows, and the rows keep the order of the vector. Tests
// rely on that order when they read the model by row index. An empty vector gives result 0 with an
// empty array, which is a valid empty history and differs from a lost reply.
std::string historyReply(const std::vector<Call2> &calls)
{
    json::JsonOut rows = json::JsonOut::array();
    for (const Call2 &c : calls)
        rows.push_back(c.toJson());
    json::JsonOut body;
    body["result"] = int(calls.size());
    body["data"] = rows;
    return json::dump(body);
}

// The three drivers are chosen so that searches can tell them apart. The text 기사 is in the names
// of 201 and 203, 박 is in 203 alone, and the digits 5555 occur in the phone of 203 alone. Branch
// 99 is absent from the staff's branches, so 203 also shows whether a driver from elsewhere is
// still offered.
constexpr auto kDrivers = R"({"result":3,"data":[
  {"iddriver":201,"idbranch":11,"regcode":"D1","name":"김기사","telno":"01011112222","insur_name":"","insur_no":"","regdate":""},
  {"iddriver":202,"idbranch":57,"regcode":"D2","name":"Park","telno":"01033334444","insur_name":"","insur_no":"","regdate":""},
  {"iddriver":203,"idbranch":99,"regcode":"D3","name":"박기사","telno":"01055556666","insur_name":"","insur_no":"","regdate":""}]})";

// The levels are passed from g5 down to g2, the same order in which customerDriverListBranches
// lists them. A zero means there is no such level.
BranchInfoPtr branch(int id, int g5, int g4, int g3, int g2)
{
    auto b = std::make_shared<BranchInfo>();
    b->idbranch = id;
    b->g5 = g5;
    b->g4 = g4;
    b->g3 = g3;
    b->g2 = g2;
    return b;
}

class CustomerCallControllerTest : public ::testing::Test
{
protected:
    // The members host and controller are built before SetUp runs, so the controller exists before
    // anybody is signed in. The staff record must be in place before a test calls start() or
    // presses an action, because the requests take the staff id and the branch levels from it.
    void SetUp() override
    {
        DataHome::reset();
        auto me = std::make_shared<Staff>();
        me->idstaff = 101;
        me->idbranch = 11;
        me->manCall = true;
        // Branch 57 is the one the controller works for, and its levels 12 and 3 produce the
        // "1,57,12,3" expected in the driver request. The staff member's own branch is 11, so a
        // request that used the wrong one of the two would show.
        me->branch = {branch(11, 0, 0, 0, 0), branch(57, 0, 12, 3, 0)};
        DataHome::signedInStaff = me;
        // The outside driver's phone travels encrypted.
        AppConfig config;
        config.fieldKey = QByteArray("0123456789abcdef0123456789abcdef");
        DataHome::setConfig(config);
    }
    void TearDown() override
    {
        DataHome::reset();
        // The configuration is put back to its defaults as well, so the field key set in SetUp
        // does not reach the next test.
        DataHome::setConfig(AppConfig());
    }

    nlohmann::json sentData(const char *command)
    {
        // Parses the body of the latest request with this command, so an earlier request of the
        // same name is not seen. The value is returned by copy because the parsed document is a
        // temporary that ends with this statement. A body without "data" gives a JSON null, which
        // then fails the caller's comparison.
        return nlohmann::json::parse(host.server.last(command).body.toStdString())["data"];
    }
    // The screen started with these calls and the three drivers loaded.
    void startWith(const std::vector<Call2> &calls, bool withDrivers = true)
    {
        // Both lists are requested by timers: the history after the first delay, the drivers after
        // the second. Each advance must come before its answer, as no request is waiting until
        // then. When no fee data is cached, start() also sends FEECALDAT, and that request stays
        // unanswered here.
        controller.start();
        host.virtualTimers.advance(CustomerCallController::kCallListDelayMs);
        host.server.answer("CALLHIST", historyReply(calls).c_str());
        host.virtualTimers.advance(CustomerCallController::kDriverListDelayMs);
        if (withDrivers)
            host.server.answer("DRVLISTMLT", kDrivers);
        else
            host.server.answer("DRVLISTMLT", R"({"result":0,"data":null})");
    }

    // 대기로 재접수 of a done call: its reply lost, and the look at the history after it too.
    void reApplyLeftUnknown()
    {
        Call2 done = call(9, 4);
        done.callType = 2;
        // The list is loaded by the user's own action, so no timer has to be advanced. Call 9 is
        // in state 4, one of the states in which copying is offered.
        controller.onLoadCallListSelected();
        host.server.answer("CALLHIST", historyReply({done}).c_str());
        controller.onRowTapped(9);
        controller.onReApplyCallSelected();
        // An empty ReplyBytes is a lost reply. The first loss makes the controller read the
        // history to look for the copy, and that is the CALLHIST answered next. Losing it too
        // leaves the outcome undecided.
        host.server.answer("CALLCPYREG", ReplyBytes());
        host.server.answer("CALLHIST", ReplyBytes());
    }

    // The host comes before the controller because the controller receives it in its constructor.
    // Members are destroyed in reverse order, so the host also outlives the controller.
    RecordingHost host;
    CustomerCallController controller{host, 57, 305, QStringLiteral("01055551005")};
};

TEST(CustomerDriverBranches, OneThenTheBranchThenItsUpperLevelsAboveZero)
{
    // Branch 57 is listed twice on purpose. Were the last entry to count, the result would be
    // "1,57,9,9,9,9" instead of "1,57,12,3".
    const BranchList staff{branch(11, 0, 0, 0, 0), branch(57, 0, 12, 3, 0), branch(57, 9, 9, 9, 9),
                           branch(60, 5, 5, 2, 2)};
    const struct
    {
        int idbranch;
        const char *branches;
    } cases[] = {
        {57, "1,57,12,3"}, // g5 0, g4 12, g3 3, g2 0; the first entry of 57 counts
        {11, "1,11"},      // a top branch
        {60, "1,60,5,5,2,2"}, // duplicates stay
        {99, "1,99"},      // a branch the staff's list does not hold
    };
    for (const auto &c : cases)
        EXPECT_EQ(customerDriverListBranches(c.idbranch, staff), QString::fromLatin1(c.branches)) << c.idbranch;
    // An empty staff list is treated like a list that lacks the branch: 1 and the branch itself
    // remain, and there are no upper levels to add.
    EXPECT_EQ(customerDriverListBranches(57, {}), QStringLiteral("1,57"));
}

TEST_F(CustomerCallControllerTest, StartTakesCachedFeeDataThenLoadsCallsAndDrivers)
{
    FeeCalcData cached = FeeCalcData::placeholder();
    cached.idbranch = 57;
    // The value 7000 marks the cached record, so finding it in the controller proves that the data
    // came from the cache.
    cached.useMax = 7000;
    DataHome::signedIn().putFeeCalcData(57, cached);
    controller.start();
    EXPECT_EQ(host.server.count("FEECALDAT"), 0);
    EXPECT_EQ(controller.feeCalcData().useMax, 7000);
    // Stopping one millisecond short and then moving by one pins the delay exactly. The empty list
    // of requests also shows that neither the fee data nor the drivers were asked for early.
    host.virtualTimers.advance(CustomerCallController::kCallListDelayMs - 1);
    EXPECT_TRUE(host.server.sent.empty());
    host.virtualTimers.advance(1);
    EXPECT_EQ(host.server.commands(), QStringList{"CALLHIST"});
    EXPECT_EQ(sentData("CALLHIST"), nlohmann::json({{"idcustomer", 305}}));
    // The driver request goes out although CALLHIST has not been answered, so a slow or lost
    // history does not hold the drivers back.
    host.virtualTimers.advance(CustomerCallController::kDriverListDelayMs);
    EXPECT_EQ(sentData("DRVLISTMLT"), nlohmann::json({{"branches", "1,57,12,3"}}));
}

TEST_F(CustomerCallControllerTest, FeeDataIsFetchedQuietlyAndCachedUnderItsOwnBranch)
{
    controller.start();
    ASSERT_EQ(host.server.count("FEECALDAT"), 1);
    EXPECT_FALSE(host.server.last("FEECALDAT").showProgress);
    EXPECT_EQ(sentData("FEECALDAT"), nlohmann::json({{"idbranch", 57}}));
    FeeCalcData sent = FeeCalcData::placeholder();
    sent.idbranch = 57;
    // Company 1 serves as the marker here: reading it back from the controller shows that the
    // reply replaced whatever fee data it held before.
    sent.paymConf.front().idpaymcomp = 1;
    // The server sends its flags as 0 and 1.
    nlohmann::json data = nlohmann::json::parse(json::dump(sent.toJson()));
    // The lambda calls itself to reach flags nested in objects and arrays, so it is held in a
    // std::function that it captures by reference; an auto variable could not be used inside its
    // own initialiser. True becomes 1, false becomes 0, and numbers and strings pass unchanged.
    // The parser must therefore accept numeric flags at any depth.
    std::function<void(nlohmann::json &)> numbers = [&numbers](nlohmann::json &j) {
        if (j.is_boolean())
            j = j.get<bool>() ? 1 : 0;
        else if (j.is_structured())
            for (auto &child : j)
                numbers(child);
    };
    numbers(data);
    const std::string body = nlohmann::json{{"result", 57}, {"data", data}}.dump();
    host.server.answer("FEECALDAT", body.c_str());
    EXPECT_EQ(controller.feeCalcData().paymConf.front().idpaymcomp, 1);
    ASSERT_TRUE(DataHome::signedIn().feeCache.value().contains(57));
    EXPECT_TRUE(host.alerts.isEmpty());
    EXPECT_TRUE(host.notices.isEmpty());
}

TEST_F(CustomerCallControllerTest, FeeDataFailuresAreOnlyLogged)
{
    // The three replies stand for three kinds of failure: nothing received, a refusal with a
    // message, and an accepted result whose data is not a fee record. Even the server's own
    // message must not reach the operator, since this request runs in the background.
    for (const char *reply : {"", R"({"result":-1,"message":"없음"})", R"({"result":0,"data":{"x":1}})"}) {
        RecordingHost h;
        CustomerCallController c{h, 57, 305, QString()};
        c.start();
        h.server.answer("FEECALDAT", reply);
        EXPECT_TRUE(h.alerts.isEmpty()) << reply;
        EXPECT_TRUE(h.notices.isEmpty()) << reply;
        // Branch 0 shows that the controller did not take over anything from the failed reply.
        EXPECT_EQ(c.feeCalcData().idbranch, 0) << reply;
    }
}

TEST_F(CustomerCallControllerTest, ListFailuresKeepTheRows)
{
    startWith({call(1, 4), call(2, 1)});
    // A lost reply is told as a notice and a refusal as an alert with the server's own text. In
    // both cases the two rows loaded earlier must stay, as neither reply says that the history is
    // empty.
    controller.onLoadCallListSelected();
    host.server.answer("CALLHIST", "");
    EXPECT_EQ(host.notices.last(), kNoReplyText);
    controller.onLoadCallListSelected();
    host.server.answer("CALLHIST", R"({"result":-1,"message":"권한이 없습니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("권한이 없습니다."));
    EXPECT_EQ(controller.model().rowCount(), 2);
}

TEST_F(CustomerCallControllerTest, TapSelectsOneCallAndASecondTapHidesIt)
{
    startWith({call(1, 4), call(2, 1)});
    EXPECT_EQ(controller.selectedCall(), nullptr);
    controller.onRowTapped(1);
    ASSERT_NE(controller.selectedCall(), nullptr);
    EXPECT_EQ(controller.selectedCall()->call.iddrcall, 1);
    controller.onRowTapped(2);
    // Tapping another row moves the selection instead of adding to it, so the role of row 0 has to
    // go false when row 1 becomes selected. Tapping the selected row again clears the selection.
    EXPECT_EQ(controller.selectedCall()->call.iddrcall, 2);
    EXPECT_FALSE(controller.model().index(0, 0).data(SelectedRowRole).toBool());
    EXPECT_TRUE(controller.model().index(1, 0).data(SelectedRowRole).toBool());
    controller.onRowTapped(2);
    EXPECT_EQ(controller.selectedCall(), nullptr);
    // Unselecting a row that is not the shown one leaves the shown one.
    controller.onCallSelected(1, true);
    controller.onCallSelected(2, false);
    EXPECT_EQ(controller.selectedCall()->call.iddrcall, 1);
}

TEST_F(CustomerCallControllerTest, AReloadShowsTheNewRecordOfTheSelectedCallOrNone)
{
    startWith({call(1, 1), call(2, 4)});
    controller.onRowTapped(1);
    EXPECT_TRUE(controller.actions().driverRow);
    // The call got a driver meanwhile: the panel shows it and offers no second assignment.
    Call2 assigned = call(1, 2);
    assigned.drName = "김기사";
    assigned.drTelno = "01011112222";
    controller.onLoadCallListSelected();
    host.server.answer("CALLHIST", historyReply({assigned, call(2, 4)}).c_str());
    ASSERT_NE(controller.selectedCall(), nullptr);
    EXPECT_EQ(controller.selectedCall()->call.drTelno, "01011112222");
    EXPECT_EQ(controller.actions(), CustomerCallController::Actions{});
    // The handler is called although the action is no longer offered. It must check the current
    // record itself, because hiding a button does not stop a press that is already under way.
    controller.onCallBechaSelected();
    EXPECT_EQ(host.server.count("DRCALLBAECHA"), 0);
    // The call is gone from the list: nothing is shown.
    controller.onLoadCallListSelected();
    // The selection is matched by call id and not by row position: call 2 now sits in row 0, where
    // call 1 was, and still does not become selected.
    host.server.answer("CALLHIST", historyReply({call(2, 4)}).c_str());
    EXPECT_EQ(controller.selectedCall(), nullptr);
    EXPECT_EQ(controller.actions(), CustomerCallController::Actions{});
}

TEST_F(CustomerCallControllerTest, ActionsFollowStateDriverPhoneAndOutsidePhone)
{
    using A = CustomerCallController::Actions;
    struct Case
    {
        int state;
        bool driver;
        bool outside;
        bool driversLoaded;
        // The whole set of actions is compared, and members left out of an initialiser are false.
        // A row of the table therefore also states which actions must be absent, and a new action
        // turned on by mistake fails here.
        A shown;
    } cases[] = {
        // state 0 1 2 ... 10 without any driver, drivers loaded
        {0, false, false, true, {.reApply = true}},
        {1, false, false, true, {.driverRow = true, .externalRow = true}},
        {2, false, false, true, {}},
        {3, false, false, true, {.driverRow = true, .externalRow = true}},
        {4, false, false, true, {.reApply = true, .refund = true, .driverRow = true, .externalRow = true}},
        {5, false, false, true, {.reApply = true}},
        {6, false, false, true, {.reApply = true}},
        {7, false, false, true, {.driverRow = true, .externalRow = true}},
        {8, false, false, true, {.driverRow = true, .externalRow = true}},
        {9, false, false, true, {.driverRow = true, .externalRow = true}},
        {10, false, false, true, {.reApply = true}},
        // a registered or an outside driver's phone takes both rows away, whatever the state
        {1, true, false, true, {}},
        {4, true, false, true, {.reApply = true, .refund = true}},
        {8, false, true, true, {}},
        {4, false, true, true, {.reApply = true, .refund = true}},
        // no drivers: the outside row stays alone
        {1, false, false, false, {.externalRow = true}},
        {4, false, false, false, {.reApply = true, .refund = true, .externalRow = true}},
    };
    for (const Case &c : cases) {
        RecordingHost h;
        CustomerCallController cc{h, 57, 305, QString()};
        // The card part is 0, so pay and receipt stay off in these cases and the table depends on
        // the state, the driver phones and the loaded drivers.
        Call2 row = call(7, c.state);
        if (c.driver)
            row.drTelno = "01011112222";
        if (c.outside)
            row.drvextTelno = "01099998888";
        cc.start();
        h.virtualTimers.advance(CustomerCallController::kCallListDelayMs);
        h.server.answer("CALLHIST", historyReply({row}).c_str());
        h.virtualTimers.advance(CustomerCallController::kDriverListDelayMs);
        h.server.answer("DRVLISTMLT", c.driversLoaded ? kDrivers : R"({"result":0,"data":[]})");
        // Selecting the row after both lists have arrived matters, since the driver row depends on
        // the drivers as well as on the call.
        cc.onRowTapped(7);
        EXPECT_EQ(cc.actions(), c.shown) << "state " << c.state << " driver " << c.driver << " outside " << c.outside
                                         << " drivers " << c.driversLoaded;
    }
}

TEST_F(CustomerCallControllerTest, PayAndReceiptFollowTheCardParts)
{
    const struct
    {
        Call2 row;
        bool pay;
        bool receipt;
    } cases[] = {
        {call(1, 4, 20000, 0), true, false},       // nothing paid
        {call(1, 4, 20000, 10000), true, true},    // partly paid
        {call(1, 4, 20000, 20000), false, true},   // paid
        {call(1, 1, 0, 0), false, false},          // cash
        // Unpaid in every other state: a call no longer served (취소, 환불, 취소접수) is
        // charged no more; one handed over (이관) is still served.
        {call(1, 0, 20000, 0), false, false},      {call(1, 1, 20000, 0), true, false},
        {call(1, 2, 20000, 0), true, false},       {call(1, 3, 20000, 0), true, false},
        {call(1, 5, 20000, 0), false, false},      {call(1, 6, 20000, 0), false, false},
        {call(1, 7, 20000, 0), true, false},       {call(1, 8, 20000, 0), true, false},
        {call(1, 9, 20000, 0), true, false},       {call(1, 10, 20000, 0), true, false},
    };
    for (const auto &c : cases) {
        RecordingHost h;
        CustomerCallController cc{h, 57, 305, QString()};
        cc.onLoadCallListSelected();
        h.server.answer("CALLHIST", historyReply({c.row}).c_str());
        cc.onRowTapped(1);
        EXPECT_EQ(cc.actions().pay, c.pay) << c.row.state << " " << c.row.paidCard;
        EXPECT_EQ(cc.actions().receipt, c.receipt) << c.row.state << " " << c.row.paidCard;
        // The fee cell must agree with the pay action: the 미/ prefix and the negative tone appear
        // exactly when the call can still be charged. If the two used different rules, the list
        // could mark a call as unpaid that offers no way to pay.
        EXPECT_EQ(cc.model().index(0, CustomerCallModel::Fee).data().toString().startsWith(QStringLiteral("미/")),
                  c.pay);
        EXPECT_EQ(cc.model().index(0, CustomerCallModel::Fee).data(TextToneRole).toInt(),
                  int(c.pay ? TextTone::negative : TextTone::normal));
    }
}

TEST_F(CustomerCallControllerTest, BaechaSendsWithoutAQuestionAndReloadsOnSuccess)
{
    startWith({call(1, 1)});
    controller.onRowTapped(1);
    ASSERT_TRUE(controller.drivers().selectedDriver());
    // Every driver of the list is offered: 99 is no upper level of 57.
    controller.drivers().driverFilter(57, QStringLiteral("박"), false);
    EXPECT_EQ(controller.drivers().selectedDriver()->iddriver, 203);
    controller.onCallBechaSelected();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(sentData("DRCALLBAECHA"), nlohmann::json({{"idstaff", 101}, {"iddrcall", 1}, {"iddriver", 203}}));
    EXPECT_TRUE(host.server.last("DRCALLBAECHA").showProgress);
    // The count is taken before the answer so that the check measures the one reload caused by
    // success. The same number then proves that the two failures below cause none.
    const int loads = host.server.count("CALLHIST");
    host.server.answer("DRCALLBAECHA", R"({"result":1})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("배차하였습니다"));
    EXPECT_EQ(host.server.count("CALLHIST"), loads + 1);

    // Failures: the shorter notice, the server's message; no reload.
    controller.onCallBechaSelected();
    host.server.answer("DRCALLBAECHA", "");
    EXPECT_EQ(host.notices.last(), kNoReplyLaterText);
    controller.onCallBechaSelected();
    host.server.answer("DRCALLBAECHA", R"({"result":-1,"message":"이미 배차된 호출입니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("이미 배차된 호출입니다."));
    EXPECT_EQ(host.server.count("CALLHIST"), loads + 1);
}

TEST_F(CustomerCallControllerTest, DriverSearchWithoutMatchSendsNothingAndEnterPicksTheFirstMatch)
{
    startWith({call(1, 1)});
    controller.onRowTapped(1);
    DriverAssignment &d = controller.drivers();
    d.driverFilter(57, QStringLiteral("없는이름"), false);
    EXPECT_FALSE(d.isMenuOpen());
    EXPECT_EQ(d.selectText(), QStringLiteral("선택할 기사없음"));
    // With no match there is no selected driver, and the press must end without a request. Falling
    // back to the driver selected before the search would assign somebody the operator no longer
    // sees.
    controller.onCallBechaSelected();
    EXPECT_EQ(host.server.count("DRCALLBAECHA"), 0);
    // Part of the stored phone digits matches; Enter keeps the first match and lists all again.
    d.driverFilter(57, QStringLiteral("5555"), false);
    EXPECT_EQ(d.selectedDriver()->iddriver, 203);
    // The text 기사 matches 201 and 203, and Enter takes the first of them, 201. Enter also clears
    // the search text and closes the menu, so the full list of three is back while the selection
    // stays.
    d.driverFilter(57, QStringLiteral("기사"), true);
    EXPECT_EQ(d.selectedDriver()->iddriver, 201);
    EXPECT_TRUE(d.searchText().isEmpty());
    EXPECT_FALSE(d.isMenuOpen());
    EXPECT_EQ(d.filteredDrivers().rowCount(), 3);
    EXPECT_EQ(d.selectText(), QStringLiteral("김기사 / 010-1111-2222 / 11 ▼"));
}

TEST_F(CustomerCallControllerTest, OutsideDriverIsSentAsTypedWithoutQuestionAndReloads)
{
    startWith({call(1, 8)});
    controller.onRowTapped(1);
    // A name of blanks is trimmed to an empty string and still sent. The screen does not refuse it
    // or ask about it, so whether it is acceptable is left to the server.
    controller.onCallExternalBechaSelected(QStringLiteral("  "), QString());
    EXPECT_TRUE(host.questions.empty());
    const nlohmann::json sent = sentData("CALLBAECHAEXT");
    EXPECT_EQ(sent["iddrcall"], 1);
    EXPECT_EQ(sent["name"], "");
    const int loads = host.server.count("CALLHIST");
    host.server.answer("CALLBAECHAEXT", R"({"result":1})");
    EXPECT_EQ(host.notices.last(), QStringLiteral("외부배차 자료를 저장하였습니다"));
    EXPECT_EQ(host.server.count("CALLHIST"), loads + 1);

    // The blanks around the name are removed before it is sent. The refusal that follows shows the
    // server's text and leaves the reload count as it was, since nothing changed on the call.
    controller.onCallExternalBechaSelected(QStringLiteral(" 홍길동 "), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(sentData("CALLBAECHAEXT")["name"], "홍길동");
    host.server.answer("CALLBAECHAEXT", R"({"result":-1,"message":"거부"})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("거부"));
    EXPECT_EQ(host.server.count("CALLHIST"), loads + 1);
}

TEST_F(CustomerCallControllerTest, ReApplyCopiesTheCallAsWaitingThenAsksForTheBoard)
{
    Call2 done = call(9, 4);
    done.fee = 23000;
    done.callType = 2;
    startWith({done});
    controller.onRowTapped(9);
    int boards = 0;
    QObject::connect(&controller, &CustomerCallController::boardRequested, [&boards] { ++boards; });
    controller.onReApplyCallSelected();
    EXPECT_TRUE(host.questions.empty());
    // The body is compared as text, so the order of the fields counts too. The fee, the call type
    // and the customer follow the source call and screen, while the state becomes 8 whatever it
    // was. The branch is 57, the one the screen was opened for, and not the staff member's own
    // branch 11.
    EXPECT_EQ(host.server.last("CALLCPYREG").body.toStdString(),
              R"({"data":{"idstaff":101,"idbranch":57,"iddrcall":9,"idcustomer":305,"state":8,"fee":23000,"call_type":2}})");
    const int loads = host.server.count("CALLHIST");
    host.server.answer("CALLCPYREG", R"({"result":77})");
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("접수하였습니다. [접수] 화면으로 이동하시겠습니까?"));
    host.answerYes();
    // The move to the board waits for a delay after the answer yes. One millisecond before its end
    // nothing has been requested, and at its end the signal comes once.
    host.virtualTimers.advance(CustomerCallController::kToBoardDelayMs - 1);
    EXPECT_EQ(boards, 0);
    host.virtualTimers.advance(1);
    EXPECT_EQ(boards, 1);
    // "아니오" stays, and the list is not reloaded.
    controller.onReApplyCallSelected();
    host.server.answer("CALLCPYREG", R"({"result":78})");
    host.answerNo();
    host.virtualTimers.advance(1000);
    EXPECT_EQ(boards, 1);
    EXPECT_EQ(host.server.count("CALLHIST"), loads);
}

// The copy may be on the board although its reply was lost: a second press would put the
// same call there twice. The calls are read again and the operator told what they hold.
TEST_F(CustomerCallControllerTest, AReApplyWithoutAReplyLooksForTheCopyBeforeItIsOfferedAgain)
{
    Call2 done = call(9, 4);
    done.callType = 2;
    // The copy differs from call 9 in its id and its waiting state. The two variants after it
    // change one thing each, the destination or the call type, so they show that a new id in state
    // 8 is not enough to count as the copy.
    Call2 copy = done;
    copy.iddrcall = 77;
    copy.state = 8;
    Call2 elsewhere = copy;
    elsewhere.dest = "수원역";
    Call2 otherKind = copy;
    otherKind.callType = 0;
    struct Case
    {
        const char *what;
        // The optional keeps two situations apart: a list that was read and lacks the copy, and a
        // list that could not be read. The first permits the answer that nothing was applied, the
        // second does not.
        std::optional<std::vector<Call2>> reloaded; // none: CALLHIST is lost too
        LostWrite told;
    };
    const Case cases[] = {
        {"the copy is there", std::vector<Call2>{copy, done}, LostWrite::applied},
        {"only the old call", std::vector<Call2>{done}, LostWrite::notApplied},
        {"a new call to another place", std::vector<Call2>{elsewhere, done}, LostWrite::notApplied},
        {"a new call of another kind", std::vector<Call2>{otherKind, done}, LostWrite::notApplied},
        {"the list is lost too", std::nullopt, LostWrite::unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case a desk of its own: a copy an earlier case found stands for the call's next
        // 재접수 there.
        UnknownRegistrations::clear();
        RecordingHost h;
        CustomerCallController ctl{h, 57, 305, QStringLiteral("01055551005")};
        ctl.onLoadCallListSelected();
        h.server.answer("CALLHIST", historyReply({done}).c_str());
        ctl.onRowTapped(9);
        ctl.onReApplyCallSelected();
        h.server.answer("CALLCPYREG", ReplyBytes());
        // The first CALLHIST loaded the screen, and the second is the look caused by the lost
        // reply. It must have gone out by itself, with no press from the operator.
        ASSERT_EQ(h.server.count("CALLHIST"), 2);
        EXPECT_TRUE(h.alerts.isEmpty() && h.notices.isEmpty()) << "nothing said before the list tells";
        h.server.answer("CALLHIST", c.reloaded ? ReplyBytes(QByteArray::fromStdString(historyReply(*c.reloaded)))
                                               : ReplyBytes());
        EXPECT_EQ(h.alerts, QStringList{lostWriteText(QStringLiteral("대기로 재접수"), c.told)});
        EXPECT_TRUE(h.notices.isEmpty());
        // Even when the list shows that the copy is missing, nothing is sent again automatically.
        // Another attempt is left to the operator.
        EXPECT_EQ(h.server.count("CALLCPYREG"), 1);
        if (c.reloaded) {
            EXPECT_EQ(ctl.model().rowCount(), int(c.reloaded->size())) << "the list shows what was read";
        }
    }
}

// "대기로 재접수" registers a copy of the call as a new order. Its reply lost and its look-up
// unanswered too, nobody knows whether the copy is on the board: the desk keeps it as a
// registration left unknown, and 재접수 pressed again looks again before anything is sent. A
// second CALLCPYREG sent on the next press, with nothing read before it, would put the same
// call on the board twice and send two drivers.
TEST_F(CustomerCallControllerTest, AReApplyLeftUnknownIsLookedUpAgainBeforeItIsSentAgain)
{
    reApplyLeftUnknown();
    ASSERT_EQ(host.alerts, QStringList{lostWriteText(QStringLiteral("대기로 재접수"), LostWrite::unknown)});
    EXPECT_TRUE(UnknownRegistrations::any()) << "the desk keeps what it does not know";
    EXPECT_EQ(controller.registrationsLeftUnknown(), QStringList{QStringLiteral("호출 9")})
        << "the screen asks before it is left, naming it";

    // Pressed again: the copy may be on the board already.
    const int reads = host.server.count("CALLHIST");
    controller.onReApplyCallSelected();
    // The second press must turn into a read of the history. The count of copies stays at 1
    // because the earlier one is still undecided, and the read count has to grow.
    EXPECT_EQ(host.server.count("CALLCPYREG"), 1) << "sent again with nothing looked up";
    EXPECT_GT(host.server.count("CALLHIST"), reads) << "no look before the second press";
    // The undecided registration is static state that outlives this controller, so it is removed
    // here before another test can find it and change what its first press does.
    UnknownRegistrations::clear();
}

// The desk's journal cannot take the copy left unknown (a folder where its file goes): it is
// kept for this run only, and the alert of the lost look and the question of pressing again,
// whose 아니오 keeps it, both say so rather than promise the next run.
TEST_F(CustomerCallControllerTest, AReApplyTheJournalCouldNotTakeIsToldSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder has to be set before the journals are opened, because their location depends on
    // it. The temporary directory keeps the journal away from a real desk's files.
    HeldPayments::folder = dir.path();
    DeskJournals::open(DataHome::serverRoot(), 101);
    const QString journal = RegistrationJournal::fileFor(PaymentJournal::fileFor(dir.path(), DataHome::serverRoot(), 101));
    // A directory cannot be created where a file of that name exists, so the file is removed
    // first. With a directory at that path, opening it for writing fails. This is done after the
    // journals were opened, so the failure appears when the registration is written.
    QFile::remove(journal);
    ASSERT_TRUE(QDir().mkpath(journal));
    const QString notJournaled =
        QStringLiteral("접수 확인 기록 파일에 쓸 수 없어 다음 실행 때는 이 호출을 다시 확인하지 못합니다");

    reApplyLeftUnknown();
    EXPECT_FALSE(UnknownRegistrations::lastWriteOk());
    ASSERT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.alerts.front().startsWith(lostWriteText(QStringLiteral("대기로 재접수"), LostWrite::unknown)));
    EXPECT_TRUE(host.alerts.front().contains(notJournaled)) << host.alerts.front().toStdString();

    controller.onReApplyCallSelected();
    // The press read the history again, and losing that reply as well leads to a question instead
    // of an alert. The operator must learn there too that the record will not survive the run.
    host.server.answer("CALLHIST", ReplyBytes());
    EXPECT_TRUE(host.lastQuestion().contains(notJournaled)) << host.lastQuestion().toStdString();
    host.answerNo();
    EXPECT_EQ(host.server.count("CALLCPYREG"), 1);
    EXPECT_TRUE(UnknownRegistrations::any()) << "아니오 keeps it";
    // The cleanup runs in this order so that the registration is gone and the journals are closed
    // before the folder is forgotten. The temporary directory itself is deleted when the test
    // returns.
    UnknownRegistrations::clear();
    DeskJournals::close();
    HeldPayments::folder.clear();
}

// The amount includes VAT, so the tax is one eleventh of it: 22000 gives 2000. The division is on
// integers, so 23000 gives 2090 and the rest is dropped. The approval number contains the id, for
// example 3001900 for payment 900, which lets a cancel request be traced to its payment.
PaymentResult payment(int id, bool app, std::int64_t amount = 22000)
{
    PaymentResult r;
    r.idpaymentresult = id;
    r.idpaymcomp = 1;
    r.state = 1;
    r.appPay = app;
    r.phoneNo = "01055551005";
    r.sellerNo = "DEMO0001";
    r.item = "대리운전";
    r.authno = "3001" + std::to_string(id);
    r.payDate = "20260301";
    r.amount = amount;
    r.vat = amount / 11;
    r.installment = "00";
    return r;
}

// The record is written with the program's own serializer and parsed again, because the outer
// document is built with another JSON type. The result field repeats the payment id.
std::string recordReply(const PaymentResult &r)
{
    return nlohmann::json{{"result", r.idpaymentresult},
                          {"data", nlohmann::json::parse(json::dump(r.toJson()))}}
        .dump();
}

// The money actions: the call-management right, the payment view's road, the chains' bodies.
class CustomerCallMoneyTest : public CustomerCallControllerTest
{
protected:
    void SetUp() override
    {
        // The base setup must come first, since it resets the shared data and signs the staff in.
        // The fee data is cached before startWith, so start() finds it and sends no FEECALDAT.
        // Company 1 is the one for which the payment view opens.
        CustomerCallControllerTest::SetUp();
        FeeCalcData fees = FeeCalcData::placeholder();
        fees.idbranch = 57;
        fees.paymConf.front().idpaymcomp = 1;
        DataHome::signedIn().putFeeCalcData(57, fees);
        // 41 is done and partly paid with payment 900; 42 is received with its card part unpaid.
        Call2 paid = call(41, 4, 30000, 20000);
        paid.idpayment = 741;
        paid.idpaymentresult = 900;
        Call2 unpaid = call(42, 1, 20000, 0);
        unpaid.idpayment = 742;
        unpaid.idpaymweb = 0;
        startWith({paid, unpaid});
    }
    // The payment view hands a payment back for the selected call; the list is read again
    // right before the payment goes onto the call, and comes back as the screen shows it.
    void pay(int iddrcall, const PaymentResult &paid)
    {
        controller.onCallSelected(iddrcall, true);
        controller.onPaymentSelected();
        // A failed assertion in a helper leaves only the helper, not the test that called it, so
        // the failures after it may merely follow from this one.
        ASSERT_TRUE(controller.paymentViewOpen());
        const int loads = host.server.count("CALLHIST");
        const int writes = host.server.count("PAYCARD");
        controller.onPaymentResult(paid, std::nullopt, 0);
        EXPECT_FALSE(controller.paymentViewOpen());
        ASSERT_EQ(host.server.count("CALLHIST"), loads + 1);
        EXPECT_EQ(host.server.count("PAYCARD"), writes) << "not before the read";
        // The reply is built from what the model holds now, so the read reports no change and the
        // payment may go onto the call. Both calls must still be in the model, because the result
        // of find is used without a check. After this answer PAYCARD is the next request to
        // expect.
        std::vector<Call2> shown;
        for (const int id : {41, 42})
            shown.push_back(controller.model().find(id)->call);
        host.server.answer("CALLHIST", historyReply(shown).c_str());
    }
    QvrResult gatewayOk() { return {0, QStringLiteral(R"({"resCd":"0000","message":"취소완료"})")}; }
};

TEST_F(CustomerCallMoneyTest, MoneyActionsNeedTheCallManagementRight)
{
    // Every other right is granted, so the refusals can come only from the missing call right. The
    // staff record from the setup still has that right, which shows that the controller goes by
    // the host's rights here.
    host.signedIn = StaffRights{.manStaff = true, .manStat = true, .manCall = false, .manConf = true};
    controller.onCallSelected(41, true);
    controller.onCallRefundSelected();
    controller.onReceiptSelected();
    controller.onCallSelected(42, true);
    controller.onPaymentSelected();
    EXPECT_EQ(host.alerts.size(), 3);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_FALSE(controller.paymentViewOpen());
    EXPECT_EQ(host.server.count("QVRPAYMGET") + host.server.count("DRCALLREFUND"), 0);
}

TEST_F(CustomerCallMoneyTest, PaymentViewGetsTheWholeCardPartOnlyForTheGatewaysCompany)
{
    Call2 partly = call(43, 1, 30000, 10000);
    partly.idpayment = 743;
    partly.idpaymweb = 5;
    controller.onLoadCallListSelected();
    host.server.answer("CALLHIST", historyReply({partly}).c_str());
    controller.onCallSelected(43, true);
    controller.onPaymentSelected();
    ASSERT_TRUE(controller.paymentViewOpen());
    const QvrPaymentArgs args = controller.paymentViewArgs();
    // The view gets the whole card part of 30000 and not the 20000 still open, because a new
    // payment replaces the earlier one instead of adding to it.
    EXPECT_EQ(args.amount, 30000);
    EXPECT_EQ(args.idpayment, 743);
    EXPECT_EQ(args.idpaymweb, 5);
    EXPECT_EQ(args.idbranch, 57);
    EXPECT_EQ(args.idcustomer, 305);
    EXPECT_EQ(args.phone, QStringLiteral("01055551005"));
    // Closing sends nothing; going on without a direct payment keeps its id for next time.
    controller.onPaymentResult(std::nullopt, std::nullopt, 8);
    EXPECT_FALSE(controller.paymentViewOpen());
    controller.onPaymentSelected();
    EXPECT_EQ(controller.paymentViewArgs().idpaymweb, 8);
    controller.onPaymentResult(std::nullopt, std::nullopt, 0);
    EXPECT_EQ(host.server.count("PAYCARD"), 0);

    // Another company: nothing opens, nothing is said.
    FeeCalcData other = FeeCalcData::placeholder();
    other.paymConf.front().idpaymcomp = 2;
    // The cached fee data is replaced after the screen has started, and the next press already
    // follows the new company. The decision is made at the press and not once at the start.
    DataHome::signedIn().putFeeCalcData(57, other);
    controller.onPaymentSelected();
    EXPECT_FALSE(controller.paymentViewOpen());
    EXPECT_TRUE(host.alerts.isEmpty());
}

TEST_F(CustomerCallMoneyTest, APaymentReplacingACompletedOneCancelsTheEarlierByCardOrApp)
{
    for (const bool app : {false, true}) {
        SCOPED_TRACE(app ? "app" : "card");
        host.server.sent.clear();
        // 41 holds 900 (or 901 the second time round): pay it anew with 910 + app.
        const int earlier = controller.model().find(41)->call.idpaymentresult;
        // The whole card part of 41, VAT on top.
        const PaymentResult fresh = payment(910 + int(app), false, 33000);
        // The first round puts payment 910 in place of 900, and the second puts 911 in place of
        // 910. The amount 33000 is the card part of 30000 with 3000 VAT. The earlier payment is
        // cancelled after the new one is on the call, so the call is not left without a payment in
        // between.
        pay(41, fresh);
        EXPECT_EQ(sentData("PAYCARD"), nlohmann::json({{"idpayment", 741}, {"card", 33000}, {"idpaymentresult", 910 + int(app)}}));
        host.server.answer("PAYCARD", R"({"result":741,"data":{"idpayment":741,"state":1,"paid_card":"20000","paid_vat":2000}})");
        const CallItem *row = controller.model().find(41);
        EXPECT_EQ(row->call.idpaymentresult, 910 + int(app));
        EXPECT_EQ(controller.selectedCall()->call.idpaymentresult, 910 + int(app));
        EXPECT_EQ(sentData("QVRPAYMGET"), nlohmann::json({{"idpaymentresult", earlier}}));
        // The fetched record decides how the earlier payment is cancelled: its app flag selects
        // the request, not the kind of the new payment, which is a card payment in both rounds.
        // The record's own amount of 23000 and VAT of 2090 go into the card cancel.
        const PaymentResult old = payment(earlier, app, 23000);
        host.server.answer("QVRPAYMGET", recordReply(old).c_str());
        if (app) {
            const auto body = nlohmann::json::parse(host.server.last("/app_cancel.php").body.toStdString());
            // Both sides are parsed and dumped again, so the order of the fields does not matter
            // here. The card body below is compared as raw text and must match in order and in its
            // empty fields as well.
            EXPECT_EQ(body.dump(), nlohmann::json::parse(R"({"phone":"01055551005","apinumber":"DEMO0001",
                "approvalReqDate":"20260301","controlNo":")" + old.authno + R"("})").dump());
            host.server.answerGateway(QStringLiteral("/app_cancel.php"),
                                      {0, QStringLiteral(R"({"resCd":"0000","message":"취소완료","amount":23000})")});
        } else {
            EXPECT_EQ(host.server.last("/card_cancel.php").body.toStdString(),
                      R"({"phone":"01055551005","apinumber":"DEMO0001","orderno":"","item":"대리운전","cardNumber":"","period":"","amount":23000,"vat":2090,"installment":"00","org_authno":")"
                          + old.authno + R"(","org_authdate":"20260301"})");
            host.server.answerGateway(QStringLiteral("/card_cancel.php"), gatewayOk());
        }
        // The server is told of the cancel after the gateway has confirmed it. Sent earlier, it
        // could record a cancel that the gateway then refuses. Once this is answered no payment
        // may remain held.
        EXPECT_EQ(sentData("QVRPAYMCNCL"), nlohmann::json({{"idpaymentresult", earlier}}));
        host.server.answer("QVRPAYMCNCL", R"({"result":0})");
        EXPECT_FALSE(controller.money().hasHeld());
        EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join('|').toStdString();
    }
}

TEST_F(CustomerCallMoneyTest, PayCardRefusedCancelsTheNewPayment)
{
    const PaymentResult fresh = payment(920, false);
    pay(42, fresh);
    host.server.answer("PAYCARD", R"({"result":-1,"message":"이미 사용된 결제입니다."})");
    EXPECT_EQ(host.lastAlert(), QStringLiteral("이미 사용된 결제입니다.\n결제를 취소합니다."));
    EXPECT_EQ(host.server.count("/card_cancel.php"), 0);
    // The cancel waits until the alert is closed, so the operator has read why the payment is
    // being taken back. Before that the gateway has received nothing.
    host.closeAlert();
    const auto body = nlohmann::json::parse(host.server.last("/card_cancel.php").body.toStdString());
    EXPECT_EQ(body["org_authno"], fresh.authno);
    host.server.answerGateway(QStringLiteral("/card_cancel.php"), gatewayOk());
    EXPECT_EQ(sentData("QVRPAYMCNCL"), nlohmann::json({{"idpaymentresult", 920}}));
    host.server.answer("QVRPAYMCNCL", R"({"result":0})");
    EXPECT_EQ(controller.model().find(42)->call.idpaymentresult, 0);
}

TEST_F(CustomerCallMoneyTest, PayCardWithoutReplyFindsTheCallInTheReloadedList)
{
    const PaymentResult fresh = payment(930, false);
    pay(42, fresh);
    const int loads = host.server.count("CALLHIST");
    // A lost reply does not tell whether the payment reached the call, so neither a retry nor a
    // cancel would be right yet. The history is read and decides: call 42 carries payment 930, so
    // it counts as applied.
    host.server.answer("PAYCARD", "");
    ASSERT_EQ(host.server.count("CALLHIST"), loads + 1);
    EXPECT_EQ(sentData("CALLHIST"), nlohmann::json({{"idcustomer", 305}}));
    Call2 applied = call(42, 1, 20000, 20000);
    applied.idpayment = 742;
    applied.idpaymentresult = 930;
    host.server.answer("CALLHIST", historyReply({applied}).c_str());
    EXPECT_TRUE(host.lastAlert().contains(QStringLiteral("적용되어 있습니다"))) << host.lastAlert().toStdString();
    EXPECT_EQ(controller.selectedCall()->call.idpaymentresult, 930);
    EXPECT_FALSE(controller.money().hasHeld());
    // The payment must not be cancelled here, since the call already counts it as paid.
    EXPECT_EQ(host.server.count("/card_cancel.php"), 0);
}

TEST_F(CustomerCallMoneyTest, RefundReloadsOnceTheCallChangedAndSaysSoOnlyAtTheEnd)
{
    controller.onCallSelected(41, true);
    controller.onCallRefundSelected();
    EXPECT_EQ(host.lastQuestion(), QStringLiteral("환불 처리하시겠습니까?"));
    host.answerYes();
    EXPECT_EQ(sentData("DRCALLREFUND"), nlohmann::json({{"idstaff", 101}, {"iddrcall", 41}, {"idpaymentresult", 900}}));
    const int loads = host.server.count("CALLHIST");
    // The id comes back as the string "900" and must still be sent as the number 900 in the next
    // request. The list is reloaded at this point because the call has already changed, even if
    // the money steps after it should fail.
    host.server.answer("DRCALLREFUND", R"({"result":41,"data":{"idpaymentresult":"900"}})");
    EXPECT_EQ(host.server.count("CALLHIST"), loads + 1);
    EXPECT_EQ(sentData("QVRPAYMGET"), nlohmann::json({{"idpaymentresult", 900}}));
    EXPECT_FALSE(host.notices.contains(QStringLiteral("환불하였습니다")));
    host.server.answer("QVRPAYMGET", recordReply(payment(900, false, 22000)).c_str());
    host.server.answerGateway(QStringLiteral("/card_cancel.php"), gatewayOk());
    host.server.answer("QVRPAYMCNCL", R"({"result":0})");
    // The success notice comes after the record was fetched, the gateway confirmed and the server
    // noted the cancel. An earlier notice would claim a refund while the money was still out.
    EXPECT_EQ(host.notices.last(), QStringLiteral("환불하였습니다"));
}

TEST_F(CustomerCallMoneyTest, ReceiptOpensWithTheFreshRecord)
{
    controller.onCallSelected(41, true);
    controller.onReceiptSelected();
    EXPECT_EQ(sentData("QVRPAYMGET"), nlohmann::json({{"idpaymentresult", 900}}));
    EXPECT_FALSE(controller.receiptViewOpen());
    host.server.answer("QVRPAYMGET", recordReply(payment(900, false)).c_str());
    ASSERT_TRUE(controller.receiptViewOpen());
    EXPECT_EQ(controller.paymentResult()->idpaymentresult, 900);
    controller.closeReceipt();
    EXPECT_FALSE(controller.receiptViewOpen());
    // No record: the fetch's alert, no receipt.
    controller.onReceiptSelected();
    host.server.answer("QVRPAYMGET", "");
    EXPECT_FALSE(controller.receiptViewOpen());
    EXPECT_EQ(host.alerts.size(), 1);
}

TEST(CustomerCallLines, TheParticularsInOrderWithTheirConditions)
{
    // The paid line adds the VAT: 10000 and 1000 make 11,000. The unpaid line is the card part
    // less the paid part, 20000 less 10000, with no VAT added. The distance 12.34 is shown with
    // one decimal as 12.3, and the middle stop appears although just via2 is filled.
    Call2 c = call(5, 4, 20000, 10000);
    c.paidVat = 1000;
    c.earnmiles = 1200;
    c.distance = 12.34;
    c.drName = "김기사";
    c.drTelno = "01011112222";
    c.via2 = "양재역";
    const std::vector<CallDetailLine> lines = callDetailLines(CallItem{c});
    QStringList texts;
    for (const auto &l : lines)
        texts << l.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("대리운전 / ") + QString::fromStdString(c.getPaymentString()),
                                  QStringLiteral("결제완료: 11,000원(VAT 1,000원)"),
                                  QStringLiteral("미결제(카드/페이): 10,000원"), QStringLiteral("적립: 1,200"),
                                  QStringLiteral("거리: 12.3 Km"), QStringLiteral("기사: 김기사 / 010-1111-2222"),
                                  QStringLiteral("출발: 강남역"), QStringLiteral("경유: 양재역"),
                                  QStringLiteral("도착: 판교역"),
                                  QStringLiteral("등록 2026-03-01 10:00:00 / 최종 2026-03-01 11:00:00")}));
    EXPECT_EQ(lines[1].kind, CallDetailLine::paid);
    EXPECT_EQ(lines[2].kind, CallDetailLine::unpaid);

    // A refunded call owes nothing; an outside driver has its own line.
    c.state = 5;
    c.paidCard = c.paidVat = 0;
    c.drTelno.clear();
    c.drvextName = "외부";
    c.drvextTelno = "01099998888";
    texts.clear();
    for (const auto &l : callDetailLines(CallItem{c}))
        texts << l.text;
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("결제")));
    EXPECT_TRUE(texts.contains(QStringLiteral("외부배차: 외부 / 010-9999-8888")));
}

TEST(CallItemRecord, ColoursOfTheStates)
{
    // The position in the table is the state, so its eleven entries must match the loop from 0 to
    // 10. States 0, 6 and 10 share one colour, and a new state needs both an entry here and a
    // wider loop.
    const std::uint32_t expected[] = {0xFFD8D8D8, 0x8069F0AE, 0x4003A9F4, 0x8003A9F4, 0x30607D8B, 0x30F44336,
                                      0xFFD8D8D8, 0x40795548, 0x4069F0AE, 0x80FFEB3B, 0xFFD8D8D8};
    for (int state = 0; state <= 10; ++state) {
        Call2 c;
        c.state = state;
        EXPECT_EQ(CallItem{c}.getColor(), expected[state]) << state;
    }
    Call2 c;
    c.state = 8;
    EXPECT_EQ(CallItem{c}.getStateString(), "대기");
}

} // namespace
} // namespace tavlin
