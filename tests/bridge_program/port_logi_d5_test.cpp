// What only the Logi D5 port does differently: its cancel button check, its read search and
// its start and destination buttons.
#include "logi_test_rig.h"

#include <gtest/gtest.h>

namespace tavlin::bridge::test {
namespace {

// One caption has to stop both directions: write and read each return 29 and hand back the caption
// they found as the message.
TEST(LogiD5, CancelButtonCaptionIsChecked)
{
    SimLogiConfig config;
    config.cancelCaption = u"닫   기(&C)";
    LogiRig rig(SimLogiKind::D5, config);
    auto order = logiOrder();
    EXPECT_EQ(rig.write(*order), 29);
    EXPECT_EQ(rig.message, u"닫   기(&C)");
    // The cancel button was not kept, so nothing closes the new window.
    EXPECT_TRUE(rig.logi.outcomes().empty());
    EXPECT_EQ(rig.logi.orderWindows().size(), 1u);

    // The phone is filled so that the read does not end with 11, the code that an order with an
    // empty phone gives in the next test.
    SimLogiOrder shown;
    shown.phoneDisplay = u"010-9876-5432";
    rig.logi.showOrder(shown);
    auto read = std::make_unique<CallPortOrder>();
    EXPECT_EQ(rig.read(*read), 29);
    EXPECT_EQ(rig.message, u"닫   기(&C)");
}

TEST(LogiD5, ReadPassesOverAnEmptyPhoneDisplay)
{
    LogiRig rig(SimLogiKind::D5);
    const SimLogiOrder filled = shownOrder();
    rig.logi.showOrder(filled);
    SimLogiOrder empty = filled;
    // The two windows differ in the phone alone, so a returned number proves that the search went
    // on to the older one.
    empty.phoneDisplay.clear();
    rig.logi.showOrder(empty); // newer, first in the walk
    auto order = std::make_unique<CallPortOrder>();
    std::memset(order.get(), 0, sizeof *order);
    ASSERT_EQ(rig.read(*order), 0) << toUtf8(rig.message);
    EXPECT_EQ(fieldText(order->customerPhone), u"01098765432");

    // With no second window to fall back on, the read keeps looking for at least t(0) ticks of the
    // desktop's clock before it returns 11.
    LogiRig only(SimLogiKind::D5);
    only.logi.showOrder(empty);
    const std::uint64_t before = only.desk.tickCount();
    EXPECT_EQ(only.read(*order), 11);
    EXPECT_GE(only.desk.tickCount() - before, static_cast<std::uint64_t>(only.t(0)));
}

TEST(LogiD5, PlaceNotFoundNoticesAreConfirmed)
{
    SimLogiConfig config;
    config.startNotFoundNotice = true;
    config.destNotFoundNotice = true;
    LogiRig rig(SimLogiKind::D5, config);
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order), 0) << toUtf8(rig.message);
    // Zero dialogs left means that both notices were answered during the write. The latitude below
    // shows that the destination was still set after its notice.
    EXPECT_EQ(rig.dialogs(u"확인"), 0);
    ASSERT_EQ(rig.logi.outcomes().size(), 1u);
    EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Registered);
    EXPECT_DOUBLE_EQ(rig.logi.outcomes()[0].order.destLat, 37.394761);
}

TEST(LogiD5, AddressPopupWithoutCloseIsWaitedOut)
{
    SimLogiConfig config;
    // The popup cannot be closed here, so the write has to succeed with it still on the desktop.
    config.addressPopupWithClose = false;
    LogiRig rig(SimLogiKind::D5, config);
    auto order = logiOrder();
    ASSERT_EQ(rig.write(*order), 0);
    EXPECT_EQ(rig.dialogs(u"주소검색"), 1); // left for the operator
    EXPECT_EQ(rig.logi.outcomes()[0].fate, SimLogiFate::Registered);
}

} // namespace
} // namespace tavlin::bridge::test
