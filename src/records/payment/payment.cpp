/*
 * Converts a payment between JSON and its record and turns its amounts into Korean display text.
 * Reading runs through one sticky reader, so a single bad key makes fromJson return an error
 * instead of a Payment. updatePaymentType derives the type code from how the fee is split, and the
 * label table is indexed by that same code, so the two must change together. The static text
 * builders take plain values, so a caller needs no Payment object to use them.
 */
#include "records/payment/payment.h"

#include "common/public.h"
#include "records/label_table.h"

namespace tavlin {

namespace {

std::string wonText(int amount)
{
    return formatNumber(0, amount).toStdString();
}

} // namespace

// A label's position is its payType code, so entries must not be reordered. A new code also needs
// the array size raised here and in the header.
const std::array<std::string_view, 6> Payment::payTypeString = {"조합", "현금",     "카드",
                                                                "후불", "마일리지", "지원금"};

Expected<Payment> Payment::fromJson(json::Element element)
{
    json::ObjectReader in(element, "Payment");
    Payment p;
    p.idpayment = in.integer("idpayment");
    p.state = in.integer("state");
    p.payType = in.integer("payType");
    p.fee = in.integer64("fee");
    p.cash = in.integer64("cash");
    p.card = in.integer64("card");
    p.postpaid = in.integer64("postpaid");
    p.subsidy = in.integer64("subsidy");
    p.mileage = in.integer64("mileage");
    p.paidCard = in.integer64("paid_card");
    p.paidVat = in.integer64("paid_vat");
    p.idpaymentresult = in.integer("idpaymentresult");
    p.idpaymweb = in.integer("idpaymweb");
    // Only a JSON string passes here, so a null regDate or memo fails the whole record.
    p.regDate = in.text("regDate");
    p.memo = in.text("memo");
    return in.finish(std::move(p));
}

json::JsonOut Payment::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["idpayment"] = idpayment;
    out["state"] = state;
    out["payType"] = payType;
    out["fee"] = fee;
    out["cash"] = cash;
    out["card"] = card;
    out["postpaid"] = postpaid;
    out["subsidy"] = subsidy;
    out["mileage"] = mileage;
    out["paid_card"] = paidCard;
    out["paid_vat"] = paidVat;
    out["idpaymentresult"] = idpaymentresult;
    out["idpaymweb"] = idpaymweb;
    out["regDate"] = regDate;
    out["memo"] = memo;
    return out;
}

int Payment::updatePaymentType()
{
    // A fee below 1 counts as cash. Past this test the fee is at least 1, so a part of 0 can never
    // match it. The first part equal to the whole fee wins; a fee of 20000 with card 20000 gives
    // 2, while cash 5000 plus card 15000 matches nothing and gives 0.
    if (fee < 1 || fee == cash)
        payType = 1;
    else if (fee == card)
        payType = 2;
    else if (fee == postpaid)
        payType = 3;
    else if (fee == mileage)
        payType = 4;
    else if (fee == subsidy)
        payType = 5;
    else
        payType = 0;
    return payType;
}

// The fee stays unnamed because the text is built from the parts alone.
std::string Payment::getPaymentDescription(int /*fee*/, int cash, int card, int postpaid,
                                           int subsidy, int mileage)
{
    // This is the display order, with the subsidy ahead of mileage, unlike the order of the type
    // codes.
    const std::pair<std::string_view, int> parts[] = {{"현금 ", cash},
                                                      {"카드 ", card},
                                                      {"후불 ", postpaid},
                                                      {"지원 ", subsidy},
                                                      {"마일리지 ", mileage}};
    std::string text;
    for (const auto &[label, amount] : parts) {
        // Zero and negative parts are left out, so a payment without positive parts gives the
        // empty text.
        if (amount <= 0)
            continue;
        if (!text.empty())
            text += " + ";
        text += label;
        text += wonText(amount);
    }
    return text;
}

std::string Payment::getPaymentString() const
{
    return getPaymentDescription(fee, cash, card, postpaid, subsidy, mileage);
}

std::string Payment::paymentTypeToString(int payType)
{
    return labelAt(payTypeString, payType);
}

std::string Payment::fareText(int payType, int fee, int cash, int card, int postpaid, int subsidy,
                              int mileage)
{
    std::string text = "(" + paymentTypeToString(payType) + ") " + wonText(fee) + "원";
    // Only type 0 needs the split. Cash 10000 and card 15000 of a 25000 fee give "(조합) 25,000원 [현금
    // 10,000 + 카드 15,000]".
    if (payType == 0)
        text += " [" + getPaymentDescription(fee, cash, card, postpaid, subsidy, mileage) + "]";
    return text;
}

std::string Payment::toString() const
{
    // regDate and memo are left out of this line.
    return "Payment, idpayment: " + std::to_string(idpayment) +
           ", state: " + std::to_string(state) + ", payType: " + std::to_string(payType) +
           ", fee: " + std::to_string(fee) + ", cash: " + std::to_string(cash) +
           ", card: " + std::to_string(card) + ", postpaid: " + std::to_string(postpaid) +
           ", mileage: " + std::to_string(mileage) + ", subsidy: " + std::to_string(subsidy) +
           ", paid_card: " + std::to_string(paidCard) + ", paid_vat: " + std::to_string(paidVat) +
           ", idpaymentresult:" + std::to_string(idpaymentresult) +
           ", idpaymweb:" + std::to_string(idpaymweb);
}

} // namespace tavlin
