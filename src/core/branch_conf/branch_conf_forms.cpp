/*
 * Converts a branch's fee, payment, mileage and message settings between stored records and the
 * texts of their forms. One set of functions fills a form from a record; the read functions parse
 * it back through a FormReader and return either a complete record or the first field that failed,
 * with its message. Fee and payment rules exist per call type, so ruleFor chooses the one to show
 * and mergeRule puts a saved one back into the cached list. Message texts are only trimmed and
 * cannot fail.
 */
#include "core/branch_conf/branch_conf_forms.h"

namespace tavlin {

namespace {

QString notPositiveMessage(const QString &label)
{
    return QStringLiteral("[%1] 항목은 0보다 커야 합니다.").arg(label);
}

// Reads field after field; the first failure is kept and stops the rest.
class FormReader
{
public:
    // The 0 returned after a failure is not a reading. Callers go on through their remaining
    // fields without testing each one, and must look at issue() before they hand the record out.
    std::int64_t whole(int field, const QString &text, const QString &label)
    {
        if (m_issue)
            return 0;
        auto value = readWholeField(text, label);
        if (auto *message = std::get_if<QString>(&value)) {
            m_issue = ConfFieldIssue{field, *message};
            return 0;
        }
        return std::get<std::int64_t>(value);
    }
    double decimal(int field, const QString &text, const QString &label)
    {
        if (m_issue)
            return 0;
        auto value = readDecimalField(text, label);
        if (auto *message = std::get_if<QString>(&value)) {
            m_issue = ConfFieldIssue{field, *message};
            return 0;
        }
        return std::get<double>(value);
    }
    // An earlier issue wins. A distance that failed to read comes back as 0, yet the user sees the
    // reading error and not a second message that it must be above 0.
    void require(bool holds, int field, const QString &message)
    {
        if (!m_issue && !holds)
            m_issue = ConfFieldIssue{field, message};
    }
    const std::optional<ConfFieldIssue> &issue() const { return m_issue; }

private:
    std::optional<ConfFieldIssue> m_issue;
};

// Falls back in two steps: the first rule of the call type, else the first rule of the list, else
// fallback. With rules for types 2 and 3, asking for type 4 returns the rule of type 2, whose
// callType still says 2.
template <class Rule>
Rule ruleFor(const std::vector<Rule> &rules, int callType, const Rule &fallback)
{
    for (const Rule &r : rules) {
        if (r.callType == callType)
            return r;
    }
    return rules.empty() ? fallback : rules.front();
}

template <class Rule>
std::vector<Rule> mergeRule(const std::vector<Rule> *cached, const Rule &saved, const Rule &fallback)
{
    // Null and empty differ: with no cached list the result starts from the fallback rule, while
    // an empty cached list ends up holding only the saved one. With cached types 1 and 2, saving
    // type 2 replaces that entry in place and saving type 3 appends it. The cached list itself is
    // not changed.
    std::vector<Rule> rules = cached ? *cached : std::vector<Rule>{fallback};
    bool matched = false;
    for (Rule &r : rules) {
        if (r.callType == saved.callType) {
            r = saved;
            matched = true;
        }
    }
    if (!matched)
        rules.push_back(saved);
    return rules;
}

} // namespace

// ---- fee rules ----

FeeConf defaultFeeConf()
{
    // The surcharge distance starts at 1.0 because readFeeForm rejects 0, so a form filled from
    // the default passes that check.
    FeeConf rule;
    rule.baseFeeDistance = 1.0;
    rule.suchargeDistance = 1.0;
    return rule;
}

FeeConf feeRuleFor(const std::vector<FeeConf> &rules, int callType)
{
    return ruleFor(rules, callType, defaultFeeConf());
}

// The call type does not travel in the form; it has to be passed again to readFeeForm.
FeeForm feeFormOf(const FeeConf &rule)
{
    FeeForm form;
    form.useFeeTable = rule.useFeeTable;
    form.texts[FeeForm::baseFee] = formatWholeField(rule.baseFee);
    form.texts[FeeForm::baseFeeDistance] = formatDecimalField(rule.baseFeeDistance);
    form.texts[FeeForm::surchargeFee] = formatWholeField(rule.surchargeFee);
    form.texts[FeeForm::suchargeDistance] = formatDecimalField(rule.suchargeDistance);
    form.texts[FeeForm::feePremium] = formatWholeField(rule.feePremium);
    return form;
}

QString feeFieldLabel(FeeForm::Field field)
{
    // Indexed by FeeForm::Field, so the labels must stand in the order of that enum. The same
    // labels name the field in error messages.
    static const std::array<QString, FeeForm::FieldCount> labels{
        QStringLiteral("기본요금"), QStringLiteral("기본요금거리"), QStringLiteral("추가요금"),
        QStringLiteral("추가요금거리"), QStringLiteral("프리미엄 추가요금")};
    return labels[size_t(field)];
}

std::variant<FeeConf, ConfFieldIssue> readFeeForm(const FeeForm &form, int callType)
{
    FormReader in;
    const auto text = [&form](FeeForm::Field f) { return form.texts[size_t(f)]; };
    FeeConf rule;
    rule.callType = callType;
    rule.useFeeTable = form.useFeeTable;
    rule.baseFee = in.whole(FeeForm::baseFee, text(FeeForm::baseFee), feeFieldLabel(FeeForm::baseFee));
    rule.baseFeeDistance = in.decimal(FeeForm::baseFeeDistance, text(FeeForm::baseFeeDistance),
                                      feeFieldLabel(FeeForm::baseFeeDistance));
    rule.surchargeFee = in.whole(FeeForm::surchargeFee, text(FeeForm::surchargeFee),
                                 feeFieldLabel(FeeForm::surchargeFee));
    rule.suchargeDistance = in.decimal(FeeForm::suchargeDistance, text(FeeForm::suchargeDistance),
                                       feeFieldLabel(FeeForm::suchargeDistance));
    // The surcharge is counted per this distance: 0 would divide by zero.
    in.require(rule.suchargeDistance > 0, FeeForm::suchargeDistance,
               notPositiveMessage(feeFieldLabel(FeeForm::suchargeDistance)));
    rule.feePremium = in.whole(FeeForm::feePremium, text(FeeForm::feePremium),
                               feeFieldLabel(FeeForm::feePremium));
    // This test must come before the rule is returned: after a failure, the failed number and
    // those read later are 0.
    if (in.issue())
        return *in.issue();
    return rule;
}

std::vector<FeeConf> mergeFeeRule(const std::vector<FeeConf> *cached, const FeeConf &saved)
{
    return mergeRule(cached, saved, defaultFeeConf());
}

// ---- payment-method rules ----

PaymentMethodConf defaultPaymentConf()
{
    return PaymentMethodConf{};
}

PaymentMethodConf paymentRuleFor(const std::vector<PaymentMethodConf> &rules, int callType)
{
    return ruleFor(rules, callType, defaultPaymentConf());
}

// A stored company id of 0 is shown as 1, and readPaymentForm takes the id from the form as it
// stands, so saving the untouched form gives 1. The call type is not kept in the form and is
// passed again on reading.
PaymentForm paymentFormOf(const PaymentMethodConf &rule)
{
    PaymentForm form;
    form.state = rule.state;
    form.allowOnFail = rule.allowOnFail;
    form.feeChangeEn = rule.feeChangeEn;
    form.installmentEn = rule.installmentEn;
    // The one payment company shows as chosen when none is stored.
    form.idpaymcomp = rule.idpaymcomp < 1 ? 1 : rule.idpaymcomp;
    form.texts[PaymentForm::sellerNo] = QString::fromStdString(rule.sellerNo);
    form.texts[PaymentForm::priceRate] = formatDecimalField(rule.priceRate);
    form.texts[PaymentForm::paymLimit1] = formatWholeField(rule.paymLimit1);
    return form;
}

QString paymentFieldLabel(PaymentForm::Field field)
{
    // The order must follow PaymentForm::Field, which indexes this table.
    static const std::array<QString, PaymentForm::FieldCount> labels{
        QStringLiteral("가맹점 인증키"), QStringLiteral("부가세 계산용 매출비율"),
        QStringLiteral("결제제한금액(1회)")};
    return labels[size_t(field)];
}

std::variant<PaymentMethodConf, ConfFieldIssue> readPaymentForm(const PaymentForm &form, int callType)
{
    FormReader in;
    PaymentMethodConf rule;
    rule.callType = callType;
    rule.state = form.state;
    rule.allowOnFail = form.allowOnFail;
    rule.feeChangeEn = form.feeChangeEn;
    rule.installmentEn = form.installmentEn;
    rule.idpaymcomp = form.idpaymcomp;
    rule.sellerNo = form.texts[PaymentForm::sellerNo].trimmed().toStdString();
    // Nothing is taken from the form for this field, so the returned rule carries it empty
    // whatever the stored rule held.
    rule.paymBizno.clear();
    rule.priceRate = in.decimal(PaymentForm::priceRate, form.texts[PaymentForm::priceRate],
                                paymentFieldLabel(PaymentForm::priceRate));
    rule.paymLimit1 = in.whole(PaymentForm::paymLimit1, form.texts[PaymentForm::paymLimit1],
                               paymentFieldLabel(PaymentForm::paymLimit1));
    // Both 0 and 100 are allowed. The range is tested after the limit is read, so with a rate of
    // 120 and an unreadable limit the user is told about the limit first.
    in.require(rule.priceRate >= 0 && rule.priceRate <= 100, PaymentForm::priceRate,
               QStringLiteral("부가세 계산용 매출비율의 범위는 0 ~ 100 입니다."));
    if (in.issue())
        return *in.issue();
    return rule;
}

std::vector<PaymentMethodConf> mergePaymentRule(const std::vector<PaymentMethodConf> *cached,
                                                const PaymentMethodConf &saved)
{
    return mergeRule(cached, saved, defaultPaymentConf());
}

// The length is kept, with the first two characters and the last one showing: "ABCDEFGH" becomes
// "AB*****H". At three characters or fewer those would be the whole key, so everything is starred;
// an empty key stays empty.
QString maskMerchantKey(const QString &key)
{
    if (key.size() <= 3)
        return QString(key.size(), u'*');
    return key.left(2) + QString(key.size() - 3, u'*') + key.right(1);
}

// ---- mileage rules ----

namespace {

// Ties one number of the record to its label, so that filling the form, reading it and naming a
// field in a message all work from the same table row. The row's position is also its index in
// form.texts and must agree with MileageForm::Field.
struct MileageField
{
    int MileageConf::*value;
    const char16_t *label;
};

// In the order the form reads them.
const std::array<MileageField, MileageForm::FieldCount> kMileageFields{{
    {&MileageConf::welcome, u"가입축하금"},
    {&MileageConf::referralInstall, u"추천인 가입축하금"},
    {&MileageConf::useMax, u"사용가능 최대금액"},
    {&MileageConf::useMin, u"사용가능 최소금액"},
    {&MileageConf::useUnit, u"사용가능 단위"},
    {&MileageConf::bankTransferMin, u"계좌이체 최소금액"},
    {&MileageConf::drcallValue, u"대리운전-콜완료보상"},
    {&MileageConf::referralDrcallValue, u"대리운전-추천인 콜완료보상"},
    {&MileageConf::taksValue, u"탁송-콜완료보상"},
    {&MileageConf::taksValueRef, u"탁송-추천인 콜완료보상"},
    {&MileageConf::qkValue, u"퀵서비스-콜완료보상"},
    {&MileageConf::qkValueRef, u"퀵서비스-추천인 콜완료보상"},
    {&MileageConf::flowValue, u"꽃배달-콜완료보상"},
    {&MileageConf::flowValueRef, u"꽃배달-추천인 콜완료보상"},
}};

// Entry i goes with form.method[i] and, in the table below, form.methodRef[i]. Both tables must
// list the call types in the same order, or a method would be saved under another type.
constexpr std::array<int MileageConf::*, kCallTypeCount> kMethods{
    &MileageConf::drcallMethod, &MileageConf::taksMethod, &MileageConf::qkMethod,
    &MileageConf::flowMethod};
constexpr std::array<int MileageConf::*, kCallTypeCount> kMethodsRef{
    &MileageConf::referralDrcallMethod, &MileageConf::taksMethodRef, &MileageConf::qkMethodRef,
    &MileageConf::flowMethodRef};

} // namespace

MileageConf defaultMileageConf()
{
    MileageConf conf;
    // useUnit must not be 0 here, since readMileageForm rejects that; the other three amounts
    // share its value.
    conf.useMin = conf.useMax = conf.useUnit = conf.bankTransferMin = 10000;
    return conf;
}

// Uses the same tables as readMileageForm, so a field added to kMileageFields is both shown and
// read back.
MileageForm mileageFormOf(const MileageConf &conf)
{
    MileageForm form;
    for (size_t i = 0; i < kMileageFields.size(); ++i)
        form.texts[i] = formatWholeField(conf.*kMileageFields[i].value);
    for (size_t i = 0; i < size_t(kCallTypeCount); ++i) {
        form.method[i] = conf.*kMethods[i];
        form.methodRef[i] = conf.*kMethodsRef[i];
    }
    return form;
}

QString mileageFieldLabel(MileageForm::Field field)
{
    return QString::fromUtf16(kMileageFields[size_t(field)].label);
}

std::variant<MileageConf, ConfFieldIssue> readMileageForm(const MileageForm &form)
{
    FormReader in;
    // Starts from the defaults, so a member that neither the field table nor the method tables
    // cover keeps its default value, not the stored one.
    MileageConf conf = defaultMileageConf();
    for (int f = 0; f < MileageForm::FieldCount; ++f) {
        // The unit is checked as soon as it is read, so errors come in field order: a unit of 0 is
        // reported ahead of an unreadable 계좌이체 최소금액, which is read next.
        const QString &text = form.texts[size_t(f)];
        // A value hidden by 지급안함 is read like any other: empty stops the save.
        conf.*kMileageFields[size_t(f)].value = int(in.whole(f, text, mileageFieldLabel(MileageForm::Field(f))));
        // Mileage is spent in multiples of the unit: 0 would divide by zero.
        if (f == MileageForm::useUnit)
            in.require(conf.useUnit > 0, f, notPositiveMessage(mileageFieldLabel(MileageForm::useUnit)));
    }
    // The methods are plain numbers in the form, not typed text, so they are copied without a
    // check.
    for (size_t i = 0; i < size_t(kCallTypeCount); ++i) {
        conf.*kMethods[i] = form.method[i];
        conf.*kMethodsRef[i] = form.methodRef[i];
    }
    if (in.issue())
        return *in.issue();
    return conf;
}

// Each text begins with its own space, so 500 followed by the text for method 1 reads "500 원". Any
// method other than 1 and 2 gives a single space, not an empty string.
QString mileageUnitText(int method)
{
    switch (method) {
    case 1: return QStringLiteral(" 원");
    case 2: return QStringLiteral(" %");
    default: return QStringLiteral(" ");
    }
}

// ---- messages ----

MessageForm messageFormOf(const MessageConf &conf, const QString &from, const QString &to)
{
    MessageForm form{QString::fromStdString(conf.custRegPushMsg),
                     QString::fromStdString(conf.custInviteMsg)};
    // Replacing an empty text would make QString insert `to` around every character, so an empty
    // `from` leaves both messages as stored.
    if (!from.isEmpty()) {
        form.welcome.replace(from, to, Qt::CaseSensitive);
        form.invite.replace(from, to, Qt::CaseSensitive);
    }
    return form;
}

// The replacement made by messageFormOf is not turned back: the texts are returned as they stand
// in the form, without leading and trailing blanks.
MessageConf readMessageForm(const MessageForm &form)
{
    return MessageConf{form.welcome.trimmed().toStdString(), form.invite.trimmed().toStdString()};
}

// ---- function limits ----

bool functionLimitsVisible(int rootGrade, int targetGrade)
{
    // Root grade 2 with target grade 1 shows the limits; root grade 1 hides them for every target,
    // and a target of any grade but 1 hides them for every root.
    return rootGrade != 1 && targetGrade == 1;
}

} // namespace tavlin
