/*
 * Checks what the signed-in state derives from the staff record and the branch tree, and how its
 * fee cache and reset behave. The later tests hand such a state to a recording host, run
 * controllers on it and read the commands that reached the host's server. The process-wide state
 * in DataHome has no member meanwhile, so a controller that read it instead of its host's would
 * show or send the wrong values.
 */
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
    // Each call makes a new record, so a test can change its member without touching another's.
    auto me = std::make_shared<Staff>();
    me->idstaff = 7;
    me->idbranch = 11;
    me->loginId = "kim";
    me->name = "김실장";
    me->telno = "01012345678";
    me->manCall = callRight;
    // The own branch 11 is not the first entry, so code that took the first one instead of
    // matching the id would answer 1.
    me->branch = {testing::branch(1, "타블린 본사", "0215880000", 3),
                  testing::branch(11, "강남점", "0234560011"), testing::branch(12, "서초점", "0234560012")};
    return me;
}

// Keeps order and duplicates, so the comparisons below also fix the order of the branches.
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
    // The callable ids need the call right and leave out the head office: of 1, 11 and 12 the
    // grade 3 branch drops out, which gives "11,12". Without the right the text is empty, though
    // branches() still lists all three. With nobody signed in the ids are 0 and the lists empty.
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
    // Replaces the entry stored just before for the same branch, so 7000 is read back and the size
    // stays 1.
    state.putFeeCalcData(11, second);
    ASSERT_NE(state.feeCalcData(11), nullptr);
    EXPECT_EQ(state.feeCalcData(11)->useMax, 7000);
    // A branch that was not stored gives null, so callers have to check before they read.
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

// setFunEn is a flag of the branch record, not a setter. Name and number stay empty because these
// cases vary only id, grade and switches.
BranchInfoPtr node(int id, int grade, bool autoExport = false, bool funEn = false)
{
    BranchInfoPtr b = testing::branch(id, "", "", grade);
    b->useAutoExport = autoExport;
    b->setFunEn = funEn;
    return b;
}

TEST(SignedInState, WhatTheMenuReadsTheOwnBranchRightsAndTree)
{
    SignedIn state;
    // With no staff record the answer is an empty optional, which differs from a member whose
    // rights are all off.
    EXPECT_FALSE(state.rights().has_value());
    EXPECT_FALSE(state.ownBranchSwitches().has_value());

    auto staff = std::make_shared<Staff>();
    staff->idbranch = 12;
    staff->manCall = true;
    staff->manConf = true;
    // Branch 12 is listed twice with opposite switches, and 11 has both on. The expected pair,
    // false and true, can therefore only come from the middle entry.
    staff->branch = {node(11, 2, true, true), node(12, 1, false, true), node(12, 1, true, false)};
    state.staff = staff;
    // The first record with the own id counts.
    const auto own = state.ownBranchSwitches();
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->useAutoExport);
    EXPECT_TRUE(own->setFunEn);
    const auto rights = state.rights();
    ASSERT_TRUE(rights.has_value());
    EXPECT_TRUE(rights->manCall && rights->manConf);
    EXPECT_FALSE(rights->manStaff || rights->manStat);

    // The state shares this staff object, so the change takes effect without assigning it again.
    staff->idbranch = 99; // not in the list: every entry
    EXPECT_FALSE(state.ownBranchSwitches().has_value());

    EXPECT_FALSE(state.callableBranchExists()); // no tree
    state.rootBranch = node(1, 1);
    EXPECT_TRUE(state.callableBranchExists()); // grade 1 passes without counting
    // A grade 3 root is not callable itself, and a grade 2 child does not count either. The answer
    // turns true once node 6 of grade 1 hangs two levels down, so the search has to go deeper than
    // the direct children.
    auto group = node(2, 3);
    state.rootBranch = group;
    EXPECT_FALSE(state.callableBranchExists());
    auto middle = node(5, 2);
    group->childs = {middle};
    EXPECT_FALSE(state.callableBranchExists());
    middle->childs = {node(6, 1)};
    EXPECT_TRUE(state.callableBranchExists());
}

// Nobody is signed in to the process; the host hands its controllers a member of its own.
// What a controller shows or sends for the member must come from its host.
class HostSignedInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // DataHome is shared by the whole process, so it is cleared before and after each test to
        // keep one test's state out of the next.
        DataHome::reset();
        mine.staff = member(true);
        host.useSignedInState(mine);
    }
    void TearDown() override { DataHome::reset(); }

    // Declared before the host, which refers to it: members are destroyed in reverse order, so the
    // state outlives the host.
    SignedIn mine;
    RecordingHost host;
};

TEST_F(HostSignedInTest, ControllersTakeTheMemberAndItsBranchesFromTheirHost)
{
    ManCustomerController customers(host);
    // Starts on 12 rather than the member's own branch 11, so the selection checked below cannot
    // come from the staff record.
    customers.start(12, QString());
    EXPECT_EQ(idsOf(customers.picker().items()), (std::vector<int>{1, 11, 12}));
    EXPECT_EQ(customers.picker().selectedId(), 12);

    MyInfoController info(host);
    EXPECT_EQ(info.shown().loginId, QStringLiteral("kim"));
    // Stored as digits and shown in groups: 01012345678 becomes 010-1234-5678.
    EXPECT_EQ(info.shown().telno, QStringLiteral("010-1234-5678"));

    // A part of a screen answers with its screen's state.
    QObject owner;
    ChildHost part(host, &owner);
    // The address must match: a part passes on the same state object, so a later change is seen
    // through both.
    EXPECT_EQ(&part.signedInState(), &mine);

    EXPECT_FALSE(DataHome::signedInStaff);
}

TEST_F(HostSignedInTest, APartsCommandsActForItsHostsMember)
{
    QObject owner;
    ChildHost part(host, &owner);
    part.commands().removeDriver(40, {});
    ASSERT_EQ(host.server.count("DRVREM"), 1);
    // The call names only driver 40; the 7 is added from the host's member.
    EXPECT_EQ(host.server.last("DRVREM").body,
              QStringLiteral(R"({"data":{"idstaff":7,"iddriver":40}})"));

    // The host's member without rights: the part's commands are refused as its host's are.
    host.signedIn = std::nullopt;
    part.commands().removeDriver(41, {});
    EXPECT_EQ(host.server.count("DRVREM"), 1);
}

TEST_F(HostSignedInTest, TheDriverListAsksForTheHostMembersBranches)
{
    DriverAssignment drivers(host, [](int) {});
    drivers.loadDrivers();
    ASSERT_EQ(host.server.count("DRVLISTMLT"), 1);
    // Branch 1 is in the list, unlike in the callable ids, because all the member's branches are
    // sent.
    EXPECT_EQ(host.server.last("DRVLISTMLT").body,
              QStringLiteral(R"({"data":{"branches":"1,11,12"}})"));
}

TEST_F(HostSignedInTest, CachedFeeDataIsTheHostsOwn)
{
    FeeCalcData cached = FeeCalcData::placeholder();
    cached.idbranch = 12;
    cached.useMax = 7000;
    // Has to be stored before start(), which then finds branch 12 in the host's cache and sends no
    // FEECALDAT.
    mine.putFeeCalcData(12, cached);

    CustomerCallController calls(host, 12, 305, QStringLiteral("01055551005"));
    calls.start();
    EXPECT_EQ(host.server.count("FEECALDAT"), 0);
    EXPECT_EQ(calls.feeCalcData().useMax, 7000);
    EXPECT_TRUE(DataHome::signedIn().feeCache.value().empty());
}

} // namespace
} // namespace tavlin
