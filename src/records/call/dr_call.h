#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "records/field_decoder.h"
#include "records/json_rules.h"
#include "records/call/address.h"
#include "records/people/driver.h"
#include "records/payment/payment.h"

namespace tavlin {

// One call (order). Phone numbers are held in plain text; they arrive encrypted from
// the server and leave in plain text.
struct DrCall final
{
    int idbranch = 0;
    int iddrcall = 0;
    int idcustomer = 0;
    int state = 0;
    double distance = 0.0;
    int earnMiles = 0;
    bool allowWheel = false;
    std::string userMemo;
    std::string branchName;
    std::string memo1;
    std::string memo2;
    std::string did;
    std::string cid;
    std::string cid2;
    int programIn = 0;
    int programOut = 0;
    int receptType = 0;
    int callType = 0;
    std::optional<std::string> regDate;
    std::optional<std::string> updateDate;
    std::optional<Driver> driver;
    std::optional<Payment> payment;
    int idstaff = 0;
    std::string staffname;
    std::string drvextName;
    std::string drvextTelno;
    std::optional<Address> start;
    std::optional<Address> dest;
    std::vector<Address> via;

    // Labels by state code 0..10 and by call type 0..3.
    static const std::array<std::string_view, 11> stateString;
    static const std::array<std::string_view, 4> callTypeString;

    // Reads a call from the server, decrypting "did", "cid" and "cid2".
    static Expected<DrCall> fromJson(json::Element element, const FieldDecoder &decode);
    // Reads what toJson wrote; the phone numbers are taken as they stand.
    static Expected<DrCall> fromJsonNoDecode(json::Element element);
    static Expected<std::vector<Address>> getViafromJson(json::Array list);

    // The object DRCALLREG and DRCALLMOD send; refused for a call without payment.
    Expected<json::JsonOut> toJson() const;
    // BridgeCallJson; refused for a call without start or destination.
    Expected<json::JsonOut> toJsonForExport() const;
    // An independent copy through toJson and fromJsonNoDecode.
    Expected<DrCall> deepCopy() const;

    // The fare text of the call's board row; empty without payment.
    std::string getPaymentString() const;
    // Labels; the empty text for a code outside the table.
    static std::string stateToString(int state);
    static std::string callTypeToString(int callType);
    // Whether a call in this state may still be charged: 취소, 환불 and 취소접수 are served no
    // more. 이관 is: the other program's driver serves it, and its card share is taken here.
    static bool isPayableState(int state);

    bool operator==(const DrCall &) const = default;

private:
    static Expected<DrCall> read(json::Element element, const FieldDecoder *decode);
};

} // namespace tavlin
