#pragma once

#include <cstdint>
#include <string>

#include "records/call/call2.h"

namespace tavlin {

// One row of a customer's call history ("CALLHIST"). Which row is selected is the list's,
// kept by the model that holds the rows.
struct CallItem final
{
    Call2 call;

    // A registered or outside driver may still be assigned: no driver of either kind yet, and
    // the call is received, running, done, an inquiry, waiting or reserved.
    bool isBaechaButtonVisible() const;
    std::string getStateString() const;
    // The state badge's colour, ARGB.
    std::uint32_t getColor() const;
    // The card part not paid yet (card - paid_card), 0 for a call that may not be charged.
    std::int64_t unpaidCard() const;
    std::int64_t paidTotal() const { return call.paidCard + call.paidVat; }

    bool operator==(const CallItem &) const = default;
};

} // namespace tavlin
