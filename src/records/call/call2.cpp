/*
 * Reads and writes one history row as a flat JSON object and forms its fare text. fromJson and
 * toJson name the same keys, so a field added to one has to be added to the other or it is lost on
 * a round trip.
 */
#include "records/call/call2.h"

#include "records/payment/payment.h"

namespace tavlin {

Expected<Call2> Call2::fromJson(json::Element element)
{
    json::ObjectReader in(element, "Call2");
    Call2 c;
    c.iddrcall = in.integer("iddrcall");
    c.callType = in.integer("call_type");
    c.state = in.integer("state");
    c.regdate = in.text("regdate");
    c.updatedate = in.text("updatedate");
    c.distance = in.real("distance");
    c.earnmiles = in.integer("earnmiles");
    c.idpayment = in.integer("idpayment");
    c.payType = in.integer("payType");
    c.fee = in.integer64("fee");
    c.cash = in.integer64("cash");
    c.card = in.integer64("card");
    c.postpaid = in.integer64("postpaid");
    c.subsidy = in.integer64("subsidy");
    c.mileage = in.integer64("mileage");
    // Part of card that is already paid: CallItem::unpaidCard subtracts it, so card 30000 with
    // 10000 paid leaves 20000. paid_vat does not enter that difference.
    c.paidCard = in.integer64("paid_card");
    c.paidVat = in.integer64("paid_vat");
    c.idpaymweb = in.integer("idpaymweb");
    c.idpaymentresult = in.integer("idpaymentresult");
    // Taken as sent and not compared with the number of via texts that are filled.
    c.viacnt = in.integer("viacnt");
    c.start = in.text("start");
    c.dest = in.text("dest");
    // Unlike start and dest, these may be empty, so a row with no stop on the way or no driver is
    // still read.
    c.via1 = in.textOrEmpty("via1");
    c.via2 = in.textOrEmpty("via2");
    c.via3 = in.textOrEmpty("via3");
    c.drName = in.textOrEmpty("dr_name");
    c.drTelno = in.textOrEmpty("dr_telno");
    c.drvextName = in.textOrEmpty("drvext_name");
    c.drvextTelno = in.textOrEmpty("drvext_telno");
    return in.finish(std::move(c));
}

json::JsonOut Call2::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["iddrcall"] = iddrcall;
    out["call_type"] = callType;
    out["state"] = state;
    out["regdate"] = regdate;
    out["updatedate"] = updatedate;
    out["distance"] = distance;
    out["earnmiles"] = earnmiles;
    out["idpayment"] = idpayment;
    out["payType"] = payType;
    out["fee"] = fee;
    out["cash"] = cash;
    out["card"] = card;
    out["postpaid"] = postpaid;
    out["subsidy"] = subsidy;
    out["mileage"] = mileage;
    out["paid_card"] = paidCard;
    out["paid_vat"] = paidVat;
    out["idpaymweb"] = idpaymweb;
    out["idpaymentresult"] = idpaymentresult;
    out["viacnt"] = viacnt;
    out["start"] = start;
    out["dest"] = dest;
    out["via1"] = via1;
    out["via2"] = via2;
    out["via3"] = via3;
    out["dr_name"] = drName;
    out["dr_telno"] = drTelno;
    out["drvext_name"] = drvextName;
    out["drvext_telno"] = drvextTelno;
    return out;
}

// The six amounts share one type, so swapping two would still compile. DrCall::getPaymentString
// passes them in the same order, which keeps both texts alike.
std::string Call2::getPaymentString() const
{
    return Payment::fareText(payType, fee, cash, card, postpaid, subsidy, mileage);
}

} // namespace tavlin
