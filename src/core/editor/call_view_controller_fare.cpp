// The fare and its split: route length, fee, the amount fields and the pay types.
#include "core/editor/call_view_controller.h"

#include <QDebug>

#include "common/public.h"
#include "core/home/data_home.h"

namespace tavlin::call_editor {

// Without a start address nothing changes, so the last distance and its text stay. With
// recalculate false the new distance is shown while the fee is left as it stands.
void DrCallViewController::updateDistance(bool recalculate)
{
    const auto &start = m_places[startPlace].address;
    if (!start)
        return;
    const double metres = routeMetres(start,
                                      {m_places[via1Place].address, m_places[via2Place].address,
                                       m_places[via3Place].address},
                                      m_viaCount, m_places[destPlace].address);
    m_distanceKm = metres / 1000.0;
    m_distanceText = formatNumber(1, m_distanceKm);
    emit changed();
    if (recalculate)
        calculateFee();
}

// Without a fee rule for the call type, the fee field and the split keep their earlier amounts.
void DrCallViewController::calculateFee()
{
    const auto rule = m_feeCalcData.getFeeConf(m_callType);
    if (!rule) {
        qWarning("calculateFee: the branch has no fee rule");
        return;
    }
    // The fee goes into the text field first, because onFeeEditChanged reads it back from there.
    showAmount(feeIndex, feeForDistance(*rule, m_distanceKm, DataHome::premiumFeeUsing));
    onFeeEditChanged(feeIndex);
}

// The premium flag must already hold its new value on entry, as calculateFee reads it straight
// from DataHome.
void DrCallViewController::onPremiumChanged()
{
    calculateFee();
    DataHome::setPremiumFeeUsing(DataHome::premiumFeeUsing);
}

std::int64_t DrCallViewController::usableMileage() const
{
    if (!m_customer)
        return 0;
    // Widened to 64 bits before subtracting. With 5000 held, 3000 reserved and 2000 already on
    // this saved call, 4000 is usable. Nothing here stops the result from going below zero.
    std::int64_t usable = std::int64_t(m_customer->mileage) - m_customer->reserved;
    // Only a saved call already holds mileage of its own; a copy's payment is not used.
    if (m_drCall.iddrcall >= 1 && m_drCall.payment)
        usable += m_drCall.payment->mileage;
    return usable;
}

std::int64_t DrCallViewController::calcValidMileage(std::int64_t wanted) const
{
    return validMileage(usableMileage(), m_feeCalcData, wanted);
}

// True only while the card amount still equals the one on the loaded call's paid record, so
// changing 10000 to 9000 makes it false.
bool DrCallViewController::computeKeepsPaidCard() const
{
    return m_drCall.payment && m_drCall.payment->idpaymentresult != 0
           && m_drCall.payment->card == m_payment.card;
}

// The pointer leads into m_payment, so writing through it changes the split. Callers here
// dereference it unchecked and must pass a valid amount index.
std::int64_t *DrCallViewController::paymentPart(int index)
{
    switch (index) {
    case feeIndex: return &m_payment.fee;
    case cashIndex: return &m_payment.cash;
    case cardIndex: return &m_payment.card;
    case postpaidIndex: return &m_payment.postpaid;
    case mileageIndex: return &m_payment.mileage;
    case subsidyIndex: return &m_payment.subsidy;
    default: return nullptr;
    }
}

std::int64_t DrCallViewController::amountOf(int index) const
{
    const auto amount = readAmount(m_amountTexts[size_t(index)]);
    if (!amount)
        qWarning("amount field %d unreadable, taken as 0", index);
    return amount.value_or(0);
}

// Writes the parsed amount back to the field, so unreadable text turns into a formatted zero.
std::int64_t DrCallViewController::readAmountField(int index)
{
    const std::int64_t amount = amountOf(index);
    showAmount(index, amount);
    return amount;
}

void DrCallViewController::showAmount(int index, std::int64_t amount)
{
    m_amountTexts[size_t(index)] = formatAmount(amount);
}

void DrCallViewController::onFeeEditChanged(int index)
{
    if (index < cashIndex || index > subsidyIndex) {
        // With one pay type in force, a new fee moves wholly to that type. With a mixed split only
        // the fee is stored, and recomputeSplit works out the new difference.
        if (m_payType >= 1 && m_payType <= 5) {
            onPayTypeSelect(m_payType);
            return;
        }
        m_payment.fee = int(readAmountField(feeIndex));
    } else {
        std::int64_t amount = readAmountField(index);
        if (index == mileageIndex) {
            amount = calcValidMileage(amount);
            showAmount(mileageIndex, amount);
        }
        *paymentPart(index) = amount;
        // Must run before recomputeSplit, which replaces m_payType. With a fee of 10000 all in
        // cash, entering 3000 as card lowers cash to 7000.
        if (amount > 0 && m_payType > 0 && m_payType != index)
            minusSubFee(amount);
    }
    recomputeSplit();
}

// The pay type is derived again from the amounts, so an edited part can change which type is in
// force.
void DrCallViewController::recomputeSplit()
{
    if (m_payment.idpaymentresult != 0)
        m_payment.state = paidCardState(m_payment);
    m_payType = m_payment.updatePaymentType();
    m_keepsPaidCard = computeKeepsPaidCard();
    m_feeDifference = paymentDifference(m_payment);
    emit changed();
}

void DrCallViewController::onPayTypeSelect(int payType)
{
    if (payType < 1 || payType > 5)
        return;
    // A card payment this editor holds fixes the split's pay type until it is settled.
    if (payType != m_payType && DataHome::pendingCardPayments.value().count(m_holder) != 0)
        return;
    const std::int64_t total = amountOf(feeIndex);
    std::array<std::int64_t, kAmountCount> amounts{};
    amounts[feeIndex] = total;
    // Mileage may cover only part of the fare: a fee of 10000 with 6000 allowed leaves a
    // difference of 4000 and pay type 0, meaning no single type covers it.
    if (payType == mileageIndex) {
        const std::int64_t mileage = calcValidMileage(total);
        amounts[mileageIndex] = mileage;
        m_feeDifference = total - mileage;
        m_payType = m_feeDifference < 1 ? mileageIndex : 0;
    } else {
        amounts[size_t(payType)] = total;
        m_feeDifference = 0;
        m_payType = payType;
    }
    // A fresh record drops every old part and keeps just the two ids. The old one is copied first,
    // since carryPaidCard needs it after m_payment is overwritten.
    Payment p;
    p.idpayment = m_payment.idpayment;
    p.idpaymweb = m_payment.idpaymweb;
    p.payType = m_payType;
    const Payment before = m_payment;
    m_payment = p;
    for (int i = 0; i < kAmountCount; ++i) {
        *paymentPart(i) = amounts[size_t(i)];
        showAmount(i, amounts[size_t(i)]);
    }
    // A payment taken in this editor survives any new split.
    carryPaidCard(before, m_payment);
    m_keepsPaidCard = computeKeepsPaidCard();
    emit changed();
}

void DrCallViewController::minusSubFee(std::int64_t amount)
{
    const int main = m_payType;
    if (main < 1 || main > 5)
        return;
    const std::int64_t current = amountOf(main);
    // Both parts fit within the fee, so the main one stays: 3000 entered beside 5000 under a fee
    // of 10000 changes nothing.
    if (amount + current <= amountOf(feeIndex))
        return;
    // An entry larger than the main part takes it to 0, not below: 4000 less 9000 gives 0.
    std::int64_t lowered = std::max<std::int64_t>(current - amount, 0);
    if (main == mileageIndex)
        lowered = calcValidMileage(lowered);
    showAmount(main, lowered);
    *paymentPart(main) = lowered;
}

// Must come before the text edit it belongs to, as onAmountTextEdited reads the flag to decide
// whether to extend the text.
void DrCallViewController::onAmountKey(int index, bool deleteKey)
{
    if (index >= 0 && index < kAmountCount)
        m_deleteKeys[size_t(index)] = deleteKey;
}

// Changes just the text and returns what the field should show. The split follows when the field
// loses focus.
QString DrCallViewController::onAmountTextEdited(int index, const QString &text)
{
    if (index < 0 || index >= kAmountCount)
        return text;
    QString shown = text;
    if (!m_deleteKeys[size_t(index)]) {
        if (const auto extended = extendTypedAmount(text))
            shown = *extended;
    }
    m_amountTexts[size_t(index)] = shown;
    return shown;
}

void DrCallViewController::zeroMileage()
{
    // The mileage was the dropped customer's: the split loses it as if the field were left at 0.
    m_amountTexts[mileageIndex] = QStringLiteral("0");
    // A split without mileage needs no recomputing, so its pay type and amounts stay untouched.
    if (m_payment.mileage != 0)
        onAmountFocusLost(mileageIndex);
}

// Commits the typed text to the split. The range check protects the array access and paymentPart
// further down.
void DrCallViewController::onAmountFocusLost(int index)
{
    if (index < 0 || index >= kAmountCount)
        return;
    readAmountField(index);
    onFeeEditChanged(index);
}

// Sets the text alone; m_payment keeps its old amount until the field is read.
void DrCallViewController::setAmountText(int index, const QString &text)
{
    if (index >= 0 && index < kAmountCount)
        m_amountTexts[size_t(index)] = text;
}

} // namespace tavlin::call_editor
