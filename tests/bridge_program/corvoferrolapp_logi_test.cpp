// The Linux corvoferrolapp against a real shared-memory block with the simulated Logi D2.
#include "bridge_test_support.h"
#include "logi_test_rig.h"
#include "sim_programs/sim_programs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tavlin::bridge::test {
namespace {

// Covers the whole path through a separate process: the request goes in through the block, the
// program is given only the block's name, and the outcome is read back from the same block.
TEST(CorvoferrolappLogi, WritesAnOrderIntoSimulatedLogiD2)
{
    ShmBlock block;
    auto request = blankRequest();
    request->mode = 0;
    request->hasDid = 1;
    request->regType = static_cast<std::int32_t>(RegType::Register);
    request->speed = 3;
    setFieldText(request->setScript, kLogiSetScript);
    request->order = *logiOrder();
    request->order.programType = static_cast<std::int32_t>(ProgramType::LogiD2);
    // Filled beforehand so that the empty message expected below proves the program cleared it.
    setFieldText(request->resultMessage, u"left by the library");
    block.write(*request);

    // The assignment in front of the command sets the variable for this one child only, and the
    // quotes keep a path with blanks in one piece.
    const std::string command = std::string(kSimProgramsVariable) + "=logi_d2 '" + CORVOFERROLAPP_PATH + "' "
        + block.name();
    ASSERT_EQ(std::system(command.c_str()), 0);

    const CallPortRequest answer = block.read();
    EXPECT_EQ(answer.jobState, 2);
    EXPECT_EQ(answer.resultCode, 0);
    EXPECT_EQ(fieldText(answer.resultMessage), u"");
    const CallPortOrder &order = answer.order;
    EXPECT_EQ(order.programType, 1);
    // logiOrder() zeroes this field and leaves didLabel empty, so the values expected here can
    // only come from the run.
    EXPECT_EQ(order.oleAccess, 1);
    EXPECT_EQ(fieldText(order.did), u"0212345678");
    EXPECT_EQ(fieldText(order.didLabel), u"본점");
    EXPECT_EQ(fieldText(order.customerPhone), u"01098765432");
    EXPECT_EQ(fieldText(order.start.address), u"서울 강남구 역삼동");
    EXPECT_EQ(fieldText(order.destination.address), u"경기 성남시 분당구 삼평동");
    EXPECT_DOUBLE_EQ(order.start.coord1, 37.500627);
    EXPECT_DOUBLE_EQ(order.start.coord2, 127.036377);
    EXPECT_DOUBLE_EQ(order.destination.coord1, 37.394761);
    EXPECT_DOUBLE_EQ(order.destination.coord2, 127.111217);
    EXPECT_EQ(fieldText(order.fee), u"25000");
    EXPECT_EQ(order.payKind, 1);
    EXPECT_EQ(fieldText(order.memo1), u"조수석 탑승");
    EXPECT_EQ(fieldText(order.memo2), u"영수증 요청");
    // logiOrder() fills the reserved bytes with 0xA5, so a single changed byte shows that the
    // program wrote outside the fields it owns.
    for (std::uint8_t b : order.reserved)
        EXPECT_EQ(b, 0xA5);
}

} // namespace
} // namespace tavlin::bridge::test
