/*
 * Pins the JSON form of MileageConf: its defaults, its key order, which inputs it refuses and the
 * labels of its reward methods. The reading tests start from one complete record and change a
 * single entry, so a failure points at that entry.
 */
#include <gtest/gtest.h>

#include "records/settings/mileage_conf.h"

using namespace tavlin;

namespace {

// Compared as a string, so key order counts as well as values. The three use_ amounts and
// bank_transfer_min default to 10000, the rest to 0.
constexpr const char *kDefaultText =
    R"({"welcome":0,"drcall_method":0,"drcall_value":0,"referral_install":0,)"
    R"("referral_drcall_method":0,"referral_drcall_value":0,"use_min":10000,"use_max":10000,)"
    R"("use_unit":10000,"bank_transfer_min":10000,"taks_method":0,"taks_value":0,)"
    R"("taks_method_ref":0,"taks_value_ref":0,"qk_method":0,"qk_value":0,"qk_method_ref":0,)"
    R"("qk_value_ref":0,"flow_method":0,"flow_value":0,"flow_method_ref":0,"flow_value_ref":0})";

} // namespace

TEST(MileageConf, DefaultsAndExactKeyOrder)
{
    EXPECT_EQ(json::dump(MileageConf().toJson()), kDefaultText);

    // Every field distinct, so a key bound to the wrong field shows.
    const std::string numbered =
        R"({"welcome":1,"drcall_method":2,"drcall_value":3,"referral_install":4,)"
        R"("referral_drcall_method":5,"referral_drcall_value":6,"use_min":7,"use_max":8,)"
        R"("use_unit":9,"bank_transfer_min":10,"taks_method":11,"taks_value":12,)"
        R"("taks_method_ref":13,"taks_value_ref":14,"qk_method":15,"qk_value":16,"qk_method_ref":17,)"
        R"("qk_value_ref":18,"flow_method":19,"flow_value":20,"flow_method_ref":21,"flow_value_ref":22})";
    const auto conf = json::readText(numbered, &MileageConf::fromJson);
    ASSERT_TRUE(conf.ok()) << conf.error();
    EXPECT_EQ(json::dump(conf->toJson()), numbered);
    // The round trip alone would still pass if two fields were swapped in both reading and
    // writing; these direct reads rule that out for three of them.
    EXPECT_EQ(conf->referralInstall, 4);
    EXPECT_EQ(conf->drcallMethod, 2);
    EXPECT_EQ(conf->flowValueRef, 22);
    // The text form ends at bank_transfer_min: the twelve taks, qk and flow values are left out.
    EXPECT_EQ(conf->toString(),
              "MileageConf, welcome: 1, drcall_method: 2, drcall_value: 3, referral_install: 4, "
              "referral_drcall_method: 5, referral_drcall_value: 6, use_min: 7, use_max: 8, "
              "use_unit: 9, bank_transfer_min: 10");
}

TEST(MileageConf, IntegerTextsAndMissingKeys)
{
    std::string text = kDefaultText;
    // The count must equal the length of the text searched for, here 16 characters, or the record
    // stops being valid JSON.
    text.replace(text.find("\"use_unit\":10000"), 16, "\"use_unit\":\"1000\"");
    const auto conf = json::readText(text, &MileageConf::fromJson);
    ASSERT_TRUE(conf.ok()) << conf.error();
    EXPECT_EQ(conf->useUnit, 1000);

    std::string missing = kDefaultText;
    // The leading comma goes with the key, so the text stays well formed and only the missing key
    // can fail.
    missing.replace(missing.find(",\"qk_value_ref\":0"), 17, "");
    EXPECT_EQ(json::readText(missing, &MileageConf::fromJson).error(),
              "MileageConf: key \"qk_value_ref\": missing");
    std::string real = kDefaultText;
    real.replace(real.find("\"welcome\":0"), 11, "\"welcome\":1.5");
    EXPECT_FALSE(json::readText(real, &MileageConf::fromJson).ok());
}

TEST(MileageConf, RewardMethodLabels)
{
    EXPECT_EQ(MileageConf::rewardMethodString(0), "지급안함");
    EXPECT_EQ(MileageConf::rewardMethodString(2), "정률");
    // Numbers outside the known methods, above or below, give an empty label.
    EXPECT_EQ(MileageConf::rewardMethodString(3), "");
    EXPECT_EQ(MileageConf::rewardMethodString(-1), "");
}
