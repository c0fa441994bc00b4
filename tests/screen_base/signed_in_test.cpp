#include "core/screen_base/signed_in.h"

#include "core/customers/customer_call_controller.h"
#include "core/home/data_home.h"
#include "core/board/driver_assignment.h"
#include "core/customers/man_customer_controller.h"
#include "core/my_info/my_info_controller.h"
#include "core/screen_base/screen_host.h"
#include "records/people/staff.h"
#include "recording_host.h"
#include "test_branch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavlin {
namespace {

using testing::RecordingHost;

// Staff 7 of branch 11, under the head office (grade 3) with two call branches.
std::shared_ptr<Staff> member(bool callRight)
{
    auto me = std::make_shared<Staff>();
    me->idstaff = 7;
    me->idbranch = 11;
    me->loginId = "kim";
    me->name = "김실장";
    me->telno = "01012345678";
    me->manCall = callRight;
    me->branch = {testing::branch(1, "타블린 본사", "0215880000", 3),
                  testing::branch(11, "강남점", "0234560011"), testing::branch(12, "서초점", "0234560012")};
    return me;
}

std::vector<int> idsOf(const BranchList &branches)
{
    std::vector<int> ids;
    for (const BranchInfoPtr &b : branches)
        ids.push_back(b->idbranch);
    return ids;
}

TEST(SignedInState, TheMembersIdsAndCallBranchesAsTheListCommandsTakeThem)
{
    struct Case
    {
        const char *what;
        std::shared_ptr<Staff> staff;
        int staffId;
        int ownBranch;
        std::vector<int> branches;
        const char *callable;
    };
    const Case cases[] = {
        {"nobody", nullptr, 0, 0, {}, ""},
        {"no call right", member(false), 7, 11, {1, 11, 12}, ""},
        {"the call right", member(true), 7, 11, {1, 11, 12}, "11,12"},
    };
    for (const Case &c : cases) {
        SignedIn state;
        state.staff = c.staff;
        EXPECT_EQ(state.staffId(), c.staffId) << c.what;
        EXPECT_EQ(state.ownBranchId(), c.ownBranch) << c.what;
        EXPECT_EQ(idsOf(state.branches()), c.branches) << c.what;
        EXPECT_EQ(state.callableBranchIds(), QString::fromLatin1(c.callable)) << c.what;
    }
}

TEST(SignedInState, TheFeeCacheKeepsOneEntryPerBranchAndResetForgetsTheSession)
{
    SignedIn state;
    FeeCalcData first = FeeCalcData::placeholder();
    first.useMax = 5000;
    FeeCalcData second = first;
    second.useMax = 7000;
    state.putFeeCalcData(11, first);
    state.putFeeCalcData(11, second);
    ASSERT_NE(state.feeCalcData(11), nullptr);
    EXPECT_EQ(state.feeCalcData(11)->useMax, 7000);
    EXPECT_EQ(state.feeCalcData(12), nullptr);
    EXPECT_EQ(state.feeCache.value().size(), 1u);

    state.staff = member(true);
    state.rootBranch = std::make_shared<BranchInfo>();
    state.isSignedIn = true;
    state.reset();
    EXPECT_FALSE(state.staff);
    EXPECT_FALSE(state.rootBranch);
    EXPECT_FALSE(state.isSignedIn);
    EXPECT_EQ(state.feeCalcData(11), nullptr);
}

// Nobody is signed in to the process; the host hands its controllers a member of its own.
// What a controller shows or sends for the member must come from its host.
class HostSignedInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataHome::reset();
        mine.staff = member(true);
        host.useSignedInState(mine);
    }
    void TearDown() override { DataHome::reset(); }

    SignedIn mine;
    RecordingHost host;
};

TEST_F(HostSignedInTest, ControllersTakeTheMemberAndItsBranchesFromTheirHost)
{
    ManCustomerController customers(host);
    customers.start(12, QString());
    EXPECT_EQ(idsOf(customers.picker().items()), (std::vector<int>{1, 11, 12}));
    EXPECT_EQ(customers.picker().selectedId(), 12);

    MyInfoController info(host);
    EXPECT_EQ(info.shown().loginId, QStringLiteral("kim"));
    EXPECT_EQ(info.shown().telno, QStringLiteral("010-1234-5678"));

    // A part of a screen answers with its screen's state.
    QObject owner;
    ChildHost part(host, &owner);
    EXPECT_EQ(&part.signedInState(), &mine);

    EXPECT_FALSE(DataHome::signedInStaff);
}

TEST_F(HostSignedInTest, TheDriverListAsksForTheHostMembersBranches)
{
    DriverAssignment drivers(host, [](int) {});
    drivers.loadDrivers();
    ASSERT_EQ(host.server.count("DRVLISTMLT"), 1);
    EXPECT_EQ(host.server.last("DRVLISTMLT").body,
              QStringLiteral(R"({"data":{"branches":"1,11,12"}})"));
}

TEST_F(HostSignedInTest, CachedFeeDataIsTheHostsOwn)
{
    FeeCalcData cached = FeeCalcData::placeholder();
    cached.idbranch = 12;
    cached.useMax = 7000;
    mine.putFeeCalcData(12, cached);

    CustomerCallController calls(host, 12, 305, QStringLiteral("01055551005"));
    calls.start();
    EXPECT_EQ(host.server.count("FEECALDAT"), 0);
    EXPECT_EQ(calls.feeCalcData().useMax, 7000);
    EXPECT_TRUE(DataHome::signedIn().feeCache.value().empty());
}

} // namespace
} // namespace tavlin
