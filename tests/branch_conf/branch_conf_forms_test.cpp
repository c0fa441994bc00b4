/*
 * Pins the rules that turn settings records into editable texts and back, without a controller,
 * host or signed-in staff. A record becomes a form, a test changes a text in it, and the read
 * function returns either the finished record or one issue with the field and the message to show.
 * The tables fix the limits of the numbers and the order of the checks. Other cases cover what is
 * shown when a rule is missing, how a saved rule joins a list and how imported messages change
 * their branch name.
 */
#include <gtest/gtest.h>

#include "core/branch_conf/branch_conf_forms.h"

namespace tavlin {
namespace {

// Both readers return a variant holding either the number or the message, so each case expects
// just one of the two.
TEST(BranchConfFields, WholeAndDecimalFieldsReadTheirTextOrNameTheProblem)
{
    struct Case
    {
        const char16_t *text;
        bool decimal;
        const char *expectValue; // nullptr when an issue is expected
        const char16_t *issue;
    };
    // Commas and outer spaces are dropped before reading, which is why " , " counts as empty and
    // not as a wrong number. 2147483647, the largest signed 32-bit value, still passes and one
    // more is too large; a run of digits too long even for 64 bits must give the same message. A
    // minus sign is not a digit, so -5 is refused as no number.
    const Case cases[] = {
        {u" 1,234 ", false, "1234", nullptr},
        {u"0", false, "0", nullptr},
        {u"2147483647", false, "2147483647", nullptr},
        {u"2147483648", false, nullptr, u"[금액] 항목의 값이 너무 큽니다."},
        {u"99999999999999999999999", false, nullptr, u"[금액] 항목의 값이 너무 큽니다."},
        {u"", false, nullptr, u"[금액] 항목을 입력하세요."},
        {u" , ", false, nullptr, u"[금액] 항목을 입력하세요."},
        {u"12a", false, nullptr, u"[금액] 항목은 숫자로 입력하세요."},
        {u"-5", false, nullptr, u"[금액] 항목은 숫자로 입력하세요."},
        {u"2.5", true, "2.5", nullptr},
        {u"10", true, "10", nullptr},
        {u".5", true, "0.5", nullptr},
        {u"1.2.3", true, nullptr, u"[금액] 항목은 숫자로 입력하세요."},
        {u".", true, nullptr, u"[금액] 항목은 숫자로 입력하세요."},
        {u"", true, nullptr, u"[금액] 항목을 입력하세요."},
        {u"99999999999.5", true, nullptr, u"[금액] 항목의 값이 너무 큽니다."},
    };
    const QString label = QStringLiteral("금액");
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        QString issue;
        QString value;
        if (c.decimal) {
            auto r = readDecimalField(text, label);
            // get_if gives null when the variant holds the message, so the else branch can take
            // the QString.
            if (auto *v = std::get_if<double>(&r))
                value = QString::number(*v);
            else
                issue = std::get<QString>(r);
        } else {
            auto r = readWholeField(text, label);
            if (auto *v = std::get_if<std::int64_t>(&r))
                value = QString::number(*v);
            else
                issue = std::get<QString>(r);
        }
        if (c.expectValue) {
            EXPECT_EQ(value.toStdString(), c.expectValue);
            EXPECT_TRUE(issue.isEmpty()) << issue.toStdString();
        } else {
            EXPECT_EQ(issue, QString::fromUtf16(c.issue));
        }
    }
}

TEST(BranchConfFields, EditsKeepDigitsAndLeavingTheFieldShowsSeparators)
{
    EXPECT_EQ(keepNumberCharacters(QStringLiteral("1,234a5"), false), QStringLiteral("12345"));
    // A decimal field keeps the first point and drops later ones, so 2.5.1 becomes 2.51. A whole
    // field drops the point like any other character, so 2.5 turns into 25 and not 2.
    EXPECT_EQ(keepNumberCharacters(QStringLiteral("2.5.1 km"), true), QStringLiteral("2.51"));
    EXPECT_EQ(keepNumberCharacters(QStringLiteral("2.5"), false), QStringLiteral("25"));
    EXPECT_EQ(reformatNumberField(QStringLiteral("1234567"), false), QStringLiteral("1,234,567"));
    // Blank text stays empty instead of turning into 0, so a later read can still report the field
    // as missing.
    EXPECT_EQ(reformatNumberField(QStringLiteral(" "), false), QString());
    // The text is rewritten from its number, so 1234.50 gains a separator and loses its last zero.
    EXPECT_EQ(reformatNumberField(QStringLiteral("1234.50"), true), QStringLiteral("1,234.5"));
    EXPECT_EQ(formatDecimalField(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(formatDecimalField(10.0), QStringLiteral("10"));
    EXPECT_EQ(formatDecimalField(0.25), QStringLiteral("0.25"));
}

TEST(FeeForm, ChecksStopAtTheFirstFailingFieldInScreenOrder)
{
    // Each field here is valid, so the one text a case replaces is the sole possible cause of an
    // issue.
    const FeeForm good = feeFormOf([] {
        FeeConf r;
        r.baseFee = 15000;
        r.baseFeeDistance = 2.5;
        r.surchargeFee = 1000;
        r.suchargeDistance = 0.5;
        r.feePremium = 2000;
        return r;
    }());
    struct Case
    {
        FeeForm::Field field;
        const char16_t *text;
        const char16_t *issue; // nullptr: saved
    };
    // A base distance of 0 is accepted while a surcharge distance of 0 is not. The "0.0" case
    // shows that the number is compared, not the text.
    const Case cases[] = {
        {FeeForm::baseFee, u"", u"[기본요금] 항목을 입력하세요."},
        {FeeForm::baseFeeDistance, u"", u"[기본요금거리] 항목을 입력하세요."},
        {FeeForm::baseFeeDistance, u"0", nullptr},
        {FeeForm::surchargeFee, u"3000000000", u"[추가요금] 항목의 값이 너무 큽니다."},
        {FeeForm::suchargeDistance, u"0", u"[추가요금거리] 항목은 0보다 커야 합니다."},
        {FeeForm::suchargeDistance, u"0.0", u"[추가요금거리] 항목은 0보다 커야 합니다."},
        {FeeForm::feePremium, u"", u"[프리미엄 추가요금] 항목을 입력하세요."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.field));
        FeeForm form = good;
        form.texts[size_t(c.field)] = QString::fromUtf16(c.text);
        auto read = readFeeForm(form, 2);
        if (c.issue) {
            ASSERT_TRUE(std::holds_alternative<ConfFieldIssue>(read));
            EXPECT_EQ(std::get<ConfFieldIssue>(read).field, c.field);
            EXPECT_EQ(std::get<ConfFieldIssue>(read).message, QString::fromUtf16(c.issue));
        } else {
            ASSERT_TRUE(std::holds_alternative<FeeConf>(read));
        }
    }
    // Two failures: the earlier field is named.
    FeeForm both = good;
    // The later field is cleared first, to show that the order of the checks decides and not the
    // order of the edits.
    both.texts[FeeForm::feePremium].clear();
    both.texts[FeeForm::baseFee].clear();
    EXPECT_EQ(std::get<ConfFieldIssue>(readFeeForm(both, 0)).field, FeeForm::baseFee);

    // A distance of 2.5 km is saved as 2.5, not as a whole number.
    const FeeConf saved = std::get<FeeConf>(readFeeForm(good, 2));
    // The call type comes from the second argument of readFeeForm.
    EXPECT_EQ(saved.callType, 2);
    EXPECT_DOUBLE_EQ(saved.baseFeeDistance, 2.5);
    EXPECT_DOUBLE_EQ(saved.suchargeDistance, 0.5);
    EXPECT_EQ(saved.baseFee, 15000);
}

TEST(FeeForm, ListsFallBackAndSavesMergeByCallType)
{
    FeeConf first;
    first.callType = 1;
    first.baseFee = 11;
    FeeConf twin = first;
    twin.baseFee = 12;
    const std::vector<FeeConf> rules{first, twin};
    // The lookup goes in three steps: the first rule of the call type, else the first rule of the
    // list, else the default rule when the list is empty.
    EXPECT_EQ(feeRuleFor(rules, 1).baseFee, 11) << "the first of two of a call type";
    EXPECT_EQ(feeRuleFor(rules, 3).baseFee, 11) << "a missing call type shows the first";
    EXPECT_DOUBLE_EQ(feeRuleFor({}, 3).suchargeDistance, 1.0) << "the default rule";
    EXPECT_EQ(feeFormOf(feeRuleFor({}, 0)).texts[FeeForm::baseFeeDistance], QStringLiteral("1"));

    FeeConf saved;
    saved.callType = 1;
    saved.baseFee = 99;
    // Both rules have call type 1 and both must be overwritten, or the old fee of 12 would stay in
    // the list behind the new one.
    const auto merged = mergeFeeRule(&rules, saved);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].baseFee, 99);
    EXPECT_EQ(merged[1].baseFee, 99) << "every rule of the call type is replaced";

    saved.callType = 2;
    // A null list is allowed and stands for no rules known yet.
    const auto fresh = mergeFeeRule(nullptr, saved);
    ASSERT_EQ(fresh.size(), 2u) << "no entry: the default rule, then the saved one";
    EXPECT_EQ(fresh[0].callType, 0);
    EXPECT_EQ(fresh[1].callType, 2);
}

TEST(PaymentForm, RateRangeEmptyFieldsAndTheNeverShownBizno)
{
    PaymentMethodConf stored;
    stored.callType = 1;
    stored.idpaymcomp = 0;
    stored.sellerNo = "  KEY123  ";
    stored.paymBizno = "1208812345";
    stored.priceRate = 12.5;
    stored.paymLimit1 = 500000;
    const PaymentForm form = paymentFormOf(stored);
    EXPECT_EQ(form.idpaymcomp, 1) << "the one company shows as chosen";
    EXPECT_EQ(form.texts[PaymentForm::priceRate], QStringLiteral("12.5"));
    EXPECT_EQ(form.texts[PaymentForm::paymLimit1], QStringLiteral("500,000"));

    const auto saved = std::get<PaymentMethodConf>(readPaymentForm(form, 1));
    // The stored number does not travel through the form, so reading the form gives an empty one
    // back.
    EXPECT_EQ(saved.paymBizno, "");
    // The spaces around the stored key are trimmed on the way.
    EXPECT_EQ(saved.sellerNo, "KEY123");
    EXPECT_EQ(saved.idpaymcomp, 1);
    EXPECT_DOUBLE_EQ(saved.priceRate, 12.5);

    struct Case
    {
        const char16_t *rate;
        const char16_t *limit;
        const char16_t *issue;
        int field;
    };
    // The bounds 0 and 100 themselves pass. In the last case both fields are wrong and the empty
    // limit is named, so the range of the rate is checked after the limit.
    const Case cases[] = {
        {u"150", u"0", u"부가세 계산용 매출비율의 범위는 0 ~ 100 입니다.", PaymentForm::priceRate},
        {u"100", u"0", nullptr, 0},
        {u"0", u"0", nullptr, 0},
        {u"", u"0", u"[부가세 계산용 매출비율] 항목을 입력하세요.", PaymentForm::priceRate},
        {u"150", u"", u"[결제제한금액(1회)] 항목을 입력하세요.", PaymentForm::paymLimit1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.rate).toStdString());
        PaymentForm f = form;
        f.texts[PaymentForm::priceRate] = QString::fromUtf16(c.rate);
        f.texts[PaymentForm::paymLimit1] = QString::fromUtf16(c.limit);
        auto read = readPaymentForm(f, 0);
        if (!c.issue) {
            EXPECT_TRUE(std::holds_alternative<PaymentMethodConf>(read));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ConfFieldIssue>(read));
        EXPECT_EQ(std::get<ConfFieldIssue>(read).message, QString::fromUtf16(c.issue));
        EXPECT_EQ(std::get<ConfFieldIssue>(read).field, c.field);
    }
    // Keeps the first two characters and the last: DEMO0001 gives DE, five stars and 1. A key of
    // three characters would be shown whole that way, so it is starred throughout.
    EXPECT_EQ(maskMerchantKey(QStringLiteral("DEMO0001")), QStringLiteral("DE*****1"));
    EXPECT_EQ(maskMerchantKey(QStringLiteral("abc")), QStringLiteral("***"));
}

TEST(MileageForm, UnitAboveZeroEmptyHiddenValuesAndRatesWithoutUpperBound)
{
    MileageConf stored = defaultMileageConf();
    stored.drcallMethod = 2;
    stored.drcallValue = 250; // a rate above 100 is kept
    stored.flowMethodRef = 0; // its value field is hidden
    const MileageForm form = mileageFormOf(stored);
    EXPECT_EQ(form.texts[MileageForm::useMax], QStringLiteral("10,000"));

    struct Case
    {
        MileageForm::Field field;
        const char16_t *text;
        const char16_t *issue;
    };
    const Case cases[] = {
        {MileageForm::useUnit, u"0", u"[사용가능 단위] 항목은 0보다 커야 합니다."},
        {MileageForm::welcome, u"", u"[가입축하금] 항목을 입력하세요."},
        {MileageForm::value0, u"", u"[대리운전-콜완료보상] 항목을 입력하세요."},
        // Hidden by 지급안함, yet empty all the same: never sent as 0.
        {MileageForm::valueRef3, u"", u"[꽃배달-추천인 콜완료보상] 항목을 입력하세요."},
        {MileageForm::value0, u"3000000000", u"[대리운전-콜완료보상] 항목의 값이 너무 큽니다."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.field));
        MileageForm f = form;
        f.texts[size_t(c.field)] = QString::fromUtf16(c.text);
        auto read = readMileageForm(f);
        ASSERT_TRUE(std::holds_alternative<ConfFieldIssue>(read));
        EXPECT_EQ(std::get<ConfFieldIssue>(read).field, c.field);
        EXPECT_EQ(std::get<ConfFieldIssue>(read).message, QString::fromUtf16(c.issue));
    }
    // Comparing whole records shows that an unedited form loses nothing, including the 250 and the
    // values whose fields are hidden.
    EXPECT_EQ(std::get<MileageConf>(readMileageForm(form)), stored);
    // The unit begins with a space so that it can follow the number directly; method 0 has no unit
    // and leaves the space alone.
    EXPECT_EQ(mileageUnitText(1), QStringLiteral(" 원"));
    EXPECT_EQ(mileageUnitText(2), QStringLiteral(" %"));
    EXPECT_EQ(mileageUnitText(0), QStringLiteral(" "));
}

TEST(MessageForm, ImportedTextsGreetWithTheTargetsName)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *from;
        const char16_t *to;
        const char16_t *shown;
    };
    // The name is replaced wherever it occurs, with case respected. 강남 to 강남점 must happen once,
    // though the new name contains the old one. An empty source name must leave the text alone,
    // where a plain QString::replace would insert the target's name around each character.
    const Case cases[] = {
        {u"B지사에 오신 것을 환영합니다", u"B지사", u"A지사", u"A지사에 오신 것을 환영합니다"},
        {u"B지사, B지사, B지사!", u"B지사", u"A지사", u"A지사, A지사, A지사!"},
        {u"b지사 그대로", u"B지사", u"A지사", u"b지사 그대로"},
        {u"강남 고객님", u"강남", u"강남점", u"강남점 고객님"},
        {u"이름 없는 출처", u"", u"A지사", u"이름 없는 출처"},
        {u"", u"B지사", u"A지사", u""},
    };
    for (const Case &c : cases) {
        MessageConf conf;
        // Both messages get the same text, so one table checks the replacement in each of them.
        conf.custRegPushMsg = QString::fromUtf16(c.text).toStdString();
        conf.custInviteMsg = conf.custRegPushMsg;
        const MessageForm form = messageFormOf(conf, QString::fromUtf16(c.from), QString::fromUtf16(c.to));
        EXPECT_EQ(form.welcome, QString::fromUtf16(c.shown));
        EXPECT_EQ(form.invite, QString::fromUtf16(c.shown));
    }
    // Outer spaces and line breaks are trimmed, so a text of blanks alone is saved as empty.
    const MessageConf saved =
        readMessageForm({QStringLiteral("\n  안녕하세요 \n\n"), QStringLiteral("   ")});
    EXPECT_EQ(saved.custRegPushMsg, "안녕하세요");
    EXPECT_EQ(saved.custInviteMsg, "");
}

TEST(FunctionLimits, OfferedForGradeOneBranchesSeenFromAbove)
{
    struct Case
    {
        int root;
        int target;
        bool shown;
    };
    // The target has to be grade 1 and the root another grade. Root 0 qualifies as well, so this
    // is not a plain "greater than" between the two.
    const Case cases[] = {{3, 1, true}, {0, 1, true}, {2, 1, true}, {3, 2, false},
                          {3, 3, false}, {1, 1, false}, {1, 2, false}};
    for (const Case &c : cases)
        EXPECT_EQ(functionLimitsVisible(c.root, c.target), c.shown) << c.root << "/" << c.target;
}

} // namespace
} // namespace tavlin
