#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "records/call/address.h"
#include "records/call/fee_calc_data.h"
#include "records/payment/payment.h"

// The call editor's fare rules: the tables it offers, the fee of a route, the mileage a
// customer may use, and how typed amounts are read. Amounts are whole won.
namespace tavlin::call_editor {

// The six amount fields, in the order onFeeEditChanged numbers them; pay types 1 to 5 use
// the same numbers for single-part payments, 0 for a combined one.
enum AmountIndex : int { feeIndex = 0, cashIndex, cardIndex, postpaidIndex, mileageIndex, subsidyIndex };
constexpr int kAmountCount = 6;

// An amount field holds at most nine digits, so the parts and their sums stay far inside
// the server's int range.
constexpr int kAmountMaxDigits = 9;
constexpr std::int64_t kAmountMax = 999'999'999;

// A labelled radio value: pay types (FeeType) and call types (CallType).
struct LabelledValue final
{
    QString label;
    int value = 0;
};
using FeeType = LabelledValue;
using CallType = LabelledValue;

// "현금" 1, "카/페" 2, "후불" 3, "마일" 4, "지원" 5, "조합" 0.
const std::array<FeeType, 6> &feeTypes();
// "대리" 0, "탁송" 1, "퀵서비스" 2, "꽃배달" 3.
const std::array<CallType, 4> &callTypes();

// The policy an editor holds until its branch's own arrives: no fee, no surcharge, no
// usable mileage, payments switched off.
FeeCalcData defaultFeeCalcData();

// base_fee (+ fee_premium), plus the surcharge for the distance beyond base_fee_distance
// cut to whole thousands. A rule whose sucharge_distance is not above 0 has no surcharge.
// The result never exceeds kAmountMax.
std::int64_t feeForDistance(const FeeConf &rule, double distanceKm, bool premium);

// The mileage that may be used of `wanted` with `usable` on the customer's account under
// the branch's limits. A use_unit not above 0 cuts nothing.
std::int64_t validMileage(std::int64_t usable, const FeeCalcData &policy, std::int64_t wanted);

// Route length in metres: start, then each via point in use, then the destination; a
// missing place is skipped. 0 without a start.
double routeMetres(const std::optional<Address> &start,
                   const std::array<std::optional<Address>, 3> &via, int viaCount,
                   const std::optional<Address> &dest);

// An amount field's text: "," removed and trimmed, empty reads 0; nothing for a text that
// is not at most kAmountMaxDigits digits.
std::optional<std::int64_t> readAmount(const QString &text);
// The amount with "," thousands separators.
QString formatAmount(std::int64_t amount);
// The two-character rule of a typed amount: "25" becomes "25000", "10" becomes "1000".
// Nothing when the text is not exactly two characters.
std::optional<QString> extendTypedAmount(const QString &text);

// 0, 1, 2, 4 and 5 stay; every other pay type is shown as postpaid (3).
int shownPayType(int payType);
// fee - cash - card - postpaid - subsidy - mileage.
std::int64_t paymentDifference(const Payment &payment);

// 1 when a registered card payment covers the card amount, else 0.
int paidCardState(const Payment &payment);
// A new split of the same call keeps the card payment `from` holds, so a paid payment is
// never detached from its call; its state follows the new card amount.
void carryPaidCard(const Payment &from, Payment &next);

} // namespace tavlin::call_editor
