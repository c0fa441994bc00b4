/*
 * Decodes, writes and prints one ledger line, holding the change and the balance side by side as
 * the JSON gives them.
 */
#include "records/people/mileage_hist.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<MileageHistItem> MileageHistItem::fromJson(json::Element element)
{
    json::ObjectReader in(element, "MileageHistItem");
    MileageHistItem m;
    m.idmileage = in.integer("idmileage");
    // The change and the balance are both 64-bit, like Customer::mileage; neither is computed from
    // the other or checked against it here.
    m.change = in.integer64("change");
    m.balance = in.integer64("balance");
    m.memo = in.text("memo");
    m.telno = in.text("telno");
    m.regdate = in.textOrEmpty("regdate");
    return in.finish(std::move(m));
}

json::JsonOut MileageHistItem::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["idmileage"] = idmileage;
    out["change"] = change;
    out["balance"] = balance;
    out["memo"] = memo;
    out["telno"] = telno;
    out["regdate"] = regdate;
    return out;
}

std::string MileageHistItem::toString() const
{
    // The memo is printed in full, but the phone number passes through diag::phone first.
    return "MileageHistItem, idmileage:" + std::to_string(idmileage) +
           ", change:" + std::to_string(change) + ", balance:" + std::to_string(balance) +
           ", memo:" + memo + ", telno:" + diag::phone(telno) + ", regdate:" + regdate;
}

} // namespace tavlin
