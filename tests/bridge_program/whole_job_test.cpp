// Whole jobs (request in, port chosen by program type, answer out) against each simulated
// target program: the sample order goes in, and a target that answers too late after the
// order window opened leaves no half-filled window behind, or says that it could not.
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

// The target is one thread, as the real programs are: while it is still busy with the
// message the bridge gave up on, it takes none of the bridge's posted ones. The job waits
// until the target answers again, closes the order window (Logi asks whether the
// half-filled window may go, and is answered) and ends only once the window is gone.
TEST_P(WholeJob, ASendTimeOutAfterTheOrderWindowOpenedClosesItBeforeTheJobEnds)
{
    SimDesktop desk;
    desk.setSingleThreaded(true);
    const test::SimTarget target = GetParam().start(desk);
    slowDown(desk, kSlowSteps.at(GetParam().name), SimDesktop::kSendTimeoutMs + 3000);
    auto request = writeRequest(GetParam());
    runRequest(*request, desk, desk.loadOleAccess());
    EXPECT_EQ(target.openOrderWindows(), 0u) << "the order window is still open when the job ends";
    EXPECT_EQ(request->resultCode, result::kException);
    const std::u16string message = fieldText(request->resultMessage);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(u"주문창이 열려 있음"), std::u16string::npos) << toUtf8(message);
    desk.sleep(10000);
    EXPECT_EQ(target.registered(), 0u);
    EXPECT_EQ(target.closedUnregistered(), 1);
    EXPECT_EQ(target.openOrderWindows(), 0u);
}

// A target that does not catch up within the bound keeps its window; the job's code stays
// that of the failure and its message says the order window is open.
TEST_P(WholeJob, ATargetThatNeverCatchesUpLeavesTheWindowOpenAndSaysSo)
{
    SimDesktop desk;
    desk.setSingleThreaded(true);
    const test::SimTarget target = GetParam().start(desk);
    slowDown(desk, kSlowSteps.at(GetParam().name), 10 * 60 * 1000);
    auto request = writeRequest(GetParam());
    runRequest(*request, desk, desk.loadOleAccess());
    EXPECT_EQ(request->resultCode, result::kException);
    const std::u16string message = fieldText(request->resultMessage);
    EXPECT_TRUE(message.ends_with(u" (주문창이 열려 있음)")) << toUtf8(message);
    EXPECT_EQ(target.openOrderWindows(), 1u);
    EXPECT_EQ(target.registered(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ports, WholeJob, ::testing::ValuesIn(test::kPortRigs), test::rigName);

} // namespace
} // namespace tavlin::bridge
