#pragma once

#include <cstdint>

#include <array>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The fare of one call and how it is split. Amounts are whole won.
struct Payment final
{
    int idpayment = 0;
    int state = 0;
    int payType = 0;
    std::int64_t fee = 0;
    std::int64_t cash = 0;
    std::int64_t card = 0;
    std::int64_t postpaid = 0;
    std::int64_t subsidy = 0;
    std::int64_t mileage = 0;
    std::int64_t paidCard = 0;
    std::int64_t paidVat = 0;
    int idpaymentresult = 0;
    int idpaymweb = 0;
    std::string regDate;
    std::string memo;

    // Labels by payment type: 0 combined, 1 cash, 2 card, 3 postpaid, 4 mileage, 5 subsidy.
    static const std::array<std::string_view, 6> payTypeString;

    static Expected<Payment> fromJson(json::Element element);
    json::JsonOut toJson() const;
    Payment clone() const { return *this; }

    // Derives payType from the amounts, stores and returns it.
    int updatePaymentType();
    // The non-zero parts, e.g. "현금 10,000 + 카드 15,000".
    static std::string getPaymentDescription(int fee, int cash, int card, int postpaid, int subsidy,
                                             int mileage);
    std::string getPaymentString() const;
    // The label of a payment type; the empty text for a type outside the table.
    static std::string paymentTypeToString(int payType);
    // The fare text of a call row: "(카드) 20,000원", with the parts in brackets for a
    // combined payment.
    static std::string fareText(int payType, int fee, int cash, int card, int postpaid, int subsidy,
                                int mileage);
    std::string toString() const;

    bool operator==(const Payment &) const = default;
};

} // namespace tavlin
