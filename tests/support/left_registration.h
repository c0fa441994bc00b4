#pragma once

#include "core/desk/unknown_registrations.h"

namespace tavlin::testing {

// The regular customer's call from 강남역 to 서울역 in cash, as a registration sent and left
// unknown would keep it.
inline UnknownRegistration leftRegistration(int idbranch, int idstaff)
{
    UnknownRegistration left;
    left.sent.idbranch = idbranch;
    left.sent.idstaff = idstaff;
    left.sent.cid = "01055551001";
    left.sent.start = Address::empty(AddressType::start);
    left.sent.start->desc = "강남역";
    left.sent.dest = Address::empty(AddressType::destination);
    left.sent.dest->desc = "서울역";
    Payment cash;
    cash.payType = 1;
    cash.fee = cash.cash = 18000;
    left.sent.payment = cash;
    return left;
}

} // namespace tavlin::testing
