#pragma once

#include <cstdint>
#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// What the card-payment company answers. "resCd" equal to "0000" is success; every
// other value, a missing one included, is a failure whose message is shown. The fields
// the app acts on are read as text or empty; the ones it only carries take any value as
// its text.

// Answer to a card payment or a card cancellation. Every field is a text.
struct QvrResCard final
{
    std::string resCd;
    std::string message;
    std::string tradeSerial;
    std::string tID;
    std::string buyercode;
    std::string buyername;
    std::string buyerserial;
    // Begins with the approval date as YYMMDD.
    std::string approvedAt;
    std::string authno;
    std::string producercode;
    std::string producername;
    std::string affiliateno;
    std::string cash;
    std::string notice;
    std::string dscnumber;
    std::string dscYN;
    std::string cardno;
    std::string period;

    static Expected<QvrResCard> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
    bool isSuccess() const { return resCd == "0000"; }
    // The approval date as YYYYMMDD ("20" + the first six characters of approvedAt); ""
    // when approvedAt does not begin with six digits.
    std::string payDate() const;

    bool operator==(const QvrResCard &) const = default;
};

// A payment the customer made in the payment company's app, as the app server relays
// it. Every field is a text, "amount" included.
struct QvrResApp final
{
    std::string resCd;
    std::string message;
    std::string shopTransactionId;
    std::string shopOrderNo;
    std::string controlNo;
    std::string amount;
    // Begins with YYYYMMDD.
    std::string transactionDate;
    std::string payMethodTypeCode;
    std::string vanSerial;
    std::string authNo;
    std::string issuerCode;
    std::string acquirerCode;
    std::string installmentMonth;
    std::string regdate;

    static Expected<QvrResApp> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
    bool isSuccess() const { return resCd == "0000"; }
    // The first eight characters of transactionDate; "" when they are not eight digits.
    std::string payDate() const;

    bool operator==(const QvrResApp &) const = default;
};

// Answer to an app-payment cancellation; "amount" is a required integer here. Only resCd
// and message are acted on; the rest is carried as whatever text it holds.
struct QvrResAppCancle final
{
    std::string resCd;
    std::string message;
    std::string shopTransactionId;
    std::string controlNo;
    std::int64_t amount = 0;
    std::string transactionDate;

    static Expected<QvrResAppCancle> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
    bool isSuccess() const { return resCd == "0000"; }

    bool operator==(const QvrResAppCancle &) const = default;
};

} // namespace tavlin
