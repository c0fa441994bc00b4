/*
 * Checks the flat call row Call2 and the mileage entry MileageHistItem, mainly through their JSON
 * forms. One complete row is the base: a test reads it as it is or with one piece exchanged, which
 * shows which deviations are tolerated and which fail with the key's name. The fare text and the
 * masked log text are checked on the resulting objects.
 */
#include <gtest/gtest.h>

#include "records/call/call2.h"
#include "records/people/mileage_hist.h"
#include "records/read_json.h"

using tavlin::Call2;
using tavlin::MileageHistItem;
using tavlin::test::readJson;

namespace {

// The keys stand in the order toJson writes them and the values in their written form, so the row
// can be compared with the output as text.
const std::string kRow =
    R"({"iddrcall":1001,"call_type":0,"state":4,"regdate":"2026-12-01 10:00:00",)"
    R"("updatedate":"2026-12-01 11:00:00","distance":12.5,"earnmiles":200,"idpayment":7,)"
    R"("payType":0,"fee":20000,"cash":10000,"card":10000,"postpaid":0,"subsidy":0,"mileage":0,)"
    R"("paid_card":9091,"paid_vat":909,"idpaymweb":0,"idpaymentresult":3,"viacnt":1,)"
    R"("start":"역삼동 1","dest":"서초동 2","via1":"명동 3","via2":"","via3":"","dr_name":"김기사",)"
    R"("dr_telno":"01055556666","drvext_name":"","drvext_telno":""})";

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // Only the first match is exchanged. A piece that is not found fails the test and then makes
    // replace throw, so a mistyped piece cannot pass as an unchanged row.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

} // namespace

TEST(Call2, ReadsAndWritesTheRow)
{
    const auto c = readJson(kRow, Call2::fromJson);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(tavlin::json::dump(c->toJson()), kRow);
    EXPECT_EQ(c->getPaymentString(), "(조합) 20,000원 [현금 10,000 + 카드 10,000]");
}

TEST(Call2, ReadingRuleEdges)
{
    // A number may come as text, and a null text reads as empty.
    auto c = readJson(replaced(replaced(kRow, R"("distance":12.5)", R"("distance":"12.5")"),
                               R"("via2":"")", R"("via2":null)"),
                      Call2::fromJson);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_DOUBLE_EQ(c->distance, 12.5);
    EXPECT_EQ(c->via2, "");

    // The leading comma is removed along with the two keys; otherwise the rest would not be valid
    // JSON.
    c = readJson(replaced(kRow, R"(,"dr_name":"김기사","dr_telno":"01055556666")", ""),
                 Call2::fromJson);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->drName, "");

    // Keys are case-sensitive, so "earnMiles" leaves "earnmiles" missing. Null is refused for a
    // number although it is accepted for a text.
    const std::pair<std::string, std::string> breaks[] = {
        {replaced(kRow, R"("earnmiles":200)", R"("earnMiles":200)"), "earnmiles"},
        {replaced(kRow, R"("distance":12.5)", R"("distance":null)"), "distance"},
        {replaced(kRow, R"("start":"역삼동 1")", R"("start":{})"), "start"},
        {replaced(kRow, R"("via3":"")", R"("via3":3)"), "via3"},
    };
    for (const auto &[json, key] : breaks) {
        const auto r = readJson(json, Call2::fromJson);
        ASSERT_FALSE(r.ok()) << json;
        EXPECT_NE(r.error().find(key), std::string::npos) << r.error();
    }
}

TEST(Call2, FareTextOfSinglePayment)
{
    // With one kind of payment the text names that kind and the total, without the bracketed split
    // of a combined payment.
    Call2 c;
    c.payType = 1;
    c.fee = 15000;
    c.cash = 15000;
    EXPECT_EQ(c.getPaymentString(), "(현금) 15,000원");
}

TEST(MileageHistItem, ReadsWritesAndDescribes)
{
    const auto m =
        readJson(R"({"idmileage":3,"change":"-500","balance":1000,"memo":"사용","telno":"010"})",
                 MileageHistItem::fromJson);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->change, -500);
    EXPECT_EQ(
        tavlin::json::dump(m->toJson()),
        R"({"idmileage":3,"change":-500,"balance":1000,"memo":"사용","telno":"010","regdate":""})");
    // The phone number is masked here, while toJson above writes it in full.
    EXPECT_EQ(
        m->toString(),
        "MileageHistItem, idmileage:3, change:-500, balance:1000, memo:사용, telno:***, regdate:");
    // This entry lacks "memo", which is required; the missing "regdate" above merely became empty.
    EXPECT_FALSE(readJson(R"({"idmileage":3,"change":1,"balance":1,"telno":"010"})",
                          MileageHistItem::fromJson)
                     .ok());
}
