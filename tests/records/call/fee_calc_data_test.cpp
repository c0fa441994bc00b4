/*
 * Checks FeeCalcData, the bundle of amounts and per-call-type rules for one branch. JSON texts
 * built from two rule builders are read into a bundle, and then its written form, its errors or
 * its rule lookup are compared. A bundle is read as a whole or not at all: one faulty rule or
 * amount fails it. Lookup falls back to the first rule in the list, so the order of the rules
 * matters and only an empty list gives no answer.
 */
#include <gtest/gtest.h>

#include "records/call/fee_calc_data.h"

using namespace tavlin;

namespace {

// The flags are sent as 0 and 1. The limit is the last value, directly before the closing brace,
// and the test of large limits depends on that position.
std::string paymentRule(int callType, int limit)
{
    return "{\"call_type\":" + std::to_string(callType)
           + ",\"state\":1,\"allow_on_fail\":0,\"fee_change_en\":1,\"installment_en\":0,"
             "\"idpaymcomp\":1,\"seller_no\":\"S\",\"paym_bizno\":\"\",\"price_rate\":100.0,"
             "\"paym_limit_1\":"
           + std::to_string(limit) + "}";
}

// The base fee is the variable part here, so it can identify a fee rule just as the limit
// identifies a payment rule.
std::string feeRule(int callType, int baseFee)
{
    return "{\"call_type\":" + std::to_string(callType) + ",\"use_fee_table\":0,\"base_fee\":"
           + std::to_string(baseFee)
           + ",\"base_fee_distance\":5.0,\"surcharge_fee\":1000,\"sucharge_distance\":1.5,"
             "\"fee_premium\":3000}";
}

} // namespace

TEST(FeeCalcData, BundleWithAndWithoutRules)
{
    // Branch id and minimum come as text and are read as numbers. Leaving out both rule lists is
    // allowed and gives empty ones.
    const auto bare = json::readText(R"({"idbranch":"7","use_max":30000,"use_min":"5000","use_unit":1000})",
                                     &FeeCalcData::fromJson);
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_EQ(bare->useMin, 5000);
    EXPECT_TRUE(bare->feeConf.empty());
    EXPECT_TRUE(bare->paymConf.empty());
    EXPECT_EQ(bare->toString(), "FeeCalcData, idbranch:7, use_max:30000, use_min:5000, use_unit:1000, "
                                "fee_conf_cnt:0, paym_conf:0");

    const std::string full = "{\"idbranch\":7,\"use_max\":30000,\"use_min\":5000,\"use_unit\":1000,"
                             "\"fee_conf\":["
                             + feeRule(0, 15000) + "],\"paym_conf\":[" + paymentRule(0, 100000) + "]}";
    const auto bundle = json::readText(full, &FeeCalcData::fromJson);
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    // Flags that came in as 0 or 1 are written as false or true, so the output is not a literal
    // copy of the input.
    EXPECT_EQ(json::dump(bundle->toJson()),
              R"({"idbranch":7,"use_max":30000,"use_min":5000,"use_unit":1000,"fee_conf":[)"
              R"({"call_type":0,"use_fee_table":false,"base_fee":15000,"base_fee_distance":5.0,)"
              R"("surcharge_fee":1000,"sucharge_distance":1.5,"fee_premium":3000}],"paym_conf":[)"
              R"({"call_type":0,"state":1,"allow_on_fail":false,"fee_change_en":true,)"
              R"("installment_en":false,"idpaymcomp":1,"seller_no":"S","paym_bizno":"",)"
              R"("price_rate":100.0,"paym_limit_1":100000}]})");

    // One bad rule fails the whole bundle.
    const std::string badRule = "{\"idbranch\":7,\"use_max\":1,\"use_min\":1,\"use_unit\":1,\"paym_conf\":["
                                + paymentRule(0, 1) + ",{\"call_type\":1}]}";
    // The message leads from the outside in: bundle, key, position in the list, rule type, inner
    // key. Positions count from 0, so item 1 is the second rule, the one that has only a call
    // type.
    EXPECT_EQ(json::readText(badRule, &FeeCalcData::fromJson).error(),
              "FeeCalcData: key \"paym_conf\": item 1: PaymentMethodConf: key \"state\": missing");
    // A rule list may be absent but not null, and below, a missing "use_unit" fails because the
    // amounts are required.
    EXPECT_FALSE(json::readText(R"({"idbranch":7,"use_max":1,"use_min":1,"use_unit":1,"fee_conf":null})",
                                &FeeCalcData::fromJson)
                     .ok());
    EXPECT_FALSE(json::readText(R"({"idbranch":7,"use_max":1,"use_min":1})", &FeeCalcData::fromJson).ok());
}

TEST(FeeCalcData, RuleForCallType)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> rules; // call type, limit (the rule's identity)
        int asked;
        int expectedLimit; // -1: no rule
    };
    // With rules for types 2 and 0 in that order, asking for type 5 gives 200, the value of the
    // first rule, although a type 0 rule exists. Of two rules for the same type, the earlier one
    // answers.
    const Case cases[] = {
        {"exact match", {{0, 100}, {2, 200}}, 2, 200},
        {"first rule when none matches", {{0, 100}, {2, 200}}, 3, 100},
        {"type 0 asked", {{0, 100}, {2, 200}}, 0, 100},
        {"earlier duplicate wins", {{1, 100}, {1, 200}}, 1, 100},
        {"fallback is the first rule, not type 0", {{2, 200}, {0, 100}}, 5, 200},
        {"empty list gives none", {}, 0, -1},
    };
    for (const Case &c : cases) {
        std::string payments;
        std::string fees;
        // One number serves as payment limit and base fee, so both lists have the same shape and a
        // single expected value covers both lookups.
        for (const auto &[type, limit] : c.rules) {
            payments += (payments.empty() ? "" : ",") + paymentRule(type, limit);
            fees += (fees.empty() ? "" : ",") + feeRule(type, limit);
        }
        const auto bundle = json::readText("{\"idbranch\":1,\"use_max\":0,\"use_min\":0,\"use_unit\":0,"
                                           "\"fee_conf\":[" + fees + "],\"paym_conf\":[" + payments + "]}",
                                           &FeeCalcData::fromJson);
        ASSERT_TRUE(bundle.ok()) << bundle.error();
        const auto payment = bundle->getPaymentMethodConf(c.asked);
        const auto fee = bundle->getFeeConf(c.asked);
        // The lookups return an optional. No case uses -1 as a limit, so it can stand for no rule.
        EXPECT_EQ(payment ? payment->paymLimit1 : -1, c.expectedLimit) << c.name;
        EXPECT_EQ(fee ? fee->baseFee : -1, c.expectedLimit) << c.name;
    }
}

TEST(FeeCalcData, PlaceholderHoldsOneZeroRuleOfEachKind)
{
    // The placeholder has one rule of type 0 in each list. Asking for type 3 or 2 still succeeds
    // through the fallback, so a caller gets zero values rather than no rule.
    const FeeCalcData p = FeeCalcData::placeholder();
    EXPECT_EQ(p.useMax, 0);
    ASSERT_TRUE(p.getFeeConf(3).has_value());
    EXPECT_EQ(p.getFeeConf(3)->callType, 0);
    ASSERT_TRUE(p.getPaymentMethodConf(2).has_value());
    EXPECT_EQ(p.getPaymentMethodConf(2)->paymLimit1, 0);
}

TEST(FeeCalcData, AmountsAndLimitsAre64Bit)
{
    // A limit past 32 bits must not fail the whole branch bundle.
    const struct { std::string limit; bool reads; long long expected; } cases[] = {
        {"3000000000", true, 3000000000LL},
        {"\"3000000000\"", true, 3000000000LL},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0}, // not representable
        {"1e10", false, 0},
    };
    for (const auto &c : cases) {
        std::string rule = paymentRule(1, 0);
        // The rule was built with limit 0 and so ends in ":0}". Searching from the end hits that
        // limit and not an earlier zero, and the three characters become, for example,
        // ":3000000000}". Taking the value as text allows quoted numbers and ones too large for
        // any integer type here.
        rule.replace(rule.rfind(":0}"), 3, ":" + c.limit + "}");
        const std::string bundle = R"({"idbranch":7,"use_max":4000000000,"use_min":5000,"use_unit":1000,)"
                                   R"("fee_conf":[],"paym_conf":[)" + rule + "]}";
        const auto data = json::readText(bundle, &FeeCalcData::fromJson);
        // 9223372036854775807 is the largest signed 64-bit value and still reads, while one more
        // fails. "1e10" is a whole amount but not written as an integer, so it fails too.
        ASSERT_EQ(data.ok(), c.reads) << c.limit << (data.ok() ? "" : data.error());
        if (c.reads) {
            EXPECT_EQ(data->paymConf.at(0).paymLimit1, c.expected) << c.limit;
            // The branch amount 4000000000 is also beyond 32 bits, so the wide type has to cover
            // the bundle's own amounts and not just the limits in its rules.
            EXPECT_EQ(data->useMax, 4000000000LL);
        }
    }
}
