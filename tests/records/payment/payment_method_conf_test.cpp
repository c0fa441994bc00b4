/*
 * Checks that a payment method record reads numbers and switches sent as text, writes them back as
 * real JSON types in a fixed key order, and hides one field in its diagnostic text. That field,
 * seller_no, is written in full by toJson() but masked by toString(), so the two outputs cannot
 * stand in for each other.
 */
#include <gtest/gtest.h>

#include "records/payment/payment_method_conf.h"

using namespace tavlin;

TEST(PaymentMethodConf, ReadsTextsAndHidesTheMerchantKey)
{
    const auto p = json::readText(
        R"({"call_type":"2","state":1,"allow_on_fail":"1","fee_change_en":0,"installment_en":2,)"
        R"("idpaymcomp":1,"seller_no":"MERCHANT-KEY-1","paym_bizno":"","price_rate":"10.5",)"
        R"("paym_limit_1":"500000"})",
        &PaymentMethodConf::fromJson);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_DOUBLE_EQ(p->priceRate, 10.5);
    EXPECT_TRUE(p->allowOnFail);
    EXPECT_TRUE(p->installmentEn);
    // The output is not the input again: switches become booleans, so installment_en 2 is written
    // as true, and "500000" loses its quotes.
    EXPECT_EQ(json::dump(p->toJson()),
              R"({"call_type":2,"state":1,"allow_on_fail":true,"fee_change_en":false,)"
              R"("installment_en":true,"idpaymcomp":1,"seller_no":"MERCHANT-KEY-1","paym_bizno":"",)"
              R"("price_rate":10.5,"paym_limit_1":500000})");
    const std::string text = p->toString();
    EXPECT_EQ(text.find("MERCHANT"), std::string::npos);
    EXPECT_EQ(text, "PaymentMethodConf, call_type: 2, state: 1, allow_on_fail: true, fee_change_en: false, "
                    "installment_en: true, idpaymcomp: 1, seller_no: (hidden), paym_bizno: , "
                    "price_rate: 10.5, paym_limit_1: 500000");

    // A default record still writes its ten keys, with price_rate as 0.0 because it is a real.
    EXPECT_EQ(json::dump(PaymentMethodConf().toJson()),
              R"({"call_type":0,"state":0,"allow_on_fail":false,"fee_change_en":false,)"
              R"("installment_en":false,"idpaymcomp":0,"seller_no":"","paym_bizno":"",)"
              R"("price_rate":0.0,"paym_limit_1":0})");
    // Every other key is valid here, so the failure comes from the null seller_no alone.
    EXPECT_EQ(json::readText(R"({"call_type":2,"state":1,"allow_on_fail":1,"fee_change_en":0,)"
                             R"("installment_en":0,"idpaymcomp":1,"seller_no":null,"paym_bizno":"",)"
                             R"("price_rate":1,"paym_limit_1":1})",
                             &PaymentMethodConf::fromJson)
                  .error(),
              "PaymentMethodConf: key \"seller_no\": expected a text, got null");
}
