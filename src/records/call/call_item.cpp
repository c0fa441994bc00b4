#include "records/call/call_item.h"

#include "records/call/dr_call.h"
#include "records/call/dr_call_item.h"

namespace tavlin {

namespace {

constexpr std::uint32_t kDarkCircle = 0xFFD8D8D8;

} // namespace

bool CallItem::isBaechaButtonVisible() const
{
    if (!call.drTelno.empty() || !call.drvextTelno.empty())
        return false;
    switch (call.state) {
    case 1: case 3: case 4: case 7: case 8: case 9: return true;
    default: return false;
    }
}

std::string CallItem::getStateString() const
{
    return DrCall::stateToString(call.state);
}

std::uint32_t CallItem::getColor() const
{
    // The board's colours, but a received call is drawn stronger and the ended states grey.
    if (call.state == 1)
        return 0x8069F0AE;
    return DrCallItem::stateColor(call.state).value_or(kDarkCircle);
}

std::int64_t CallItem::unpaidCard() const
{
    const std::int64_t unpaid = call.card - call.paidCard;
    return DrCall::isPayableState(call.state) && unpaid > 0 ? unpaid : 0;
}

} // namespace tavlin
