/*
 * Converts a stored card or app payment between JSON and its record, and translates issuer and
 * installment codes into Korean text. The two code translators are static and work on the bare
 * code, so they can be called without a record.
 */
#include "records/payment/payment_result.h"

#include <charconv>
#include <utility>

namespace tavlin {

Expected<PaymentResult> PaymentResult::fromJson(json::Element element)
{
    json::ObjectReader in(element, "PaymentResult");
    PaymentResult r;
    r.idpaymentresult = in.integer("idpaymentresult");
    r.idpaymcomp = in.integer("idpaymcomp");
    r.state = in.integer("state");
    r.appPay = in.switchOn("appPay");
    r.issuerCode = in.text("issuer_code");
    r.phoneNo = in.text("phoneNo");
    r.sellerNo = in.text("seller_no");
    r.item = in.text("item");
    r.authno = in.text("authno");
    r.authno2 = in.text("authno2");
    r.payDate = in.text("pay_date");
    r.amount = in.integer64("amount");
    r.vat = in.integer64("vat");
    r.installment = in.text("installment");
    r.cardno = in.text("cardno");
    // These two may be missing or null and then become empty, while the text fields above must
    // each hold a JSON string.
    r.regdate = in.textOrEmpty("regdate");
    r.canceldate = in.textOrEmpty("canceldate");
    return in.finish(std::move(r));
}

json::JsonOut PaymentResult::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["idpaymentresult"] = idpaymentresult;
    out["idpaymcomp"] = idpaymcomp;
    out["state"] = state;
    // Written as a number because fromJson reads this key with switchOn, which expects a number or
    // its integer text.
    out["appPay"] = appPay ? 1 : 0;
    out["issuer_code"] = issuerCode;
    out["phoneNo"] = phoneNo;
    out["seller_no"] = sellerNo;
    out["item"] = item;
    out["authno"] = authno;
    out["authno2"] = authno2;
    out["pay_date"] = payDate;
    out["amount"] = amount;
    out["vat"] = vat;
    out["installment"] = installment;
    out["cardno"] = cardno;
    return out;
}

std::string PaymentResult::toString() const
{
    return "PaymentResult, idpaymentresult: " + std::to_string(idpaymentresult) +
           ", idpaymcomp: " + std::to_string(idpaymcomp) + ", state: " + std::to_string(state) +
           ", appPay: " + (appPay ? "true" : "false") + ", issuer_code: " + issuerCode +
           ", phoneNo: " + phoneNo + ", seller_no: " + sellerNo + ", item: " + item +
           ", authno: " + authno + ", authno2: " + authno2 + ", pay_date: " + payDate +
           ", amount: " + std::to_string(amount) + ", vat: " + std::to_string(vat) +
           ", installment:" + installment + ", cardno:" + cardno;
}

std::string PaymentResult::issuercodeToString(std::string_view code)
{
    // Codes are compared as exact text, so the leading zeros count: "006" matches and "6" does
    // not. This also lets the letter code "KKO" share the table.
    static constexpr std::pair<std::string_view, std::string_view> issuers[] = {
        {"006", "하나카드"}, {"015", "우리카드"},  {"016", "KB국민카드"}, {"018", "NH농협카드"},
        {"026", "BC카드"},   {"027", "현대카드"},  {"029", "신한카드"},   {"031", "삼성카드"},
        {"047", "롯데카드"}, {"KKO", "카카오페이"}};
    for (const auto &[key, name] : issuers) {
        if (key == code)
            return std::string(name);
    }
    return {};
}

std::string PaymentResult::installmentToString(std::string_view code)
{
    // Must come before the front() call below, which is undefined on an empty view.
    if (code.empty())
        return {};
    if (code.front() == '0') {
        // "0" alone and "00" are both a lump sum.
        const std::string_view rest = code.substr(1);
        // Stays 0 when there are no digits to parse, which is how "0" alone ends up as a lump sum.
        int months = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), months);
        // The rest must be digits to its end. "00" gives 0 and "01" gives 1, both below 2 and so a
        // lump sum; "03" gives 3 and becomes "3개월". A code such as "0A" stops early and falls
        // through to the last return.
        if (rest.empty() || (error == std::errc() && end == rest.data() + rest.size()))
            return months < 2 ? "일시불" : std::to_string(months) + "개월";
    }
    // The code is used as written, without parsing, so "12" becomes "12개월".
    return std::string(code) + "개월";
}

} // namespace tavlin
