/*
 * Works out the money of a call: what a route costs, how much mileage counts towards it and
 * whether a card payment covers its share. routeMetres answers in metres while feeForDistance
 * takes kilometres, so a caller has to convert in between. Typed text becomes a number through
 * readAmount and goes back through formatAmount. Apart from two constant tables nothing is kept
 * between calls.
 */
#include "core/editor/call_view_fare.h"

#include <algorithm>
#include <cmath>

#include "common/public.h"
#include "core/net/geocoding.h"

namespace tavlin::call_editor {

const std::array<FeeType, 6> &feeTypes()
{
    static const std::array<FeeType, 6> table{{{QStringLiteral("현금"), 1},
                                               {QStringLiteral("카/페"), 2},
                                               {QStringLiteral("후불"), 3},
                                               {QStringLiteral("마일"), 4},
                                               {QStringLiteral("지원"), 5},
                                               {QStringLiteral("조합"), 0}}};
    return table;
}

const std::array<CallType, 4> &callTypes()
{
    static const std::array<CallType, 4> table{{{QStringLiteral("대리"), 0},
                                                {QStringLiteral("탁송"), 1},
                                                {QStringLiteral("퀵서비스"), 2},
                                                {QStringLiteral("꽃배달"), 3}}};
    return table;
}

FeeCalcData defaultFeeCalcData()
{
    FeeConf fee;
    fee.baseFeeDistance = 1.0;
    fee.suchargeDistance = 1.0;
    return FeeCalcData({fee}, {PaymentMethodConf()});
}

// The surcharge is proportional to the excess distance, not counted in started steps. With a base
// fee of 10,000 for 5 km and 1,500 per further km, 8.5 km gives 3.5 times 1,500 = 5,250, cut to
// 5,000, so 15,000 in all.
std::int64_t feeForDistance(const FeeConf &rule, double distanceKm, bool premium)
{
    double fee = double(rule.baseFee) + (premium ? double(rule.feePremium) : 0.0);
    const double over = distanceKm - rule.baseFeeDistance;
    if (over > 0 && rule.suchargeDistance > 0) {
        const double surcharge = std::trunc(over / rule.suchargeDistance * rule.surchargeFee);
        // Only the surcharge is cut to thousands, towards zero.
        fee += std::trunc(surcharge / 1000.0) * 1000.0;
    }
    // Has to come before the clamp and cast: clamp lets NaN through, and converting NaN to an
    // integer is undefined.
    if (!std::isfinite(fee))
        return 0;
    return std::int64_t(std::clamp(fee, double(-kAmountMax), double(kAmountMax)));
}

std::int64_t validMileage(std::int64_t usable, const FeeCalcData &policy, std::int64_t wanted)
{
    if (usable <= 0)
        return 0;
    const std::int64_t w = std::min(wanted, usable);
    // The cap is returned as it stands, before the minimum and the unit are looked at. With a cap
    // of 10,000, a minimum of 1,000 and a unit of 500, a wish for 7,300 gives 7,000.
    if (policy.useMax < w)
        return policy.useMax;
    if (w < policy.useMin)
        return 0;
    if (policy.useUnit <= 0)
        return w;
    return w - w % policy.useUnit;
}

double routeMetres(const std::optional<Address> &start,
                   const std::array<std::optional<Address>, 3> &via, int viaCount,
                   const std::optional<Address> &dest)
{
    if (!start)
        return 0.0;
    const Address *last = &*start;
    double metres = 0.0;
    // Each leg starts at the last place present, so a missing via point joins its neighbours
    // directly.
    auto leg = [&](const Address &next) {
        metres += getDistance(last->latitude, last->longitude, next.latitude, next.longitude);
        last = &next;
    };
    for (int k = 0; k < 3; ++k) {
        if (viaCount >= k + 1 && via[size_t(k)])
            leg(*via[size_t(k)]);
    }
    if (dest)
        leg(*dest);
    return metres;
}

std::optional<std::int64_t> readAmount(const QString &text)
{
    const QString digits = QString(text).remove(u',').trimmed();
    if (digits.isEmpty())
        return 0;
    // The length is checked once the commas are gone, so "999,999,999" passes, and nine digits
    // cannot overflow toLongLong. A minus sign is refused.
    if (digits.size() > kAmountMaxDigits
        || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

QString formatAmount(std::int64_t amount)
{
    return formatNumber(0, double(amount));
}

std::optional<QString> extendTypedAmount(const QString &text)
{
    if (text.size() != 2)
        return std::nullopt;
    return text + (text.at(1) == u'0' ? QStringLiteral("00") : QStringLiteral("000"));
}

int shownPayType(int payType)
{
    switch (payType) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
        return payType;
    default:
        return 3;
    }
}

std::int64_t paymentDifference(const Payment &p)
{
    return std::int64_t(p.fee) - p.cash - p.card - p.postpaid - p.subsidy - p.mileage;
}

int paidCardState(const Payment &p)
{
    return p.idpaymentresult != 0 && p.paidCard >= p.card ? 1 : 0;
}

void carryPaidCard(const Payment &from, Payment &next)
{
    if (from.idpaymentresult == 0)
        return;
    next.idpaymentresult = from.idpaymentresult;
    next.paidCard = from.paidCard;
    next.paidVat = from.paidVat;
    // Comes last because it reads the fields just copied: 20,000 paid against a new card amount of
    // 25,000 gives 0, against 15,000 gives 1.
    next.state = paidCardState(next);
}

} // namespace tavlin::call_editor
