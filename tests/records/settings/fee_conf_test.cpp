/*
 * Checks how FeeConf is read from JSON text and written back. Each test builds a whole record with
 * withTable, parses it through json::readText, then looks at one field or at the complete output.
 */
#include <gtest/gtest.h>

#include "records/settings/fee_conf.h"

using namespace tavlin;

namespace {

// Both arguments are pasted in as raw JSON, so the caller brings any quotes: a bare 1 becomes a
// JSON number, a quoted one a JSON string.
std::string withTable(const char *value, const char *distance = "5.0")
{
    return std::string("{\"call_type\":1,\"use_fee_table\":") + value
           + ",\"base_fee\":\"15000\",\"base_fee_distance\":" + distance
           + ",\"surcharge_fee\":1000,\"sucharge_distance\":\"1.5\",\"fee_premium\":0}";
}

} // namespace

TEST(FeeConf, SwitchAndRealReadings)
{
    const std::pair<const char *, const char *> tables[] = {
        {"1", "true"}, {"\"1\"", "true"}, {"0", "false"}, {"true", "FAIL"}, {"null", "FAIL"},
    };
    for (const auto &[value, expected] : tables) {
        const auto f = json::readText(withTable(value), &FeeConf::fromJson);
        // Folds three outcomes into one word, so a failed read is told apart from a switch read as
        // false.
        EXPECT_EQ(f.ok() ? (f->useFeeTable ? "true" : "false") : "FAIL", std::string(expected)) << value;
    }
    const std::pair<const char *, double> distances[] = {{"\"10.5\"", 10.5}, {"7", 7.0}, {"2.25", 2.25}};
    for (const auto &[value, expected] : distances)
        EXPECT_DOUBLE_EQ(json::readText(withTable("0", value), &FeeConf::fromJson)->baseFeeDistance, expected);
    EXPECT_FALSE(json::readText(withTable("0", "\"abc\""), &FeeConf::fromJson).ok());
    EXPECT_FALSE(json::readText(withTable("0", "null"), &FeeConf::fromJson).ok());
}

TEST(FeeConf, WritesBooleanAndReals)
{
    // A switch of "2" is neither 0 nor 1 and still reads as true.
    const auto f = json::readText(withTable("\"2\"", "7"), &FeeConf::fromJson);
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(json::dump(f->toJson()),
              R"({"call_type":1,"use_fee_table":true,"base_fee":15000,"base_fee_distance":7.0,)"
              R"("surcharge_fee":1000,"sucharge_distance":1.5,"fee_premium":0})");
    // The distance prints as 7 here but as 7.0 in the JSON.
    EXPECT_EQ(f->toString(), "FeeConf, call_type: 1, use_fee_table: true, base_fee: 15000, "
                             "base_fee_distance: 7, surcharge_fee: 1000, sucharge_distance: 1.5, "
                             "fee_premium: 0");
}
