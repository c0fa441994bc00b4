// One whole write per port against its simulated program, pinned message by message: what
// was sent or posted, to which control, at which virtual time (golden/<port>_write.txt).
#include "golden_log.h"
#include "port_rigs.h"
#include "ports/call_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavlin::bridge {
namespace {

class WriteGolden : public ::testing::TestWithParam<test::PortRig> {};

TEST_P(WriteGolden, WholeWriteSendsThePinnedMessages)
{
    const test::PortRig &c = GetParam();
    SimDesktop desk;
    const test::SimTarget target = c.start(desk);
    const SpeedTimings timings = speedTimings(2);
    std::unique_ptr<CCallPort> port = makePort(static_cast<std::int32_t>(c.program), desk, &timings);
    std::unique_ptr<CallPortOrder> order = test::goldenOrder(c.program);

    const std::uint64_t begin = desk.tickCount();
    std::u16string message;
    const int code = port->WriteOrder(desk.loadOleAccess(), c.getScript, c.setScript, *order, 1, message, 2);
    desk.sleep(1000); // the target handles what was posted to it
    EXPECT_EQ(code, 0) << toUtf8(message);
    EXPECT_EQ(target.registered(), 1u);
    test::expectGoldenLog(std::string(c.name) + "_write", test::writeLogLines(desk, begin));
}

INSTANTIATE_TEST_SUITE_P(Ports, WriteGolden, ::testing::ValuesIn(test::kPortRigs), test::rigName);

} // namespace
} // namespace tavlin::bridge
