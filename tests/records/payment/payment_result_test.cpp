/*
 * Checks how a card payment result is read, written and described, and how its issuer and
 * installment codes become labels. resultJson builds the input, and with an empty tail it is also
 * the expected output, so its key order has to match toJson(). Two time fields are accepted on
 * reading but left out of the written record.
 */
#include <gtest/gtest.h>

#include "records/payment/payment_result.h"
#include "records/read_json.h"

using tavlin::PaymentResult;
using tavlin::test::readJson;

namespace {

// appPay is pasted in as raw JSON, so a text needs its own quotes. The tail has to begin with a
// comma, because it follows the last fixed key.
std::string resultJson(std::string_view appPay, std::string_view tail)
{
    return std::string(R"({"idpaymentresult":12,"idpaymcomp":1,"state":1,"appPay":)") +
           std::string(appPay) +
           R"(,"issuer_code":"029","phoneNo":"01012345678","seller_no":"S-1","item":"대리운전",)"
           R"("authno":"30012345","authno2":"","pay_date":"20261201","amount":22000,"vat":2000,)"
           R"("installment":"00","cardno":"9410-12-****-****")" +
           std::string(tail) + "}";
}

} // namespace

TEST(PaymentResult, ReadsAndWritesFifteenKeys)
{
    const auto r = readJson(resultJson("0", R"(,"regdate":"2026-12-01 10:00:00","canceldate":"")"),
                            PaymentResult::fromJson);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r->appPay);
    EXPECT_EQ(r->regdate, "2026-12-01 10:00:00");
    // regdate and canceldate were read but must not be written, hence the empty tail in the
    // expected text.
    EXPECT_EQ(tavlin::json::dump(r->toJson()), resultJson("0", ""));
    EXPECT_EQ(r->toString(),
              "PaymentResult, idpaymentresult: 12, idpaymcomp: 1, state: 1, appPay: false, "
              "issuer_code: 029, phoneNo: 01012345678, seller_no: S-1, item: 대리운전, "
              "authno: 30012345, authno2: , pay_date: 20261201, amount: 22000, vat: 2000, "
              "installment:00, cardno:9410-12-****-****");
}

TEST(PaymentResult, AppPayIsASwitchWrittenAsInteger)
{
    // Values above zero switch it on; -1 is off, and a JSON true is refused.
    const std::pair<const char *, const char *> cases[] = {
        {"2", "true"},    {R"("1")", "true"}, {"0", "false"},       {"-1", "false"},
        {"true", "FAIL"}, {"null", "FAIL"},   {R"("yes")", "FAIL"},
    };
    for (const auto &[value, expected] : cases) {
        const auto r = readJson(resultJson(value, ""), PaymentResult::fromJson);
        const std::string got = !r.ok() ? "FAIL" : (r->appPay ? "true" : "false");
        EXPECT_EQ(got, expected) << value;
        if (r.ok()) {
            // The number read is not kept: 2 comes back as 1, since the record holds a bool.
            EXPECT_EQ(r->toJson()["appPay"], r->appPay ? 1 : 0);
        }
    }
}

TEST(PaymentResult, ServerTimesMayBeMissingOrNull)
{
    auto r = readJson(resultJson("1", ""), PaymentResult::fromJson);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->regdate, "");
    EXPECT_EQ(r->canceldate, "");
    r = readJson(resultJson("1", R"(,"regdate":null)"), PaymentResult::fromJson);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->regdate, "");
    // Missing and null times become empty texts, but a number is an error that names its key.
    r = readJson(resultJson("1", R"(,"canceldate":3)"), PaymentResult::fromJson);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("canceldate"), std::string::npos) << r.error();
}

TEST(PaymentResult, IssuerNames)
{
    EXPECT_EQ(PaymentResult::issuercodeToString("KKO"), "카카오페이");
    EXPECT_EQ(PaymentResult::issuercodeToString("006"), "하나카드");
    EXPECT_EQ(PaymentResult::issuercodeToString("047"), "롯데카드");
    // An unknown code gives an empty text, not the code itself, so a caller that wants to show it
    // must handle that.
    EXPECT_EQ(PaymentResult::issuercodeToString("999"), "");
    EXPECT_EQ(PaymentResult::issuercodeToString(""), "");
}

TEST(PaymentResult, InstallmentTexts)
{
    // A leading zero is dropped before a digit, so "02" gives 2 months while "10" keeps its zero.
    // "0", "00" and "01" all mean a single payment. "0x" is not a number and passes through
    // unchanged in front of the unit.
    const std::pair<const char *, const char *> cases[] = {
        {"00", "일시불"}, {"01", "일시불"}, {"02", "2개월"}, {"03", "3개월"},  {"10", "10개월"},
        {"12", "12개월"}, {"0", "일시불"},  {"", ""},        {"0x", "0x개월"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(PaymentResult::installmentToString(code), text) << code;
}
