/*
 * Checks three gateway replies: a card approval, an app approval and an app cancellation. The
 * readers are lenient about absent texts, which become empty, and strict about the types of fields
 * the program acts on, while fields merely carried along take other JSON kinds as text. Success
 * depends on the result code alone, so a record that was read without error may still be a
 * refusal. payDate() brings the two approval formats to the same eight digits, and toString()
 * masks approval and control numbers.
 */
#include <gtest/gtest.h>

#include "records/payment/qvr_res_card.h"
#include "records/read_json.h"

using tavlin::QvrResApp;
using tavlin::QvrResAppCancle;
using tavlin::QvrResCard;
using tavlin::test::readJson;

TEST(QvrResCard, OnlyResultCodeGiven)
{
    const auto r = readJson(R"({"resCd":"0000"})", QvrResCard::fromJson);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->isSuccess());
    // Apart from resCd the record must equal a default one, which shows that absent keys leave
    // empty texts and raise no error.
    QvrResCard expected;
    expected.resCd = "0000";
    EXPECT_EQ(*r, expected);
    EXPECT_EQ(tavlin::json::dump(r->toJson()),
              R"({"resCd":"0000","message":"","tradeSerial":"","tID":"","buyercode":"",)"
              R"("buyername":"","buyerserial":"","approvedAt":"","authno":"","producercode":"",)"
              R"("producername":"","affiliateno":"","cash":"","notice":"","dscnumber":"",)"
              R"("dscYN":"","cardno":"","period":""})");
}

TEST(QvrResCard, SuccessIsExactlyTheFourZeros)
{
    // These all read without error and still do not count as success. The code is compared without
    // trimming, so "0000 " with a trailing blank fails, and a missing or null code is never taken
    // as approval.
    for (const char *json :
         {R"({"resCd":"0"})", R"({})", R"({"resCd":null})", R"({"resCd":"0000 "})"}) {
        const auto r = readJson(json, QvrResCard::fromJson);
        ASSERT_TRUE(r.ok()) << json;
        EXPECT_FALSE(r->isSuccess()) << json;
    }
    const auto app = readJson(R"({"resCd":"0001","message":"잔액부족"})", QvrResApp::fromJson);
    ASSERT_TRUE(app.ok());
    EXPECT_FALSE(app->isSuccess());
}

TEST(QvrResCard, FieldsActedOnAreStrictCarriedOnesTakeAnyValue)
{
    // A gateway that charged the card must not lose its answer over a carried field's type.
    const std::pair<const char *, std::string QvrResCard::*> carried[] = {
        {R"({"resCd":"0000","cash":0})", &QvrResCard::cash},
        {R"({"resCd":"0000","period":{"m":3}})", &QvrResCard::period},
        {R"({"resCd":"0000","dscYN":true})", &QvrResCard::dscYN},
        {R"({"resCd":"0000","tID":12345})", &QvrResCard::tID},
    };
    // Matched to the rows above by index, so the two arrays must be changed together. Objects keep
    // their JSON text, and numbers and booleans become plain text.
    const char *expected[] = {"0", R"({"m":3})", "true", "12345"};
    for (std::size_t i = 0; i < std::size(carried); ++i) {
        const auto r = readJson(carried[i].first, QvrResCard::fromJson);
        ASSERT_TRUE(r.ok()) << carried[i].first << ": " << r.error();
        EXPECT_TRUE(r->isSuccess());
        // The member pointer selects the field under test, so one loop serves fields with
        // different names.
        EXPECT_EQ((*r).*carried[i].second, expected[i]) << carried[i].first;
    }

    // These fields must be texts. A numeric authno, for example, would already have lost its
    // leading zeros, and resCd 0 is not "0000".
    const std::pair<const char *, const char *> strict[] = {
        {R"({"resCd":0})", "resCd"},
        {R"({"resCd":"0000","authno":30012345})", "authno"},
        {R"({"resCd":"0000","approvedAt":250516})", "approvedAt"},
        {R"({"resCd":"0000","buyercode":[]})", "buyercode"},
        {R"({"resCd":"0000","message":false})", "message"},
    };
    for (const auto &[json, key] : strict) {
        const auto r = readJson(json, QvrResCard::fromJson);
        ASSERT_FALSE(r.ok()) << json;
        EXPECT_NE(r.error().find(key), std::string::npos) << r.error();
    }
    // In the app reply amount and vanSerial may arrive as numbers, and 5000 is kept as the text
    // "5000"; controlNo and issuerCode stay strict.
    const auto app = readJson(R"({"resCd":"0000","amount":5000,"vanSerial":7})", QvrResApp::fromJson);
    ASSERT_TRUE(app.ok()) << app.error();
    EXPECT_EQ(app->amount, "5000");
    EXPECT_FALSE(readJson(R"({"resCd":"0000","controlNo":1})", QvrResApp::fromJson).ok());
    EXPECT_FALSE(readJson(R"({"resCd":"0000","issuerCode":1})", QvrResApp::fromJson).ok());
    EXPECT_FALSE(readJson(R"("0000")", QvrResCard::fromJson).ok());
}

TEST(QvrResCard, DatesAndDiagnostics)
{
    const auto card = readJson(
        R"({"resCd":"0000","message":"정상승인","tradeSerial":"T1","tID":"X9","authno":"30012345",)"
        R"("approvedAt":"250516143000"})",
        QvrResCard::fromJson);
    ASSERT_TRUE(card.ok());
    // The card reply has a two-digit year: the first six digits 250516 get "20" in front and the
    // time is dropped.
    EXPECT_EQ(card->payDate(), "20250516");
    // Just the last four digits of authno are shown, so 30012345 becomes ****2345.
    EXPECT_EQ(
        card->toString(),
        "QvrResCard, resCd: 0000, tradeSerial: T1, tID: X9, authno: ****2345, message: 정상승인");

    const auto app = readJson(
        R"({"resCd":"0000","shopTransactionId":"S1","shopOrderNo":"O1","controlNo":"C1",)"
        R"("amount":"22000","transactionDate":"20250516143000","authNo":"A1","issuerCode":"KKO"})",
        QvrResApp::fromJson);
    ASSERT_TRUE(app.ok()) << app.error();
    EXPECT_EQ(app->amount, "22000");
    // The app reply already has a four-digit year, so its first eight digits are the date as they
    // stand.
    EXPECT_EQ(app->payDate(), "20250516");
    // The control number "C1" is too short to show a part of it, so it is masked whole.
    EXPECT_EQ(app->toString(),
              "QvrResApp, resCd: 0000, shopTransactionId: S1, shopOrderNo: O1, controlNo: **");
    EXPECT_EQ(tavlin::json::dump(app->toJson()),
              R"({"resCd":"0000","message":"","shopTransactionId":"S1","shopOrderNo":"O1",)"
              R"("controlNo":"C1","amount":"22000","transactionDate":"20250516143000",)"
              R"("payMethodTypeCode":"","vanSerial":"","authNo":"A1","issuerCode":"KKO",)"
              R"("acquirerCode":"","installmentMonth":"","regdate":""})");
}

TEST(QvrResCard, PayDatesNeedWholeDigitDates)
{
    // Six digits are enough, with or without a time after them. "2505" is too short, and
    // "25-05-16" has dashes among its first six characters, so both give an empty date rather than
    // a wrong one.
    const std::pair<const char *, const char *> cards[] = {
        {"250516143000", "20250516"}, {"250516", "20250516"}, {"", ""}, {"2505", ""},
        {"25-05-16", ""},
    };
    for (const auto &[approvedAt, date] : cards) {
        QvrResCard card;
        card.approvedAt = approvedAt;
        EXPECT_EQ(card.payDate(), date) << approvedAt;
    }
    // Eight digits are needed here, so the seven of "2025051" give no date.
    const std::pair<const char *, const char *> apps[] = {
        {"20250516143000", "20250516"}, {"20250516", "20250516"}, {"", ""}, {"2025051", ""},
    };
    for (const auto &[transactionDate, date] : apps) {
        QvrResApp app;
        app.transactionDate = transactionDate;
        EXPECT_EQ(app.payDate(), date) << transactionDate;
    }
}

TEST(QvrResAppCancle, AmountIsARequiredInteger)
{
    // Unlike the approval, the cancellation holds its amount as an integer: the text "5000" is
    // converted and written back without quotes.
    auto r =
        readJson(R"({"resCd":"0000","controlNo":"C1","amount":"5000"})", QvrResAppCancle::fromJson);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->amount, 5000);
    EXPECT_EQ(tavlin::json::dump(r->toJson()),
              R"({"resCd":"0000","message":"","shopTransactionId":"","controlNo":"C1",)"
              R"("amount":5000,"transactionDate":""})");
    EXPECT_EQ(r->toString(),
              "QvrResAppCancle, resCd: 0000, message: , shopTransactionId: , controlNo: **");
    // 3000000000 is above 2147483647, the largest 32-bit int, so the field has to be wider. The
    // reply also lacks resCd, which does not stop the read.
    r = readJson(R"({"amount":3000000000,"controlNo":"CN12345678"})", QvrResAppCancle::fromJson);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->amount, 3000000000LL);
    // Searches for the whole number, so the check does not depend on how many characters the mask
    // leaves visible.
    EXPECT_EQ(r->toString().find("CN12345678"), std::string::npos) << r->toString();

    // Amount has no default: a missing key, a null, a text without digits and a fraction all fail,
    // and the error must name the key.
    for (const char *json : {R"({"resCd":"0000"})", R"({"amount":null})", R"({"amount":"오천"})",
                             R"({"amount":5000.5})"}) {
        r = readJson(json, QvrResAppCancle::fromJson);
        ASSERT_FALSE(r.ok()) << json;
        EXPECT_NE(r.error().find("amount"), std::string::npos) << r.error();
    }
}
