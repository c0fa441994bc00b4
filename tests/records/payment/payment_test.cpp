/*
 * Covers the Payment record: its JSON form, the payment type worked out from its amounts, and the
 * texts shown for them. The amounts helper fills a record without JSON for the calculation and
 * description tests. Type numbers link the parts, since updatePaymentType() picks one and
 * paymentTypeToString() and fareText() turn it into a label.
 */
#include <gtest/gtest.h>

#include "records/payment/payment.h"
#include "records/read_json.h"

using tavlin::Payment;
using tavlin::test::readJson;

namespace {

// Written compactly and in toJson() order, so the dump can be compared with it directly. The parts
// add up to the fee: 10000 + 15000 + 5000 = 30000.
constexpr const char *kPaymentJson =
    R"({"idpayment":7,"state":1,"payType":0,"fee":30000,"cash":10000,"card":15000,)"
    R"("postpaid":0,"subsidy":0,"mileage":5000,"paid_card":15000,"paid_vat":1364,)"
    R"("idpaymentresult":3,"idpaymweb":0,"regDate":"2026-12-01 10:00:00","memo":""})";

// Six ints in a row can be swapped without a compiler error. The order is the one
// getPaymentDescription() takes, with subsidy before mileage.
Payment amounts(int fee, int cash, int card, int postpaid, int subsidy, int mileage)
{
    Payment p;
    p.fee = fee;
    p.cash = cash;
    p.card = card;
    p.postpaid = postpaid;
    p.subsidy = subsidy;
    p.mileage = mileage;
    return p;
}

} // namespace

TEST(Payment, ReadsAndWritesTheSameTextInOrder)
{
    const auto p = readJson(kPaymentJson, Payment::fromJson);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->paidVat, 1364);
    EXPECT_EQ(tavlin::json::dump(p->toJson()), kPaymentJson);
    const Payment copy = p->clone();
    EXPECT_EQ(copy, *p);
}

TEST(Payment, IntegersMayComeAsTextButTextsMustBeTexts)
{
    std::string json = kPaymentJson;
    json.replace(json.find("30000"), 5, R"("30000")");
    const auto p = readJson(json, Payment::fromJson);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->fee, 30000);

    // Each pair breaks one rule: a real where an integer belongs, even a whole one like 30000.0, a
    // null integer, a null text, and a missing text.
    const std::pair<std::string, std::string> breaks[] = {
        {R"("fee":30000)", R"("fee":30000.0)"},
        {R"("cash":10000)", R"("cash":null)"},
        {R"("memo":"")", R"("memo":null)"},
        {R"(,"regDate":"2026-12-01 10:00:00")", ""},
    };
    for (const auto &[from, to] : breaks) {
        // A fresh copy keeps the previous break out of this round.
        std::string bad = kPaymentJson;
        bad.replace(bad.find(from), from.size(), to);
        const auto r = readJson(bad, Payment::fromJson);
        EXPECT_FALSE(r.ok()) << bad;
    }
}

TEST(Payment, TypeFromAmounts)
{
    struct Case
    {
        Payment p;
        int type;
    };
    // One part equal to the fee decides the type, and the order of the checks settles ties: cash
    // wins over card, and mileage over subsidy. A fee of 0 with cash 0 counts as cash even though
    // the card holds 5000. With 5000 + 5000 no single part covers the fee, so the type is 0, the
    // combination.
    const Case cases[] = {
        {amounts(0, 0, 5000, 0, 0, 0), 1},          {amounts(10000, 10000, 10000, 0, 0, 0), 1},
        {amounts(10000, 0, 10000, 0, 0, 0), 2},     {amounts(10000, 0, 0, 10000, 0, 0), 3},
        {amounts(10000, 0, 0, 0, 10000, 10000), 4}, {amounts(10000, 0, 0, 0, 10000, 0), 5},
        {amounts(10000, 5000, 5000, 0, 0, 0), 0},
    };
    // Taken by value because updatePaymentType() changes the record and the table is const.
    for (auto c : cases) {
        EXPECT_EQ(c.p.updatePaymentType(), c.type) << c.p.toString();
        EXPECT_EQ(c.p.payType, c.type);
    }
}

TEST(Payment, DescriptionListsNonZeroParts)
{
    EXPECT_EQ(amounts(30000, 10000, 15000, 0, 0, 5000).getPaymentString(),
              "현금 10,000 + 카드 15,000 + 마일리지 5,000");
    EXPECT_EQ(Payment::getPaymentDescription(20000, 0, 12000, 8000, 0, 0),
              "카드 12,000 + 후불 8,000");
    EXPECT_EQ(Payment::getPaymentDescription(0, 0, 0, 0, 0, 0), "");
    EXPECT_EQ(Payment::getPaymentDescription(7000, 7000, 0, 0, 0, 0), "현금 7,000");
    // The mileage of -1 is left out, so a part has to be above zero to be listed.
    EXPECT_EQ(Payment::getPaymentDescription(9000, 0, 0, 0, 4000, -1), "지원 4,000");
}

TEST(Payment, TypeLabelsAndFareText)
{
    EXPECT_EQ(Payment::paymentTypeToString(0), "조합");
    EXPECT_EQ(Payment::paymentTypeToString(5), "지원금");
    EXPECT_EQ(Payment::paymentTypeToString(6), "");
    EXPECT_EQ(Payment::paymentTypeToString(-1), "");
    EXPECT_EQ(Payment::fareText(2, 20000, 0, 20000, 0, 0, 0), "(카드) 20,000원");
    // The breakdown in brackets appears for type 0; a single kind such as type 2 needs none. An
    // unknown type keeps the fare and leaves the label empty.
    EXPECT_EQ(Payment::fareText(0, 20000, 15000, 5000, 0, 0, 0),
              "(조합) 20,000원 [현금 15,000 + 카드 5,000]");
    EXPECT_EQ(Payment::fareText(9, 1000, 0, 0, 0, 0, 0), "() 1,000원");
}

TEST(Payment, DiagnosticText)
{
    const auto p = readJson(kPaymentJson, Payment::fromJson);
    ASSERT_TRUE(p.ok());
    // This text has its own order, with mileage before subsidy, and omits regDate and memo.
    EXPECT_EQ(p->toString(),
              "Payment, idpayment: 7, state: 1, payType: 0, fee: 30000, cash: 10000, card: 15000, "
              "postpaid: 0, mileage: 5000, subsidy: 0, paid_card: 15000, paid_vat: 1364, "
              "idpaymentresult:3, idpaymweb:0");
}
