#pragma once

#include <cstdint>

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// One row of a customer's call history: the payment split flattened into the row and
// the places as texts. Amounts in won.
struct Call2 final
{
    int iddrcall = 0;
    int callType = 0;
    int state = 0;
    std::string regdate;
    std::string updatedate;
    double distance = 0.0;
    int earnmiles = 0;
    int idpayment = 0;
    int payType = 0;
    std::int64_t fee = 0;
    std::int64_t cash = 0;
    std::int64_t card = 0;
    std::int64_t postpaid = 0;
    std::int64_t subsidy = 0;
    std::int64_t mileage = 0;
    std::int64_t paidCard = 0;
    std::int64_t paidVat = 0;
    int idpaymweb = 0;
    int idpaymentresult = 0;
    int viacnt = 0;
    std::string start;
    std::string dest;
    std::string via1;
    std::string via2;
    std::string via3;
    std::string drName;
    std::string drTelno;
    std::string drvextName;
    std::string drvextTelno;

    static Expected<Call2> fromJson(json::Element element);
    json::JsonOut toJson() const;
    // The fare text of the row, as on the call board.
    std::string getPaymentString() const;

    bool operator==(const Call2 &) const = default;
};

} // namespace tavlin
