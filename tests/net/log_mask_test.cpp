/*
 * Checks that text bound for the console loses its secrets while keeping what operators search by.
 * Two table tests hand maskForLog raw strings and compare the whole result, so a value left in and
 * text wrongly removed both fail. The third test starts from the other end: it fills payment
 * records with marked values, turns them into JSON bodies, dumps and masks those, and searches the
 * result for the marks. The tests share no state.
 */
#include "core/net/log_mask.h"

#include "core/payment/card_payment_rules.h"
#include "core/payment/payment_cancel.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"
#include "records/payment/qvr_res_card.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(LogMask, SecretsAndNumbersNeverReachTheConsole)
{
    // The masked JSON rows still parse as JSON: the bare number in authno comes back as the quoted
    // text "***", since a bare *** would not parse. Spaces around a colon are kept, as in the
    // telno row. In the nested rows the escaped quotes stay escaped, so the outer string ends
    // where it did. The last two rows guard the other side: short numbers and a date with a time
    // must not be taken for a phone or card number.
    const struct { const char *text; const char *masked; } cases[] = {
        {R"({"loginId":"kim","pwd":"c2VjcmV0"})", R"({"loginId":"kim","pwd":"***"})"},
        {R"({"telno" : "010-1234-5678","name":"홍길동"})", R"({"telno" : "***","name":"***"})"},
        {R"({"authno":30012345})", R"({"authno":"***"})"},
        // A hand-over log carries the call as a JSON text inside a string.
        {R"({"data":"{\"cid\":\"010-1234-5678\",\"memo\":\"ok\"}"})",
         R"({"data":"{\"cid\":\"***\",\"memo\":\"ok\"}"})"},
        {R"({"debugData":"{\"card_no\":\"9410\"}"})", R"({"debugData":"{\"card_no\":\"***\"}"})"},
        // Free text.
        {"고객 010-1234-5678 에게 발송", "고객 *** 에게 발송"},
        {"tel 02.123.4567, 010 1234 5678", "tel ***, ***"},
        {"card 9410-1234-1234-1234 ok", "card *** ok"},
        {"card 3760 123456 12345", "card ***"},
        {"01012345678", "***"},
        // What is no secret stays.
        {R"({"idstaff":7,"fee":25000,"state":1})", R"({"idstaff":7,"fee":25000,"state":1})"},
        {"2025-05-16 14:30", "2025-05-16 14:30"},
    };
    // The rows hold Korean text as UTF-8 bytes, so both sides go through fromUtf8 before they are
    // compared. Streaming the input names the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(maskForLog(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

// A secret key is known wherever it meets its value, in every form the console is given;
// what operators look things up by (ids, calls, amounts, states) stays.
TEST(LogMask, ASecretKeyIsMaskedInEveryFormItIsWrittenIn)
{
    // How far a value reaches depends on the form around it. After a colon it can run to the
    // comma, so the name 홍 길동 goes whole, space included; in the key = value row it stops at the
    // space and idbranch = 11 survives. Quotes let a comma belong to the value, as in "ab,c d". In
    // a map a QVariant is replaced together with its wrapper, while a plain quoted value keeps its
    // quotes. An empty value must not borrow the next one: after "authno2: ," the pay_date is
    // untouched.
    const struct { const char *text; const char *masked; } cases[] = {
        // A record's console line.
        {"PaymentResult, idpaymentresult: 951, state: 1, phoneNo: 010-5555-1001, seller_no: DEMO0001, "
         "item: 대리운전, authno: A3001951, amount: 22000, installment:00, cardno:9410-12**-****-****",
         "PaymentResult, idpaymentresult: 951, state: 1, phoneNo: ***, seller_no: ***, "
         "item: 대리운전, authno: ***, amount: 22000, installment:00, cardno:***"},
        {"QvrResCard, resCd: 0000, tID: T77, message: 정상", "QvrResCard, resCd: 0000, tID: ***, message: 정상"},
        {"customer name: 홍 길동, iddrcall: 503", "customer name: ***, iddrcall: 503"},
        {R"(token: "ab,c d", state: 1)", R"(token: "***", state: 1)"},
        // A query, or key = value.
        {"/api?phone=01055551001&apinumber=DEMO0001&amount=22000", "/api?phone=***&apinumber=***&amount=22000"},
        {"seller_no = DEMO0001 idbranch = 11", "seller_no = *** idbranch = 11"},
        // Qt's debug form of maps.
        {R"(QMap(("amount", QVariant(int, 22000))("pwd", QVariant(QString, "c2VjcmV0"))))",
         R"(QMap(("amount", QVariant(int, 22000))("pwd", ***)))"},
        {R"(QMap(("seller_no", "DEMO0001")("state", "1")))", R"(QMap(("seller_no", "***")("state", "1")))"},
        // The desk's own naming of a payment.
        {"호출 503 환불 미완료, 승인번호 A3001951, 결제번호 31, 주문번호 ORD-77, 22,000원",
         "호출 503 환불 미완료, 승인번호 ***, 결제번호 31, 주문번호 ***, 22,000원"},
        {"승인번호 A3001951 (결제번호: 31)", "승인번호 *** (결제번호: 31)"},
        // Keys inside a word or a value are no keys; a key with no value masks nothing.
        {"onRegisterCardPaymentReceived, result: 0", "onRegisterCardPaymentReceived, result: 0"},
        {"authno2: , pay_date: 2026-12-15", "authno2: , pay_date: 2026-12-15"},
        {"payment journal: cannot write /tmp/x", "payment journal: cannot write /tmp/x"},
        {R"({"memo":"tel: 02-1234"})", R"({"memo":"tel: ***"})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskForLog(QString::fromUtf8(c.text)).toStdString(), c.masked) << c.text;
}

// Every payment record's body as it would be logged: no secret or personal value survives.
TEST(LogMask, NoPaymentRecordBodyShowsItsSecretsOrPersonalData)
{
    // Text fields that must vanish start with S-, so one search finds whichever of them got
    // through. The date and the amount carry no mark, because they are not looked for.
    PaymentResult paid;
    paid.idpaymentresult = 77;
    paid.phoneNo = "S-phone";
    paid.sellerNo = "S-seller";
    paid.authno = "S-authno";
    paid.authno2 = "S-authno2";
    paid.cardno = "S-cardno";
    paid.payDate = "20261215";
    paid.amount = 22000;

    QvrResCard card;
    card.resCd = "0000";
    card.tradeSerial = "S-trade";
    card.tID = "S-tid";
    card.buyername = "S-buyer";
    card.buyerserial = "S-buyerserial";
    card.authno = "S-authno";
    card.affiliateno = "S-affiliate";
    card.cardno = "S-cardno";
    card.period = "S-period";

    QvrResApp app;
    app.controlNo = "S-control";
    app.authNo = "S-authno";
    app.vanSerial = "S-van";

    PaymentMethodConf conf;
    conf.sellerNo = "S-seller";
    // The card boxes take digits and cannot carry the S- mark, so the number and the expiry get
    // searches of their own below.
    CardEntry entry;
    entry[CardBox::cardNo1] = QStringLiteral("4111");
    entry[CardBox::cardNo2] = QStringLiteral("2222");
    entry[CardBox::cardNo3] = QStringLiteral("3333");
    entry[CardBox::cardNo4] = QStringLiteral("4444");
    entry[CardBox::expiryMonth] = QStringLiteral("09");
    entry[CardBox::expiryYear] = QStringLiteral("29");
    const auto auth = CardAuthRequest::make(QStringLiteral("S-phone"), conf, entry, 22000, 2000,
                                            QStringLiteral("00"), QStringLiteral("ORDER-1"));

    // Both cancellation bodies are built from the paid record above, so its marks are tried in
    // three bodies. The text beside each body names it when a check fails.
    const std::pair<const char *, json::JsonOut> bodies[] = {
        {"payment record", paid.toJson()},
        {"card answer", card.toJson()},
        {"app answer", app.toJson()},
        {"authorisation", auth.body()},
        {"card cancellation", cardCancelBody(paid)},
        {"app cancellation", appCancelBody(paid)},
    };
    for (const auto &[what, body] : bodies) {
        const QString masked = maskForLog(QString::fromStdString(json::dump(body)));
        EXPECT_FALSE(masked.contains(QStringLiteral("S-"))) << what << ": " << masked.toStdString();
        EXPECT_FALSE(masked.contains(QStringLiteral("4111"))) << what << ": " << masked.toStdString();
        // Month 09 and year 29 can be joined either way round, as 2909 or 0929, and neither may
        // show.
        EXPECT_FALSE(masked.contains(QStringLiteral("2909")) || masked.contains(QStringLiteral("0929")))
            << what << ": the expiry shows in " << masked.toStdString();
    }
}

} // namespace
} // namespace tavlin
