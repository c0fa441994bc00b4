#pragma once

#include "core/kit/number_text.h"
#include "records/settings/fee_conf.h"
#include "records/settings/message_conf.h"
#include "records/settings/mileage_conf.h"
#include "records/payment/payment_method_conf.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// What the branch settings sections show, as texts and choices, and the reading of a section
// back into its record with its checks. No widgets here: the screen binds its fields to these.
namespace tavlin {

inline constexpr int kCallTypeCount = 4;

// A field that stopped a save: which one (the form's own numbering) and the alert.
struct ConfFieldIssue
{
    int field = 0;
    QString message;
};

// ---- fee rules ----
struct FeeForm
{
    enum Field { baseFee, baseFeeDistance, surchargeFee, suchargeDistance, feePremium, FieldCount };
    bool useFeeTable = false;
    std::array<QString, FieldCount> texts;
};
// The rule that stands in for a call type without one.
FeeConf defaultFeeConf();
// The rule of each call type in a list: its own, else the list's first, else the default.
FeeConf feeRuleFor(const std::vector<FeeConf> &rules, int callType);
FeeForm feeFormOf(const FeeConf &rule);
std::variant<FeeConf, ConfFieldIssue> readFeeForm(const FeeForm &form, int callType);
QString feeFieldLabel(FeeForm::Field field);
// Puts a saved rule into a branch's list: every rule of its call type is replaced, or it is
// added; a branch without a list starts from the default rule.
std::vector<FeeConf> mergeFeeRule(const std::vector<FeeConf> *cached, const FeeConf &saved);

// ---- payment-method rules ----
struct PaymentForm
{
    enum Field { sellerNo, priceRate, paymLimit1, FieldCount };
    int state = 0;
    bool allowOnFail = false;
    bool feeChangeEn = false;
    bool installmentEn = false;
    int idpaymcomp = 1;
    std::array<QString, FieldCount> texts;
};
PaymentMethodConf defaultPaymentConf();
PaymentMethodConf paymentRuleFor(const std::vector<PaymentMethodConf> &rules, int callType);
PaymentForm paymentFormOf(const PaymentMethodConf &rule);
// paym_bizno is always sent empty; the rate must lie in 0..100.
std::variant<PaymentMethodConf, ConfFieldIssue> readPaymentForm(const PaymentForm &form,
                                                                int callType);
QString paymentFieldLabel(PaymentForm::Field field);
std::vector<PaymentMethodConf> mergePaymentRule(const std::vector<PaymentMethodConf> *cached,
                                                const PaymentMethodConf &saved);
// A merchant key as the screen shows it outside editing: the first two and the last
// character, the rest as "*"; keys of three characters or fewer are all "*".
QString maskMerchantKey(const QString &key);

// ---- mileage rules ----
struct MileageForm
{
    // The fourteen number fields in the order they are read.
    enum Field {
        welcome, referralInstall, useMax, useMin, useUnit, bankTransferMin,
        value0, valueRef0, value1, valueRef1, value2, valueRef2, value3, valueRef3,
        FieldCount
    };
    std::array<QString, FieldCount> texts;
    std::array<int, kCallTypeCount> method{};
    std::array<int, kCallTypeCount> methodRef{};
};
MileageConf defaultMileageConf();
MileageForm mileageFormOf(const MileageConf &conf);
// use_unit must be above 0 (mileage is spent in multiples of it); rates have no upper bound.
std::variant<MileageConf, ConfFieldIssue> readMileageForm(const MileageForm &form);
QString mileageFieldLabel(MileageForm::Field field);
// " 원", " %" or " " behind a reward value.
QString mileageUnitText(int method);

// ---- messages ----
struct MessageForm
{
    QString welcome;
    QString invite;
};
inline constexpr int kMessageMaxLength = 1000;
// With replace, every occurrence of `from` becomes `to` (nothing is replaced for an empty `from`).
MessageForm messageFormOf(const MessageConf &conf, const QString &from = {}, const QString &to = {});
// Both texts trimmed of blanks and line breaks; empty texts are saved as empty.
MessageConf readMessageForm(const MessageForm &form);

// ---- function limits ----
// The section is offered for a grade-1 branch to staff whose top branch is not grade 1.
bool functionLimitsVisible(int rootGrade, int targetGrade);

} // namespace tavlin
