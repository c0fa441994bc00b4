#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"
#include "records/call/address.h"

namespace tavlin {

// A customer who asked for a call through the customer app's call-an-operator button: one
// element of the "call" array of the board's list reply ("CALLBYPHONELIST" rows too).
struct CallCustomer final
{
    int idbranch = 0;
    std::string telno;
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    std::string address;
    std::string keyword;
    std::string si;
    std::string gu;
    std::string dong;

    // "idcustomer", "name" and "regdate" are checked and not kept.
    static Expected<CallCustomer> fromJson(json::Element element);
    // Where the caller is, as the start of a new call for them.
    Address startAddress() const;

    bool operator==(const CallCustomer &) const = default;
};

} // namespace tavlin
