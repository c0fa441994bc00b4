/*
 * These tests pin the fare, mileage, route, amount-text and card-payment arithmetic of the call
 * editor. The larger groups are tables: each row builds its own input with a small helper, calls
 * one function and compares the exact result, with the row's name printed on failure. Money is
 * compared as whole won, and distances against sums of getDistance, so a route test checks which
 * legs are added and not the distance formula. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/editor/call_view_fare.h"
#include "core/net/geocoding.h"

namespace tavlin::call_editor {
namespace {

// The order is base fee, base distance, surcharge, surcharge distance, then premium, so
// rule(15000, 5.0, 1000, 1.0, 3000) means 15,000 won up to 5 km, 1,000 won per further km and a
// 3,000 won premium.
FeeConf rule(int baseFee, double baseKm, int surcharge, double surchargeKm, int premium = 0)
{
    FeeConf r;
    r.baseFee = baseFee;
    r.baseFeeDistance = baseKm;
    r.surchargeFee = surcharge;
    r.suchargeDistance = surchargeKm;
    r.feePremium = premium;
    return r;
}

// Sets only the three mileage fields. The fee rules keep their defaults, which the mileage tests
// do not look at.
FeeCalcData limits(int useMin, int useMax, int useUnit)
{
    FeeCalcData d;
    d.useMin = useMin;
    d.useMax = useMax;
    d.useUnit = useUnit;
    return d;
}

// Labels and values are joined in table order, so a moved row, a changed label or a changed number
// fails the same comparison. A value is not the row's index: the pay type with value 0 comes last.
TEST(CallViewTables, PayTypesCallTypesAndTheDefaultPolicy)
{
    QStringList fees;
    for (const auto &t : feeTypes())
        fees << t.label + QString::number(t.value);
    EXPECT_EQ(fees.join(u' '), QStringLiteral("현금1 카/페2 후불3 마일4 지원5 조합0"));
    QStringList calls;
    for (const auto &t : callTypes())
        calls << t.label + QString::number(t.value);
    EXPECT_EQ(calls.join(u' '), QStringLiteral("대리0 탁송1 퀵서비스2 꽃배달3"));

    const FeeCalcData d = defaultFeeCalcData();
    EXPECT_EQ(d.idbranch, 0);
    EXPECT_EQ(d.useMax + d.useMin + d.useUnit, 0);
    // This has to stop the test on failure, because the lines below index element 0 and an empty
    // list has none. The size check on paymConf does the same.
    ASSERT_EQ(d.feeConf.size(), 1u);
    EXPECT_EQ(d.feeConf[0].baseFeeDistance, 1.0);
    EXPECT_EQ(d.feeConf[0].suchargeDistance, 1.0);
    EXPECT_EQ(d.feeConf[0].baseFee, 0);
    ASSERT_EQ(d.paymConf.size(), 1u);
    EXPECT_EQ(d.paymConf[0].state, 0);
    // The default policy prices any route at 0.
    EXPECT_EQ(feeForDistance(d.feeConf[0], 40.0, true), 0);
}

struct FeeCase
{
    const char *name;
    FeeConf rule;
    double km;
    bool premium;
    std::int64_t fee;
};

TEST(CallViewFare, FeeForDistance)
{
    // The surcharge is proportional to the extra distance and is then cut down to whole thousands.
    // For 12.7 km the extra is 7.7 km, so 7,700 won becomes 7,000 and the fare is 22,000. With
    // 3,000 won per 2 km, 7 extra km make 3.5 steps, 10,500 won, cut to 10,000. Counting whole
    // steps first would give only 9,000, so the order matters. The premium is added uncut, and a
    // surcharge distance of zero or less must not reach the division.
    const FeeCase cases[] = {
        {"worked example", rule(15000, 5.0, 1000, 1.0, 3000), 12.7, false, 22000},
        {"worked example with premium", rule(15000, 5.0, 1000, 1.0, 3000), 12.7, true, 25000},
        {"below the base distance", rule(15000, 5.0, 1000, 1.0, 3000), 4.9, true, 18000},
        {"exactly the base distance", rule(15000, 5.0, 1000, 1.0), 5.0, false, 15000},
        {"just beyond it: 10 won cut away", rule(15000, 5.0, 1000, 1.0), 5.01, false, 15000},
        {"a 999 won surcharge adds nothing", rule(15000, 5.0, 999, 1.0), 6.0, false, 15000},
        {"a 1999 won surcharge adds 1000", rule(15000, 5.0, 1999, 1.0), 6.0, false, 16000},
        {"base and premium are never cut", rule(15550, 5.0, 1000, 1.0, 450), 8.0, true, 19000},
        {"surcharge per 2 km", rule(10000, 3.0, 3000, 2.0), 10.0, false, 20000},
        {"zero surcharge distance: no surcharge", rule(15000, 5.0, 1000, 0.0), 50.0, false, 15000},
        {"negative surcharge distance: no surcharge", rule(15000, 5.0, 1000, -1.0), 50.0, false, 15000},
        {"capped at the largest amount", rule(15000, 0.0, 2000000000, 0.001), 20000.0, false, kAmountMax},
    };
    for (const auto &c : cases)
        EXPECT_EQ(feeForDistance(c.rule, c.km, c.premium), c.fee) << c.name;
}

struct MileageCase
{
    const char *name;
    std::int64_t usable;
    FeeCalcData policy;
    std::int64_t wanted;
    std::int64_t valid;
};

// The amount starts from the smaller of usable and wanted, so wanting 15,000 with 12,345 usable
// gives 12,345, cut to 12,300 by the unit of 100. Below the minimum the answer is 0, not the
// minimum. Above the maximum it is the maximum as configured, which is why 20,050 comes back
// whole. A unit of 0 means no cutting and must not be used as a divisor.
TEST(CallViewFare, ValidMileage)
{
    const FeeCalcData branch = limits(1000, 20000, 100);
    const MileageCase cases[] = {
        {"cut to the unit", 12345, branch, 15000, 12300},
        {"below the minimum", 12345, branch, 800, 0},
        {"above the maximum: the maximum, not cut", 50000, branch, 30000, 20000},
        {"nothing usable", 0, branch, 5000, 0},
        {"negative usable", -300, branch, 5000, 0},
        {"maximum not on the unit", 50000, limits(1000, 20050, 100), 30000, 20050},
        {"zero unit cuts nothing", 12345, limits(1000, 20000, 0), 15000, 12345},
        {"the default policy allows none", 50000, limits(0, 0, 0), 5000, 0},
        {"wanted below usable", 50000, branch, 4550, 4500},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validMileage(c.usable, c.policy, c.wanted), c.valid) << c.name;
}

Address at(double lat, double lng)
{
    Address a;
    a.latitude = lat;
    a.longitude = lng;
    return a;
}

TEST(CallViewFare, RouteRunsThroughTheViaPointsInUse)
{
    // The points do not lie on one line, so a detour such as a to b to c differs in length from
    // the direct leg a to c, and a wrongly skipped or added via changes the sum.
    const Address a = at(37.50, 127.00), b = at(37.55, 127.05), c = at(37.60, 127.00), d = at(37.45, 127.10);
    const double ab = getDistance(a.latitude, a.longitude, b.latitude, b.longitude);
    const double bc = getDistance(b.latitude, b.longitude, c.latitude, c.longitude);
    const double ac = getDistance(a.latitude, a.longitude, c.latitude, c.longitude);
    const double cd = getDistance(c.latitude, c.longitude, d.latitude, d.longitude);
    const double ad = getDistance(a.latitude, a.longitude, d.latitude, d.longitude);

    EXPECT_EQ(routeMetres(std::nullopt, {b, c, d}, 3, a), 0.0) << "no start, no route";
    EXPECT_DOUBLE_EQ(routeMetres(a, {}, 0, c), ac);
    // The count says how many via slots are in use, starting from the first. A filled slot beyond
    // the count is ignored, as the next line shows with a count of 0.
    EXPECT_DOUBLE_EQ(routeMetres(a, {b, std::nullopt, std::nullopt}, 1, c), ab + bc);
    EXPECT_DOUBLE_EQ(routeMetres(a, {b, std::nullopt, std::nullopt}, 0, c), ac) << "via 1 not in use";
    EXPECT_DOUBLE_EQ(routeMetres(a, {std::nullopt, c, std::nullopt}, 2, d), ac + cd)
        << "a missing via is skipped, the next leg starts at the last place";
    EXPECT_DOUBLE_EQ(routeMetres(a, {b, c, std::nullopt}, 2, std::nullopt), ab + bc) << "no destination";
    EXPECT_DOUBLE_EQ(routeMetres(a, {std::nullopt, std::nullopt, std::nullopt}, 3, d), ad);
}

TEST(CallViewFare, AmountTexts)
{
    // Empty text reads as the amount 0, while unreadable text gives nullopt, so callers can tell a
    // cleared field from a bad one. The upper limit is nine digits, 999,999,999.
    EXPECT_EQ(readAmount(QString()), 0);
    EXPECT_EQ(readAmount(QStringLiteral(" 25,000 ")), 25000);
    EXPECT_EQ(readAmount(QStringLiteral("999,999,999")), kAmountMax);
    EXPECT_EQ(readAmount(QStringLiteral("1,000,000,000")), std::nullopt) << "ten digits";
    EXPECT_EQ(readAmount(QStringLiteral("99999999999999999999")), std::nullopt) << "would overflow";
    EXPECT_EQ(readAmount(QStringLiteral("-500")), std::nullopt);
    EXPECT_EQ(readAmount(QStringLiteral("12a")), std::nullopt);
    EXPECT_EQ(readAmount(QStringLiteral("١٢")), std::nullopt) << "only ASCII digits";
    EXPECT_EQ(formatAmount(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(formatAmount(0), QStringLiteral("0"));

    // Only some two-digit inputs are completed here, and not by the same factor: 25 gains three
    // zeros, 10 gains two. One and three digits give nullopt.
    EXPECT_EQ(extendTypedAmount(QStringLiteral("25")), QStringLiteral("25000"));
    EXPECT_EQ(extendTypedAmount(QStringLiteral("10")), QStringLiteral("1000"));
    EXPECT_EQ(extendTypedAmount(QStringLiteral("5")), std::nullopt);
    EXPECT_EQ(extendTypedAmount(QStringLiteral("250")), std::nullopt);
}

TEST(CallViewFare, PayTypesOutsideTheTableShowAsPostpaid)
{
    for (int t : {0, 1, 2, 4, 5})
        EXPECT_EQ(shownPayType(t), t);
    // 3 is in the table and maps to itself. The other three values are unknown and fall back to
    // it.
    for (int t : {3, 6, -1, 99})
        EXPECT_EQ(shownPayType(t), 3) << t;
}

// paid_card is the card part without VAT (paid_vat apart), comparable with the split's card.
TEST(CallViewFare, APaidCardCoversTheCardAmountWithoutVatAndSurvivesANewSplit)
{
    // A payment counts when it has a nonzero id and paidCard is at least card. The VAT must stay
    // out of the comparison: 22,000 plus 2,200 would cover 22,001, yet that row expects 0.
    const struct
    {
        int idpaymentresult;
        std::int64_t paidCard, paidVat, card;
        int state;
    } cases[] = {
        {77, 22000, 2200, 22000, 1}, // paid in full
        {77, 22000, 2200, 22001, 0}, // one won more than paid
        {77, 22000, 2200, 20000, 1}, // the card amount lowered
        {77, 22000, 0, 22000, 1},    // no VAT
        {0, 22000, 2200, 22000, 0},  // nothing registered
    };
    for (const auto &c : cases) {
        Payment p;
        p.idpaymentresult = c.idpaymentresult;
        p.paidCard = c.paidCard;
        p.paidVat = c.paidVat;
        p.card = c.card;
        EXPECT_EQ(paidCardState(p), c.state) << c.paidCard << "/" << c.paidVat << " for " << c.card;
    }

    Payment paid;
    paid.card = 22000;
    paid.idpaymentresult = 77;
    paid.paidCard = 22000;
    paid.paidVat = 2200;
    // The new split brings only its own card amount. Carrying over must copy the id and both paid
    // amounts and then work out the state against the new 30,000, not keep an earlier state.
    Payment split;
    split.card = 30000;
    carryPaidCard(paid, split);
    EXPECT_EQ(split.idpaymentresult, 77);
    EXPECT_EQ(split.paidCard, 22000);
    EXPECT_EQ(split.paidVat, 2200);
    EXPECT_EQ(split.state, 0) << "30,000 is not paid by 22,000";

    // With no registered payment in the source, the target must be left alone, so its id 5 is not
    // overwritten by an empty one.
    Payment unpaid;
    Payment other;
    other.idpaymentresult = 5;
    carryPaidCard(unpaid, other);
    EXPECT_EQ(other.idpaymentresult, 5) << "nothing to carry";
}

} // namespace
} // namespace tavlin::call_editor
