/*
 * Reads the payment settings of one call type from JSON, writes them out under the same keys and
 * formats them as a diagnostic line.
 */
#include "records/payment/payment_method_conf.h"

#include "records/diagnostic_text.h"

namespace tavlin {

Expected<PaymentMethodConf> PaymentMethodConf::fromJson(json::Element element)
{
    json::ObjectReader r(element, "PaymentMethodConf");
    PaymentMethodConf p;
    p.callType = r.integer("call_type");
    p.state = r.integer("state");
    // The three switches take a number or its integer text and are on above 0, so 1 and "1" are on
    // while 0 and -1 are off.
    p.allowOnFail = r.switchOn("allow_on_fail");
    p.feeChangeEn = r.switchOn("fee_change_en");
    p.installmentEn = r.switchOn("installment_en");
    p.idpaymcomp = r.integer("idpaymcomp");
    p.sellerNo = r.text("seller_no");
    p.paymBizno = r.text("paym_bizno");
    // The rate may also arrive as text, so "12.5" reads like 12.5.
    p.priceRate = r.real("price_rate");
    p.paymLimit1 = r.integer64("paym_limit_1");
    return r.finish(std::move(p));
}

json::JsonOut PaymentMethodConf::toJson() const
{
    // Starts as a JSON null; the first keyed assignment turns it into an object.
    json::JsonOut o;
    o["call_type"] = callType;
    o["state"] = state;
    o["allow_on_fail"] = allowOnFail;
    o["fee_change_en"] = feeChangeEn;
    o["installment_en"] = installmentEn;
    o["idpaymcomp"] = idpaymcomp;
    o["seller_no"] = sellerNo;
    o["paym_bizno"] = paymBizno;
    o["price_rate"] = priceRate;
    o["paym_limit_1"] = paymLimit1;
    return o;
}

std::string PaymentMethodConf::toString() const
{
    // sellerNo must keep passing through diag::hidden, because the merchant key may not appear in
    // printed text.
    return diag::line("PaymentMethodConf, call_type: ", callType, ", state: ", state,
                      ", allow_on_fail: ", allowOnFail, ", fee_change_en: ", feeChangeEn,
                      ", installment_en: ", installmentEn, ", idpaymcomp: ", idpaymcomp,
                      ", seller_no: ", diag::hidden(sellerNo), ", paym_bizno: ", paymBizno,
                      ", price_rate: ", priceRate, ", paym_limit_1: ", paymLimit1);
}

} // namespace tavlin
