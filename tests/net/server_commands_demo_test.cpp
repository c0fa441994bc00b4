/*
 * Signs in to a demo office, registers a call, finds it in the branch's list, moves it to the
 * waiting state and reads it back. The id returned by the registration ties these steps together,
 * so their order matters. A separate test checks that a wrong password gets a negative result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "screen_base/demo_office_fixture.h"
#include "records/call/dr_call.h"

namespace tavlin {
namespace {

using testing::waitFor;

// A screen on a real navigator sends commands through its request methods to the demo
// office over verified HTTPS: what the methods build is what the server understands.
using ServerCommandsDemoTest = DemoOfficeFixture;

TEST_F(ServerCommandsDemoTest, WrongPasswordIsRefused)
{
    const auto reply = ask([&](auto cb) { m_screen->loginStaff("demo", "wrong", cb); });
    // The default of 0 makes a reply without a result fail as well, since 0 is not below 0.
    EXPECT_LT(reply.value("result", 0), 0);
}

TEST_F(ServerCommandsDemoTest, SignedInMemberRegistersACallAndChangesItsState)
{
    signIn();
    const auto callable = DataHome::signedInStaff->getCallableBranchList();
    ASSERT_FALSE(callable.empty());
    const int branch = callable.front()->idbranch;

    DrCall call;
    call.idbranch = branch;
    call.cid = "01077778888";
    call.receptType = 1;
    call.state = 1;
    // A payment must be present: registerDrCall sends nothing for a call without one.
    call.payment = Payment();
    call.payment->fee = 25000;
    call.payment->cash = 25000;
    call.payment->payType = 1;
    call.start = Address::empty(AddressType::start);
    call.dest = Address::empty(AddressType::destination);
    const auto registered = ask([&](auto cb) { m_screen->registerDrCall(call, cb); });
    ASSERT_GE(registered.value("result", -1), 0) << registered.dump();

    const auto list = ask([&](auto cb) {
        m_screen->getCallList(QString::number(branch), QString(), QString(), QStringLiteral("1"), cb);
    });
    // On success the registration's result is the new call's id, which the later requests use.
    const int id = registered.value("result", 0);
    ASSERT_GE(list.value("result", -1), 0) << list.dump();
    const auto &rows = list["data"]["list"];
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const json::JsonOut &row) { return row.value("iddrcall", 0) == id; }));

    const auto waiting = ask([&](auto cb) { m_screen->toWaitStateDrCall(id, cb); });
    EXPECT_GE(waiting.value("result", -1), 0) << waiting.dump();
    const auto fetched = ask([&](auto cb) { m_screen->getDrCallInfo(id, cb); });
    ASSERT_GE(fetched.value("result", -1), 0);
    // The call was registered in state 1, so reading 8 shows that the wait command changed the
    // stored call.
    EXPECT_EQ(fetched["data"].value("state", -1), 8);
}

} // namespace
} // namespace tavlin
