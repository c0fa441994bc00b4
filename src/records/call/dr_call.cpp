/*
 * Converts a call between JSON, the record and the form for export. fromJson and fromJsonNoDecode
 * share read and differ only in whether the phone fields pass through a decoder. deepCopy writes
 * with toJson and reads back with fromJsonNoDecode, so whatever those two refuse or change applies
 * to the copy as well. States and call types are numbers that index the two label tables.
 */
#include "records/call/dr_call.h"

#include "records/label_table.h"

namespace tavlin {

// The position is the state number, 0 for 취소 up to 10 for 이관, so the order is fixed.
// isPayableState relies on the same numbers.
const std::array<std::string_view, 11> DrCall::stateString = {
    "취소", "접수", "배차", "운행", "완료", "환불", "취소접수", "문의", "대기", "예약", "이관"};

const std::array<std::string_view, 4> DrCall::callTypeString = {"대리운전", "탁송", "퀵서비스",
                                                                "꽃배달"};

namespace {

// Writes an absent text as JSON null, which keeps it apart from an empty one.
json::JsonOut nullOr(const std::optional<std::string> &text)
{
    return text ? json::JsonOut(*text) : json::JsonOut(nullptr);
}

// An index past the end gives null, so the export has its three via keys however many places the
// call holds.
json::JsonOut exportPlace(const std::vector<Address> &via, std::size_t index)
{
    return index < via.size() ? via[index].toJsonForExport() : json::JsonOut(nullptr);
}

} // namespace

Expected<DrCall> DrCall::fromJson(json::Element element, const FieldDecoder &decode)
{
    return read(element, &decode);
}

Expected<DrCall> DrCall::fromJsonNoDecode(json::Element element)
{
    return read(element, nullptr);
}

// A null decoder means that the phone fields are kept exactly as they arrive.
Expected<DrCall> DrCall::read(json::Element element, const FieldDecoder *decode)
{
    json::ObjectReader in(element, "DrCall");
    auto phone = [&](std::string_view key) {
        std::string value = in.text(key);
        // After an earlier failure the call is refused anyway, so there is no point in decoding
        // the value.
        if (!decode || !in.ok())
            return value;
        auto plain = (*decode)(value);
        if (!plain.ok()) {
            // Recorded under the field's key, so one phone that cannot be decoded makes finish
            // refuse the whole call.
            in.fail(key, plain.error());
            return std::string();
        }
        return std::move(plain).value();
    };

    DrCall call;
    call.idbranch = in.integer("idbranch");
    call.iddrcall = in.jsonInteger("iddrcall");
    call.idcustomer = in.integer("idcustomer");
    call.state = in.integer("state");
    call.distance = in.real("distance");
    call.earnMiles = in.integer("earnMiles");
    call.allowWheel = in.flag("allowWheel");
    call.userMemo = in.text("userMemo");
    call.branchName = in.text("branchName");
    call.memo1 = in.text("memo1");
    call.memo2 = in.text("memo2");
    call.did = phone("did");
    call.cid = phone("cid");
    call.cid2 = phone("cid2");
    call.programIn = in.integer("program_in");
    call.programOut = in.integer("program_out");
    call.receptType = in.integer("recept_type");
    call.callType = in.integer("call_type");
    call.regDate = in.textOrNull("regDate");
    call.updateDate = in.textOrNull("updateDate");
    if (auto driver = in.optionalObject("driver"))
        call.driver = in.adopt("driver", Driver::fromJson(*driver));
    call.payment = in.record("payment", Payment::fromJson);
    call.idstaff = in.integer("idstaff");
    call.staffname = in.text("staffname");
    call.drvextName = in.text("drvext_name");
    call.drvextTelno = in.text("drvext_telno");
    call.start = in.record("start", Address::fromJson);
    call.dest = in.record("dest", Address::fromJson);
    // An absent list leaves via empty, while a bad element makes adopt record the failure and the
    // call is refused.
    if (auto via = in.optionalArray("via")) {
        if (auto places = in.adopt("via", getViafromJson(*via)))
            call.via = std::move(*places);
    }
    return in.finish(std::move(call));
}

// The first bad element fails the whole list, and the error names its position from zero: a number
// in second place gives "[1] is not an object".
Expected<std::vector<Address>> DrCall::getViafromJson(json::Array list)
{
    std::vector<Address> places;
    std::size_t index = 0;
    for (json::Element item : list) {
        const std::string where = "[" + std::to_string(index++) + "]";
        if (!item.is_object())
            return Expected<std::vector<Address>>::failure(where + " is not an object");
        auto place = Address::fromJson(item);
        if (!place.ok())
            return Expected<std::vector<Address>>::failure(where + ": " + place.error());
        places.push_back(std::move(place).value());
    }
    return places;
}

Expected<json::JsonOut> DrCall::toJson() const
{
    if (!payment)
        return Expected<json::JsonOut>::failure("DrCall: a call without payment is not written");
    json::JsonOut out = json::JsonOut::object();
    out["idbranch"] = idbranch;
    out["iddrcall"] = iddrcall;
    out["idcustomer"] = idcustomer;
    out["state"] = state;
    out["distance"] = distance;
    out["earnMiles"] = earnMiles;
    out["allowWheel"] = allowWheel;
    out["userMemo"] = userMemo;
    out["branchName"] = branchName;
    out["memo1"] = memo1;
    out["memo2"] = memo2;
    out["did"] = did;
    out["cid"] = cid;
    out["cid2"] = cid2;
    out["program_in"] = programIn;
    out["program_out"] = programOut;
    out["recept_type"] = receptType;
    out["call_type"] = callType;
    out["regDate"] = nullOr(regDate);
    out["updateDate"] = nullOr(updateDate);
    out["driver"] = driver ? driver->toJson() : json::JsonOut(nullptr);
    out["payment"] = payment->toJson();
    out["idstaff"] = idstaff;
    out["staffname"] = staffname;
    out["drvext_name"] = drvextName;
    out["drvext_telno"] = drvextTelno;
    // A missing place is written as an empty one with its role. Read back, it is present, so a
    // copy made by deepCopy passes the start and destination check of toJsonForExport where the
    // original did not.
    out["start"] = start.value_or(Address::empty(AddressType::start)).toJson();
    out["dest"] = dest.value_or(Address::empty(AddressType::destination)).toJson();
    json::JsonOut places = json::JsonOut::array();
    for (const Address &place : via)
        places.push_back(place.toJson());
    out["via"] = std::move(places);
    return out;
}

Expected<json::JsonOut> DrCall::toJsonForExport() const
{
    if (!start || !dest)
        return Expected<json::JsonOut>::failure(
            "DrCall: a call without start or destination is not exported");
    // The member pointer picks the amount, which is exported as text: 25000 becomes "25000", and a
    // call without payment gives "0".
    auto fee = [this](std::int64_t Payment::*part) {
        return payment ? std::to_string((*payment).*part) : std::string("0");
    };
    json::JsonOut out = json::JsonOut::object();
    out["branchName"] = branchName;
    out["did"] = did;
    out["cid"] = cid;
    out["cid2"] = cid2;
    out["feeCard"] = fee(&Payment::card);
    out["feeCash"] = fee(&Payment::cash);
    out["feeMileage"] = fee(&Payment::mileage);
    out["feePostpaid"] = fee(&Payment::postpaid);
    out["feeSum"] = fee(&Payment::fee);
    out["payType"] = payment ? payment->payType : 1;
    out["programType"] = 0;
    out["remark"] = memo1;
    out["remark2"] = memo2;
    // Call type 1 is 탁송 in callTypeString.
    out["taksong"] = callType == 1 ? "Y" : "N";
    out["start"] = start->toJsonForExport();
    out["dest"] = dest->toJsonForExport();
    out["via1"] = exportPlace(via, 0);
    out["via2"] = exportPlace(via, 1);
    out["via3"] = exportPlace(via, 2);
    return out;
}

// toJson writes the phones as they are held, so they must be read back without decoding. A call
// without payment cannot be copied, and positions come back in whole steps of 1/360000 degree.
Expected<DrCall> DrCall::deepCopy() const
{
    auto written = toJson();
    if (!written.ok())
        return Expected<DrCall>::failure(written.error());
    json::JsonDocument document;
    if (!document.parse(json::dump(*written)))
        return Expected<DrCall>::failure("DrCall: " + document.error());
    return fromJsonNoDecode(document.root());
}

std::string DrCall::getPaymentString() const
{
    if (!payment)
        return {};
    const Payment &p = *payment;
    return Payment::fareText(p.payType, p.fee, p.cash, p.card, p.postpaid, p.subsidy, p.mileage);
}

std::string DrCall::stateToString(int state)
{
    return labelAt(stateString, state);
}

// The excluded states are 취소 (0), 환불 (5) and 취소접수 (6). Any other number counts as payable, even
// one outside the label table, and CallItem::unpaidCard depends on this answer.
bool DrCall::isPayableState(int state)
{
    return state != 0 && state != 5 && state != 6;
}

std::string DrCall::callTypeToString(int callType)
{
    return labelAt(callTypeString, callType);
}

} // namespace tavlin
