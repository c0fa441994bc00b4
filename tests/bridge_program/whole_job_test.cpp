// Whole jobs (request in, port chosen by program type, answer out) against each simulated
// target program: the sample order goes in, and a target that answers too late after the
// order window opened leaves no half-filled window behind.
#include "port_rigs.h"
#include "startup/call_port_job.h"
#include "ports/call_port_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace tavlin::bridge {
namespace {

std::unique_ptr<CallPortRequest> writeRequest(const test::PortRig &rig)
{
    auto request = std::make_unique<CallPortRequest>();
    std::memset(request.get(), 0, sizeof *request);
    request->mode = 0;
    request->hasDid = 1;
    request->regType = static_cast<std::int32_t>(RegType::Register);
    request->speed = 2;
    request->order = *test::sampleOrder(rig.program);
    setFieldText(request->getScript, rig.getScript);
    setFieldText(request->setScript, rig.setScript);
    return request;
}

// A sent message each target takes its time over once the order window is open: Logi's map
// command (D2) and position command (D5), Icon's Enter in the DID field, Callmaner's Enter
// that looks up the customer.
struct SlowStep {
    unsigned message;
    WParam key;   // the command id or key
    int occurrence; // the n-th such message is the slow one
};
const std::map<std::string, SlowStep> kSlowSteps{
    {"logi_d2", {WM_COMMAND, 3826, 1}},
    {"logi_d5", {WM_COMMAND, 1043, 1}},
    {"icon2013", {WM_KEYDOWN, VK_RETURN, 1}},
    {"cmaner_xe4", {WM_KEYDOWN, VK_RETURN, 2}},
};

void slowDown(SimDesktop &desk, const SlowStep &step, int delayMs)
{
    auto seen = std::make_shared<int>(0);
    desk.setAnswerDelay([step, delayMs, seen](SimDesktop &, const SimMessage &m) {
        const WParam key = m.message == WM_COMMAND ? (m.wParam & 0xFFFF) : m.wParam;
        if (m.message != step.message || key != step.key)
            return 0;
        return ++*seen == step.occurrence ? delayMs : 0;
    });
}

class WholeJob : public ::testing::TestWithParam<test::PortRig> {};

TEST_P(WholeJob, TheSampleOrderIsRegistered)
{
    SimDesktop desk;
    const test::SimTarget target = GetParam().start(desk);
    auto request = writeRequest(GetParam());
    runRequest(*request, desk, desk.loadOleAccess());
    desk.sleep(1000);
    EXPECT_EQ(request->resultCode, 0) << toUtf8(fieldText(request->resultMessage));
    EXPECT_EQ(target.registered(), 1u);
    EXPECT_EQ(target.openOrderWindows(), 0u);
    EXPECT_EQ(request->order.reserved[0], 0xA5); // the library's bytes survive the read-back
}

TEST_P(WholeJob, ASlowButTimelyTargetIsWaitedFor)
{
    SimDesktop desk;
    const test::SimTarget target = GetParam().start(desk);
    slowDown(desk, kSlowSteps.at(GetParam().name), SimDesktop::kSendTimeoutMs - 1000);
    auto request = writeRequest(GetParam());
    runRequest(*request, desk, desk.loadOleAccess());
    desk.sleep(1000);
    EXPECT_EQ(request->resultCode, 0) << toUtf8(fieldText(request->resultMessage));
    EXPECT_EQ(target.registered(), 1u);
}

TEST_P(WholeJob, ASendTimeOutAfterTheOrderWindowOpenedClosesIt)
{
    SimDesktop desk;
    const test::SimTarget target = GetParam().start(desk);
    slowDown(desk, kSlowSteps.at(GetParam().name), SimDesktop::kSendTimeoutMs + 3000);
    auto request = writeRequest(GetParam());
    runRequest(*request, desk, desk.loadOleAccess());
    desk.sleep(10000); // the target catches up with the late message and the close
    EXPECT_EQ(request->resultCode, result::kException);
    EXPECT_EQ(target.registered(), 0u);
    EXPECT_EQ(target.closedUnregistered(), 1);
    EXPECT_EQ(target.openOrderWindows(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ports, WholeJob, ::testing::ValuesIn(test::kPortRigs), test::rigName);

} // namespace
} // namespace tavlin::bridge
