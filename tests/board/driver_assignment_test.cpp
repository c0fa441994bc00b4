/*
 * Checks which drivers may serve a call of a given branch, how the driver list is loaded, filtered
 * and searched, and how a picked or typed-in driver is sent for a call. Requests made through the
 * fake host collect in `sent`, and a reply arrives when the test calls `answer()`, so a test can
 * look at the state between the two. The filter works on a call branch: the staff's own at first,
 * then that of the selected call or of the latest search. The signed-in staff is global state,
 * which the fixture sets before each test and clears after it.
 */
#include <gtest/gtest.h>

#include "board_action_host_fake.h"
#include "core/board/driver_assignment.h"
#include "qt_test_helpers.h"

namespace tavlin {
namespace {

using board_test::branch;
using board_test::FakeBoardHost;

json::JsonOut driverRow(int iddriver, int idbranch, const std::string &name, const std::string &telno)
{
    json::JsonOut d;
    d["iddriver"] = iddriver;
    d["idbranch"] = idbranch;
    d["regcode"] = "R" + std::to_string(iddriver);
    d["name"] = name;
    d["telno"] = telno;
    d["insur_name"] = "";
    d["insur_no"] = "";
    d["regdate"] = "2026-01-01 00:00:00";
    return d;
}

// A negative `result` makes this a refusal carrying a message; `data` is filled in either way, so
// a test can pair a refusal with an empty list.
std::string listReply(const json::JsonOut &rows, int result = 0)
{
    json::JsonOut body;
    body["result"] = result;
    body["message"] = result < 0 ? "권한이 없습니다." : "";
    body["data"] = rows;
    return json::dump(body);
}

// Branch 11 sits under 200 (g2) and 300 (g5); 12 is its sibling under the same 200.
class DriverAssignmentTest : public ::testing::Test
{
protected:
    // The fixture's members are built before this runs, so `assignment` is constructed with no
    // staff signed in; the sign-in has to come before `loadDrivers()`, whose request names the
    // staff's branches.
    void SetUp() override { board_test::signIn({branch(11, 200, 0, 0, 300), branch(12, 200)}); }
    void TearDown() override { DataHome::signedInStaff.reset(); }

    // One driver for each relation to the staff's branches. For a call of branch 11 drivers 1, 3,
    // 4 and 5 qualify; for branch 12 it is 2, 3 and 4, since 300 is above 11 alone. Driver 6
    // belongs to branch 13, so neither call admits it.
    void load()
    {
        json::JsonOut rows = json::JsonOut::array();
        rows.push_back(driverRow(1, 11, "김기사", "01011112222"));
        rows.push_back(driverRow(2, 12, "Lee Kim", "01033334444"));
        rows.push_back(driverRow(3, 1, "본사기사", "01055556666"));
        rows.push_back(driverRow(4, 200, "권역기사", "01077778888"));
        rows.push_back(driverRow(5, 300, "상위기사", "0212345678"));
        rows.push_back(driverRow(6, 13, "타지사", "01099990000"));
        assignment.loadDrivers();
        host.answer(listReply(rows));
    }

    // Ids come back in the proxy's row order, so a direct comparison also checks the order shown.
    std::vector<int> filteredIds()
    {
        std::vector<int> ids;
        auto &proxy = assignment.filteredDrivers();
        for (int r = 0; r < proxy.rowCount(); ++r)
            ids.push_back(proxy.index(r, 0).data(DriverListModel::IdRole).toInt());
        return ids;
    }

    FakeBoardHost host;
    // Must stay declared after `host`, because members are initialised in declaration order and
    // this one takes references from it.
    DriverAssignment assignment{host, host.refetch()};
};

TEST(DriverAffiliateRule, SameBranchBranchOneUpperLevelsSiblingUnknown)
{
    // Branch 11 has four different upper levels here, so a rule that skips one of them fails on
    // exactly that row of the table.
    const BranchList staff{branch(11, 200, 210, 220, 300), branch(12, 200)};
    struct Case
    {
        int driverBranch;
        int callBranch;
        bool allowed;
    } cases[] = {
        {11, 11, true},   // same branch
        {1, 11, true},    // branch 1 serves every branch
        {1, 99, true},    // even one the staff does not know
        {200, 11, true},  // g2
        {210, 11, true},  // g3
        {220, 11, true},  // g4
        {300, 11, true},  // g5
        {12, 11, false},  // sibling under the same g2
        {11, 200, false}, // a lower branch for an upper-level call
        {13, 99, false},  // unknown call branch: only its own and branch 1
        {99, 99, true},
        {0, 11, false},   // an empty upper level is no match
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAffiliateDriver(c.driverBranch, c.callBranch, staff), c.allowed)
            << c.driverBranch << " for " << c.callBranch;
}

TEST_F(DriverAssignmentTest, LoadsEveryStaffBranchAndFiltersForTheStaffsOwnBranch)
{
    load();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].command, "DRVLISTMLT");
    EXPECT_EQ(host.sent[0].body, R"({"data":{"branches":"11,12"}})");
    // The full list keeps all six drivers, the one of branch 13 included; narrowing happens in the
    // proxy.
    EXPECT_EQ(assignment.drivers().rowCount(), 6);
    EXPECT_EQ(filteredIds(), (std::vector<int>{1, 3, 4, 5}));
    ASSERT_TRUE(assignment.selectedDriver());
    EXPECT_EQ(assignment.selectedDriver()->iddriver, 1);
    EXPECT_EQ(assignment.selectText(), QStringLiteral("김기사 / 010-1111-2222 / 11 ▼"));
}

// Three failures in turn: no answer, a refusal with -1, and a row whose id is not a number. The
// refusal's own message is the single alert, and the six drivers loaded before remain.
TEST_F(DriverAssignmentTest, BadRepliesKeepTheListAndSayWhy)
{
    load();
    assignment.loadDrivers();
    host.answerNothing();
    assignment.loadDrivers();
    host.answer(listReply(json::JsonOut::array(), -1));
    assignment.loadDrivers();
    host.answer(R"({"result":0,"data":[{"iddriver":"x"}]})");
    EXPECT_EQ(assignment.drivers().rowCount(), 6);
    EXPECT_EQ(host.notices.size(), 2u);
    EXPECT_EQ(host.alerts, (std::vector<QString>{QStringLiteral("권한이 없습니다.")}));
}

TEST_F(DriverAssignmentTest, SearchTable)
{
    load();
    struct Case
    {
        const char *text;
        std::vector<int> ids;
    } cases[] = {
        {"", {2, 3, 4}},
        {"LEE", {2}},   // case is ignored in names
        {"kim", {2}},
        {"기사", {3, 4}},
        {"3333", {2}},  // phones as stored digits
        {"010-3333", {}}, // a dash never matches a stored phone
        {"7777", {4}},
        {"없는", {}},
    };
    for (const Case &c : cases) {
        // The branch rule applies together with the text: "기사" is also in the names of drivers 1,
        // 5 and 6, but a call of branch 12 leaves 3 and 4.
        assignment.driverFilter(12, QString::fromUtf8(c.text), false);
        std::vector<int> ids = filteredIds();
        std::vector<int> want = c.ids;
        // Both sides are sorted because this table checks which drivers match, not their order.
        std::sort(ids.begin(), ids.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want) << c.text;
        EXPECT_EQ(assignment.isMenuOpen(), !c.ids.empty()) << c.text;
        if (c.ids.empty()) {
            EXPECT_EQ(assignment.selectText(), QStringLiteral("선택할 기사없음")) << c.text;
        }
    }
}

TEST_F(DriverAssignmentTest, EnterPicksTheFirstMatchAndListsEveryAllowedDriverAgain)
{
    load();
    // The last argument stands for Enter: the match is picked at once, the menu closes and the
    // search text is cleared.
    assignment.driverFilter(11, QStringLiteral("상위"), true);
    ASSERT_TRUE(assignment.selectedDriver());
    EXPECT_EQ(assignment.selectedDriver()->iddriver, 5);
    EXPECT_FALSE(assignment.isMenuOpen());
    EXPECT_TRUE(assignment.searchText().isEmpty());
    EXPECT_EQ(filteredIds(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(assignment.selectText(), QStringLiteral("상위기사 / 021-234-5678 / 300 ▼"));

    // Enter without a match drops the earlier pick, so driver 5 cannot be sent by mistake
    // afterwards.
    assignment.driverFilter(11, QStringLiteral("없는"), true);
    EXPECT_FALSE(assignment.selectedDriver());
    EXPECT_FALSE(assignment.isMenuOpen());
    EXPECT_EQ(assignment.selectText(), QStringLiteral("선택할 기사없음"));
}

TEST_F(DriverAssignmentTest, AListArrivingAfterASelectionServesTheSelectedCallsBranch)
{
    // The call is selected while the list is still empty. Its branch has to be remembered until
    // the reply, or the list would be filtered for the staff's branch 11 and give 1, 3, 4, 5.
    assignment.onSelectCallChanged(12);
    load();
    EXPECT_EQ(filteredIds(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(assignment.selectedDriver()->iddriver, 2);
}

TEST_F(DriverAssignmentTest, BaechaSendsThePickedDriverOrNothing)
{
    testing::ConsoleCapture console;
    load();
    assignment.onSelectCallChanged(12);
    EXPECT_EQ(filteredIds(), (std::vector<int>{2, 3, 4}));
    // `driverAt(3)` counts from zero in the unfiltered list, so it is driver 4; in the filtered
    // list that driver is third.
    assignment.onDriverSelected(assignment.drivers().driverAt(3));
    assignment.onCallBechaSelected(501);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].command, "DRCALLBAECHA");
    EXPECT_EQ(host.sent[1].body, R"({"data":{"idstaff":3,"iddrcall":501,"iddriver":4}})");
    // The reply gives the call id as a string in `result`; the same call, 501, is then fetched
    // again.
    host.answer(R"({"result":"501","message":"","data":null})");
    EXPECT_EQ(host.notices, (std::vector<QString>{QStringLiteral("배차하였습니다")}));
    EXPECT_EQ(host.refetched, (std::vector<int>{501}));
    EXPECT_TRUE(console.lines().contains(QStringLiteral("onBaechaDrCallReceived, iddrcall: 501")));

    host.answerYes = false;
    assignment.onCallBechaSelected(501);
    host.answerYes = true;
    // A search without a match leaves no driver selected, so the last attempt sends nothing even
    // with the answer set to yes. `sent` stays at 2: the list request and the one confirmed
    // assignment.
    assignment.driverFilter(12, QStringLiteral("없는"), false);
    assignment.onCallBechaSelected(501);
    EXPECT_EQ(host.questions.size(), 3u);
    EXPECT_EQ(host.sent.size(), 2u);
}

TEST_F(DriverAssignmentTest, ExternalDriverGoesAsTypedAfterTheQuestionAndTravelsEncrypted)
{
    std::vector<std::tuple<int, QString, QString>> saved;
    QObject::connect(&assignment, &DriverAssignment::externalDriverSaved,
                     [&](int id, const QString &n, const QString &t) { saved.emplace_back(id, n, t); });
    host.answerYes = false;
    assignment.onCallExternalBechaSelected(501, QStringLiteral("홍길동"), QStringLiteral("01012345678"));
    EXPECT_EQ(host.questions, (std::vector<QString>{QStringLiteral("외부배차 자료를 저장하시겠습니까?")}));
    EXPECT_TRUE(host.sent.empty());
    host.answerYes = true;

    // Empty values are the server's to judge.
    assignment.onCallExternalBechaSelected(501, QStringLiteral("  "), QString());
    ASSERT_EQ(host.sent.size(), 1u);
    // The name is trimmed to an empty string, and an empty phone number is still encoded.
    // Comparing with a fresh `encode()` call relies on equal input giving equal text.
    EXPECT_EQ(host.sent[0].body, R"({"data":{"idstaff":3,"iddrcall":501,"name":"","telno":")" +
                                     DataHome::encode(QString()) + R"("}})");
    EXPECT_TRUE(host.alerts.empty());
    // The refusal must not emit `externalDriverSaved`; the later check for exactly one saved entry
    // covers this.
    host.answer(R"({"result":-1,"message":"기사 정보가 없습니다.","data":null})");
    host.sent.clear();

    // Outer spaces go from both values and the dashes from the number, so " 010-1234-5678 " is
    // encoded as 01012345678.
    assignment.onCallExternalBechaSelected(501, QStringLiteral(" 홍길동 "), QStringLiteral(" 010-1234-5678 "));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].command, "CALLBAECHAEXT");
    EXPECT_EQ(host.sent[0].body, R"({"data":{"idstaff":3,"iddrcall":501,"name":"홍길동","telno":")" +
                                     DataHome::encode(QStringLiteral("01012345678")) + R"("}})");
    host.answer(R"({"result":0,"data":{"iddrcall":"501","name":"홍길동","telno":"01012345678"}})");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], std::make_tuple(501, QStringLiteral("홍길동"), QStringLiteral("01012345678")));
    EXPECT_EQ(host.notices.back(), QStringLiteral("외부배차 자료를 저장하였습니다"));
    // Unlike a normal assignment, this one does not fetch the call again; listeners get the saved
    // values through the signal.
    EXPECT_TRUE(host.refetched.empty());
}

} // namespace
} // namespace tavlin
