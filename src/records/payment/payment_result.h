#pragma once

#include <cstdint>

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// One card or app payment as the server stores it.
struct PaymentResult final
{
    int idpaymentresult = 0;
    int idpaymcomp = 0;
    int state = 0;
    bool appPay = false;
    std::string issuerCode;
    std::string phoneNo;
    std::string sellerNo;
    std::string item;
    std::string authno;
    std::string authno2;
    std::string payDate;
    std::int64_t amount = 0;
    std::int64_t vat = 0;
    std::string installment;
    std::string cardno;
    // Set by the server; read, never written.
    std::string regdate;
    std::string canceldate;

    static Expected<PaymentResult> fromJson(json::Element element);
    // The first 15 keys; appPay as the integer 1 or 0.
    json::JsonOut toJson() const;
    std::string toString() const;

    // Issuer or pay-service name by code; the empty text for an unknown code.
    static std::string issuercodeToString(std::string_view code);
    // "00"/"01" -> "일시불", "03" -> "3개월", "12" -> "12개월".
    static std::string installmentToString(std::string_view code);

    bool operator==(const PaymentResult &) const = default;
};

} // namespace tavlin
