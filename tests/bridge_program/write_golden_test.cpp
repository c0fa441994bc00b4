// One whole write per port against its simulated program, pinned message by message: what
// was sent or posted, to which control, at which virtual time (golden/<port>_write.txt).
#include "golden_log.h"
#include "sample_order.h"
#include "ports/port_cmaner_xe4.h"
#include "ports/port_icon2013.h"
#include "ports/port_logi_d2.h"
#include "ports/port_logi_d5.h"
#include "sim_programs/sim_cmaner_xe4.h"
#include "sim_programs/sim_icon2013.h"
#include "sim_programs/sim_logi.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavlin::bridge {
namespace {

struct GoldenCase {
    const char *name;
    ProgramType program;
    std::u16string_view getScript;
    std::u16string_view setScript;
    // Puts the target program on the desk (kept alive by the returned holder).
    std::function<std::shared_ptr<void>(SimDesktop &)> start;
    std::function<std::unique_ptr<CCallPort>(SimDesktop &, const SpeedTimings *)> port;
};

template <class Port>
std::unique_ptr<CCallPort> makePortOf(SimDesktop &desk, const SpeedTimings *timings)
{
    return std::make_unique<Port>(desk, timings);
}

const GoldenCase kCases[] = {
    {"logi_d2_write", ProgramType::LogiD2, u"", test::kLogiSetScript,
     [](SimDesktop &d) { return std::shared_ptr<void>(std::make_shared<SimLogi>(d, SimLogiKind::D2)); },
     makePortOf<CCallPortLogiD2>},
    {"logi_d5_write", ProgramType::LogiD5, u"", test::kLogiSetScript,
     [](SimDesktop &d) { return std::shared_ptr<void>(std::make_shared<SimLogi>(d, SimLogiKind::D5)); },
     makePortOf<CCallPortLogiD5>},
    {"icon2013_write", ProgramType::Icon2013, test::kIconGetScript, test::kIconSetScript,
     [](SimDesktop &d) { return std::shared_ptr<void>(std::make_shared<SimIcon2013>(d)); },
     makePortOf<CCallPortIcon2013>},
    {"cmaner_xe4_write", ProgramType::CManerXE4, test::kCmanerGetScript, u"",
     [](SimDesktop &d) { return std::shared_ptr<void>(std::make_shared<SimCmanerXE4>(d)); },
     makePortOf<CCallPortCManerXE4>},
};

class WriteGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(WriteGolden, WholeWriteSendsThePinnedMessages)
{
    const GoldenCase &c = GetParam();
    SimDesktop desk;
    const std::shared_ptr<void> program = c.start(desk);
    const SpeedTimings timings = speedTimings(2);
    std::unique_ptr<CCallPort> port = c.port(desk, &timings);
    std::unique_ptr<CallPortOrder> order = test::sampleOrder(c.program);
    setFieldText(order->secondPhone, u"01055556666");
    setFieldText(order->via1.name, u"잠실역");
    setFieldText(order->via1.address, u"서울 송파구 잠실동");
    order->via1.coord1 = 37.513300;
    order->via1.coord2 = 127.100100;

    const std::uint64_t begin = desk.tickCount();
    std::u16string message;
    const int code = port->WriteOrder(desk.loadOleAccess(), c.getScript, c.setScript, *order, 1, message, 2);
    desk.sleep(1000); // the target handles what was posted to it
    EXPECT_EQ(code, 0) << toUtf8(message);
    test::expectGoldenLog(c.name, test::writeLogLines(desk, begin));
}

INSTANTIATE_TEST_SUITE_P(Ports, WriteGolden, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tavlin::bridge
