// The write and read roads of both Logi ports against the simulated Logi D2 and D5.
#include "logi_test_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlin::bridge::test {
namespace {

class LogiRoads : public ::testing::TestWithParam<SimLogiKind> {
protected:
    SimLogiKind kind() const { return GetParam(); }
    bool d2() const { return kind() == SimLogiKind::D2; }
};

INSTANTIATE_TEST_SUITE_P(Both, LogiRoads, ::testing::Values(SimLogiKind::D2, SimLogiKind::D5),
                         [](const auto &info) { return std::string(logiName(info.param)); });

TEST_P(LogiRoads, FullWriteRegistersTheOrderAndReadsItBack)
{
    LogiRig rig(kind());
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order, 2), 0) << toUtf8(rig.message);

    ASSERT_EQ(rig.logi.outcomes().size(), 1u);
    const SimLogiOutcome &out = rig.logi.outcomes()[0];
    EXPECT_EQ(out.fate, SimLogiFate::Registered);
    const SimLogiOrder &got = out.order;
    EXPECT_EQ(got.did, u"02-1234-5678");
    EXPECT_EQ(got.customerPhone, u"010-9876-5432");
    EXPECT_EQ(got.phoneDisplay, u"010-9876-5432");
    // The map took the positions and the place fields hold the addresses again.
    EXPECT_EQ(got.start, u"서울 강남구 역삼동");
    EXPECT_EQ(got.destination, u"경기 성남시 분당구 삼평동");
    EXPECT_DOUBLE_EQ(got.startLat, 37.500627);
    EXPECT_DOUBLE_EQ(got.startLng, 127.036377);
    EXPECT_DOUBLE_EQ(got.destLat, 37.394761);
    EXPECT_DOUBLE_EQ(got.destLng, 127.111217);
    EXPECT_EQ(got.startConfirms, 2);
    EXPECT_EQ(got.destConfirms, 2);
    EXPECT_EQ(got.fee, u"25,000");
    EXPECT_EQ(got.payment, u"현금");
    EXPECT_FALSE(got.consignment);
    EXPECT_EQ(got.memo1, u"조수석 탑승");
    EXPECT_EQ(got.memo2, u"영수증 요청");
    EXPECT_EQ(got.viaRows, 0);

    // The order now holds what Logi shows; the library's reserved bytes are untouched.
    EXPECT_EQ(order->programType, d2() ? 1 : 2);
    EXPECT_EQ(order->oleAccess, 1);
    EXPECT_EQ(fieldText(order->did), u"0212345678");
    EXPECT_EQ(fieldText(order->didLabel), u"본점");
    EXPECT_EQ(fieldText(order->customerPhone), u"01098765432");
    EXPECT_EQ(fieldText(order->start.address), u"서울 강남구 역삼동");
    EXPECT_EQ(fieldText(order->start.name), u"서울 강남구 역삼동");
    EXPECT_DOUBLE_EQ(order->start.coord1, 37.500627);
    EXPECT_DOUBLE_EQ(order->start.coord2, 127.036377);
    EXPECT_DOUBLE_EQ(order->destination.coord1, 37.394761);
    EXPECT_DOUBLE_EQ(order->destination.coord2, 127.111217);
    EXPECT_EQ(fieldText(order->fee), u"25000");
    EXPECT_EQ(order->payKind, 1);
    EXPECT_EQ(fieldText(order->memo1), u"조수석 탑승");
    EXPECT_EQ(order->reserved[0], 0xA5);
    EXPECT_EQ(order->reserved[31], 0xA5);
    EXPECT_TRUE(rig.logi.orderWindows().empty());
    EXPECT_EQ(rig.dialogs(u"지도보기"), 0);
}

} // namespace
} // namespace tavlin::bridge::test
