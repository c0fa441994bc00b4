/*
 * Pins down the rules of a card payment from the typed boxes to the recorded result, without a
 * screen or a gateway. Six box texts become a CardEntry, which together with a PaymentMethodConf
 * makes a CardAuthRequest; the gateway's answer is then read against that request into an outcome,
 * which carries a payment only when approved. Around that path stand the amount, instalment and
 * refusal rules, the order numbers and the guard against double presses. The tests share no state:
 * each builds its own values from two small helpers. The current day is passed in and the guard
 * runs on virtual timers, so those results don't depend on the clock.
 */
#include "core/payment/card_payment_rules.h"

#include "records/payment/payment_method_conf.h"
#include "records/payment/qvr_res_card.h"
#include "qt_test_helpers.h"
#include "virtual_timers.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// The starting point is a method that may be used: switched on, with instalments and with no limit
// per payment. Each test changes only the fields its rule looks at.
PaymentMethodConf conf()
{
    PaymentMethodConf c;
    c.callType = 0;
    c.state = 1;
    c.installmentEn = true;
    c.idpaymcomp = 1;
    c.sellerNo = "SELLER-1";
    c.priceRate = 100;
    c.paymLimit1 = 0;
    return c;
}

// The texts go in box order: four parts of the card number, then expiry month and expiry year.
// They are stored exactly as given, spaces included, so trimming is left to the rules under test.
CardEntry entry(std::array<const char *, 6> texts)
{
    CardEntry e;
    for (std::size_t i = 0; i < texts.size(); ++i)
        e.boxes[i] = QString::fromUtf8(texts[i]);
    return e;
}

TEST(CardPaymentRules, VatIsCutNeverRaised)
{
    // A rate of 100 means ten percent, and the fraction is dropped. 33333 at 50 gives 1666.65 and
    // so 1666; 10009 at 100 gives 1000.9 and so 1000; a base of 9 gives no VAT.
    const struct { int base; double rate; int vat; } cases[] = {
        {10000, 100, 1000}, {10000, 0, 0}, {10005, 100, 1000}, {10009, 100, 1000},
        {33333, 50, 1666}, {9, 100, 0}, {0, 100, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cardVat(c.base, c.rate), c.vat) << c.base << " at " << c.rate;
    EXPECT_EQ(amountLine(11000, 1000), QStringLiteral("결제금액: 11,000 원 (VAT: 1,000 원)"));
    EXPECT_EQ(amountLine(0, 0), QStringLiteral("결제금액: 0 원 (VAT: 0 원)"));
}

TEST(CardPaymentRules, InstallmentsAndTheirThreshold)
{
    // One entry for paying at once plus 2 to 12 months makes twelve. There is no "01", so after
    // the first entry index i stands for i + 1 months. The code is padded to two digits, the label
    // is not.
    const auto items = installmentItems();
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0].installment, QStringLiteral("00"));
    EXPECT_EQ(items[0].label, QStringLiteral("일시불"));
    EXPECT_TRUE(items[0].selected);
    EXPECT_EQ(items[1].installment, QStringLiteral("02"));
    EXPECT_EQ(items[1].label, QStringLiteral("2개월"));
    EXPECT_EQ(items[11].installment, QStringLiteral("12"));
    EXPECT_EQ(items[11].label, QStringLiteral("12개월"));
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_FALSE(items[i].selected);

    PaymentMethodConf c = conf();
    // The threshold itself already allows instalments. The method's own switch comes on top of it:
    // once that is off, even 90,000 against 50,000 shows none.
    EXPECT_FALSE(showsInstallments(c, 49999, 50000));
    EXPECT_TRUE(showsInstallments(c, 50000, 50000));
    c.installmentEn = false;
    EXPECT_FALSE(showsInstallments(c, 90000, 50000));
}

TEST(CardPaymentRules, PayChecksInOrder)
{
    PaymentMethodConf c = conf();
    c.paymLimit1 = 11000;
    EXPECT_EQ(payRefusal(1, c, 11000), std::nullopt) << "the limit itself passes";
    EXPECT_EQ(payRefusal(1, c, 11001),
              QStringLiteral("1회 결제제한금액을 초과하여 결제를 진행할 수 없습니다.(제한금액:11,000원)"));
    c.paymLimit1 = 0;
    EXPECT_EQ(payRefusal(1, c, 5000000), std::nullopt) << "0: no limit";
    // A negative limit counts as no limit, just like 0.
    c.paymLimit1 = -1;
    EXPECT_EQ(payRefusal(1, c, 5000000), std::nullopt);
    // Now several reasons to refuse hold at once: 5,000 is over the limit of 100 and the method is
    // stopped. The message that comes back shows the order: the first argument being 0 wins over
    // the stopped method, and the stopped method wins over the limit.
    c.paymLimit1 = 100;
    c.state = 0;
    c.callType = 1;
    EXPECT_EQ(payRefusal(1, c, 5000), QStringLiteral("탁송는 지사설정에서 결제기능이 중지되어 있습니다.(2)"));
    EXPECT_EQ(payRefusal(0, c, 5000), QStringLiteral("결제사의 결제 기능이 중지되어 결제를 진행할 수 없습니다.(1)"));
}

TEST(CardPaymentRules, PastingSpreadsOverTheBoxes)
{
    // Separators are dropped and the digits dealt out from the edited box onward. Twenty digits
    // fill all six boxes, ending in 78 and 90, and from twenty-two the last two are left over.
    // Fifteen digits leave 345 in the fourth box and keep the expiry that was there. "12-34" has
    // too few digits to spread, so it stays as pasted.
    const struct
    {
        CardBox box;
        const char *pasted;
        std::array<const char *, 6> before;
        std::array<const char *, 6> after;
        // No value means the focus stays where it is, as after "123". The fourth box also stays on
        // "345", since one more digit may follow. CardBox::none comes back once the expiry year
        // has been reached.
        std::optional<CardBox> focus;
    } cases[] = {
        {CardBox::cardNo1, "1234-5678-9012-3456 05/27", {"", "", "", "", "", ""},
         {"1234", "5678", "9012", "3456", "05", "27"}, CardBox::none},
        {CardBox::cardNo1, "12345678901234567890", {"", "", "", "", "", ""},
         {"1234", "5678", "9012", "3456", "78", "90"}, CardBox::none},
        {CardBox::cardNo1, " 1234567890123456 ", {"", "", "", "", "11", "29"},
         {"1234", "5678", "9012", "3456", "11", "29"}, CardBox::expiryMonth},
        {CardBox::cardNo1, "123456789012345", {"", "", "", "", "11", "29"},
         {"1234", "5678", "9012", "345", "11", "29"}, CardBox::expiryMonth},
        {CardBox::cardNo1, "1234.5678", {"", "", "x", "y", "", ""},
         {"1234", "5678", "x", "y", "", ""}, CardBox::cardNo3},
        {CardBox::cardNo1, "1234567890123456789012", {"", "", "", "", "", ""},
         {"1234", "5678", "9012", "3456", "78", "90"}, CardBox::none},
        {CardBox::cardNo1, "12-34", {"", "", "", "", "", ""},
         {"12-34", "", "", "", "", ""}, CardBox::cardNo2},
        {CardBox::cardNo1, "123", {"", "", "", "", "", ""}, {"123", "", "", "", "", ""}, std::nullopt},
        {CardBox::expiryMonth, "0527", {"1", "2", "3", "4", "", ""}, {"1", "2", "3", "4", "05", "27"}, CardBox::none},
        {CardBox::expiryMonth, "05/2", {"", "", "", "", "", "9"}, {"", "", "", "", "05", "2"}, CardBox::none},
        {CardBox::expiryMonth, "05", {"", "", "", "", "", ""}, {"", "", "", "", "05", ""}, CardBox::expiryYear},
        {CardBox::cardNo2, "5678", {"", "", "", "", "", ""}, {"", "5678", "", "", "", ""}, CardBox::cardNo3},
        {CardBox::cardNo4, "345", {"", "", "", "", "", ""}, {"", "", "", "345", "", ""}, std::nullopt},
        {CardBox::cardNo4, "3456", {"", "", "", "", "", ""}, {"", "", "", "3456", "", ""}, CardBox::expiryMonth},
        {CardBox::expiryYear, "27", {"", "", "", "", "", ""}, {"", "", "", "", "", "27"}, CardBox::none},
    };
    for (const auto &c : cases) {
        CardEntry e = entry(c.before);
        // The whole pasted text is first put into the one box, as a field would hold it after the
        // paste. The rule then rewrites the entry in place and returns where the focus goes.
        e[c.box] = QString::fromUtf8(c.pasted);
        const auto focus = afterCardBoxEdit(e, c.box);
        EXPECT_EQ(e.boxes, entry(c.after).boxes) << c.pasted;
        EXPECT_EQ(focus, c.focus) << c.pasted;
    }
}

TEST(CardPaymentRules, CardInputChecksNameTheBox)
{
    // Each row spoils a single box and leaves the other five valid, so the message and the box can
    // only come from that one. Too long fails like too short ("56789"), and " 7 " fails because
    // only one character is left after trimming.
    const struct
    {
        std::array<const char *, 6> boxes;
        const char *message;
        CardBox box;
    } cases[] = {
        {{"123", "5678", "9012", "3456", "05", "27"}, "카드번호 앞 4자를 입력하세요.", CardBox::cardNo1},
        {{"1234", "56789", "9012", "3456", "05", "27"}, "카드번호 첫 가운데 4자를 입력하세요.", CardBox::cardNo2},
        {{"1234", "5678", "", "3456", "05", "27"}, "카드번호 둘째 가운데 4자를 입력하세요.", CardBox::cardNo3},
        {{"1234", "5678", "9012", "34", "05", "27"}, "카드번호 끝 4자(혹은 3자)를 입력하세요.", CardBox::cardNo4},
        {{"1234", "5678", "9012", "3456", "5", "27"}, "유효(만료)월 2자를 입력하세요.", CardBox::expiryMonth},
        {{"1234", "5678", "9012", "3456", "05", " 7 "}, "유효(만료)년 2자를 입력하세요.", CardBox::expiryYear},
    };
    for (const auto &c : cases) {
        const auto problem = checkCardEntry(entry(c.boxes));
        ASSERT_TRUE(problem) << c.message;
        EXPECT_EQ(problem->message, QString::fromUtf8(c.message));
        EXPECT_EQ(problem->box, c.box) << c.message;
    }
    EXPECT_FALSE(checkCardEntry(entry({"1234", "5678", "9012", "345", "05", "27"}))) << "15 digits pass";
    // " 1234" and "5678 " are five characters each but pass, because the length is taken after
    // trimming.
    EXPECT_FALSE(checkCardEntry(entry({" 1234", "5678 ", "9012", "3456", "05", "27"})));
    EXPECT_FALSE(checkCardEntry(entry({"abcd", "5678", "9012", "3456", "05", "27"}))) << "only lengths count";
}

TEST(CardPaymentRules, AuthorisationBodyAndApprovedRecord)
{
    PaymentMethodConf c = conf();
    // The call type chooses the item text that appears in both the body and the record, here 퀵서비스.
    c.callType = 2;
    const CardEntry e = entry({" 1234", "5678", "9012", "345 ", "05", "27"});
    const auto request = CardAuthRequest::make(QStringLiteral("01012345678"), c, e, 11000, 1000,
                                               QStringLiteral("03"), QStringLiteral("2505161230450071234"));
    // Comparing the dumped text also fixes the order of the keys. The four card boxes are trimmed
    // and joined into 15 digits, and the expiry is sent year first, so 05 and 27 become "2705".
    EXPECT_EQ(json::dump(request.body()),
              R"({"phone":"01012345678","apinumber":"SELLER-1","orderno":"2505161230450071234",)"
              R"("item":"퀵서비스","cardNumber":"123456789012345","period":"2705","amount":11000,)"
              R"("vat":1000,"installment":"03"})");

    QvrResCard answer;
    answer.resCd = "0000";
    answer.buyercode = "029";
    answer.authno = "30012345";
    answer.approvedAt = "250516123045";
    // The date passed in must not be used here: the answer has its own approval time, and
    // "250516123045" gives 20250516. The record keeps only the first two parts of the card number
    // and masks the rest.
    const PaymentResult p = request.approved(answer, QDate(2030, 1, 2));
    EXPECT_EQ(json::dump(p.toJson()),
              R"({"idpaymentresult":0,"idpaymcomp":1,"state":1,"appPay":0,"issuer_code":"029",)"
              R"("phoneNo":"01012345678","seller_no":"SELLER-1","item":"퀵서비스","authno":"30012345",)"
              R"("authno2":"","pay_date":"20250516","amount":11000,"vat":1000,"installment":"03",)"
              R"("cardno":"1234-5678-****-****"})");
}

TEST(CardPaymentRules, TheGatewaysAnswerDecidesWhetherTheCardWasCharged)
{
    using Kind = CardAuthOutcome::Kind;
    const auto request = CardAuthRequest::make(QStringLiteral("01012345678"), conf(),
                                               entry({"1234", "5678", "9012", "3456", "05", "27"}),
                                               11000, 1000, QStringLiteral("00"), QStringLiteral("1"));
    const QString unknownText =
        QStringLiteral("결제 결과를 확인할 수 없습니다. 결제 내역을 확인하기 전에는 다시 결제하지 마세요.");
    // Far from the dates in the answers, so a payment dated by this fallback stands out as
    // 20300102. That happens when approvedAt is absent or too short, as "2505" is.
    const QDate today(2030, 1, 2);
    // Only the exact code "0000" approves; "0000 " and "000" are failures. An answer that can't be
    // read, such as "<html/>", is unknown and not failed, because the card may have been charged.
    // The two -4 rows differ in the last flag, which alone turns a failure into unknown.
    const struct
    {
        QvrResult answer;
        Kind kind;
        QString message;
        // Null means that no payment may come back; otherwise it is the date the payment must
        // have.
        const char *payDate;
    } cases[] = {
        {{0, QStringLiteral(R"({"resCd":"0000","authno":"7","approvedAt":"250516123045"})")}, Kind::approved, {}, "20250516"},
        {{0, QStringLiteral(R"({"resCd":"0000","authno":"7","approvedAt":"2505"})")}, Kind::approved, {}, "20300102"},
        {{0, QStringLiteral(R"({"resCd":"0000","authno":"7"})")}, Kind::approved, {}, "20300102"},
        {{0, QStringLiteral(R"({"resCd":"0000 ","message":"한도초과"})")}, Kind::failed, QStringLiteral("결제를 실패하였습니다.[한도초과]"), nullptr},
        {{0, QStringLiteral(R"({"resCd":"000","message":"한도초과"})")}, Kind::failed, QStringLiteral("결제를 실패하였습니다.[한도초과]"), nullptr},
        {{-2, QStringLiteral("인증 실패")}, Kind::failed, QStringLiteral("인증 실패"), nullptr},
        {{-4, QStringLiteral("미정의 오류")}, Kind::failed, QStringLiteral("미정의 오류"), nullptr},
        {{-4, unknownText, true}, Kind::unknown, unknownText, nullptr},
        {{0, QStringLiteral("<html/>")}, Kind::unknown, unknownText, nullptr},
        // A field the app only carries never hides a charge, whatever its type.
        {{0, QStringLiteral(R"({"resCd":"0000","authno":"7","cash":0})")}, Kind::approved, {}, "20300102"},
    };
    for (const auto &c : cases) {
        const std::string label = c.answer.content.toStdString();
        const CardAuthOutcome outcome = readCardAuthAnswer(request, c.answer, today);
        EXPECT_EQ(outcome.kind, c.kind) << label;
        EXPECT_EQ(outcome.message, c.message) << label;
        // Fatal, because the payment is dereferenced below when a date is expected.
        ASSERT_EQ(outcome.payment.has_value(), c.payDate != nullptr) << label;
        if (c.payDate) {
            EXPECT_EQ(outcome.payment->payDate, c.payDate) << label;
            EXPECT_EQ(outcome.payment->authno, "7");
        }
    }
}

TEST(CardPaymentRules, CopyTextOfTheBoxes)
{
    EXPECT_EQ(cardCopyText(entry({"1234", " 5678", "9012", "345", "05", "27"})),
              QStringLiteral("1234-5678-9012-345, 05-27"));
    // Empty boxes still leave their separators, so an empty entry does not give an empty text.
    EXPECT_EQ(cardCopyText(CardEntry{}), QStringLiteral("---, -"));
}

TEST(CardPaymentRules, EachAttemptHasItsOwnOrderNumber)
{
    // 12:30:45.007 on 16 May 2025 gives the fifteen digits 250516123045007, followed by four
    // digits from the second argument: 98765 keeps its last four, 8765, and 5 is padded to 0005.
    const QDateTime at(QDate(2025, 5, 16), QTime(12, 30, 45, 7));
    EXPECT_EQ(orderNumber(at, 1234), QStringLiteral("2505161230450071234"));
    EXPECT_EQ(orderNumber(at, 98765), QStringLiteral("2505161230450078765"));
    EXPECT_EQ(orderNumber(at, 5), QStringLiteral("2505161230450070005"));
    const QString first = newOrderNumber();
    EXPECT_EQ(first.size(), 19);
    // Both calls can fall within the same millisecond, so the time part alone would not keep the
    // two numbers apart.
    EXPECT_NE(first, newOrderNumber());
}

TEST(CardPaymentRules, PayGuardHoldsForItsTimeAndWhileInFlight)
{
    testing::VirtualHostTimers timers;
    // Two things hold the guard after tryBegin(): the 80 ms counted from the press, and the
    // request until end() is called. It opens only when both are over.
    PayGuard guard(timers, QStringLiteral("payGuard"), 80);
    EXPECT_TRUE(guard.tryBegin());
    EXPECT_FALSE(guard.tryBegin()) << "a double press";
    guard.end();
    EXPECT_FALSE(guard.tryBegin()) << "a press rejected at once still holds its time";
    // end() came at once, so only the time still counts: at 79 ms the guard is held, at 80 ms it
    // is free.
    timers.advance(79);
    EXPECT_TRUE(guard.held());
    timers.advance(1);
    EXPECT_FALSE(guard.held());
    EXPECT_TRUE(guard.tryBegin());

    // The request outlives the time: still held until it ends.
    timers.advance(200);
    EXPECT_TRUE(guard.held());
    EXPECT_FALSE(guard.tryBegin());
    // The 80 ms ran out long ago, so ending the request frees the guard immediately, with no new
    // wait.
    guard.end();
    EXPECT_TRUE(guard.tryBegin());
}

} // namespace
} // namespace tavlin
