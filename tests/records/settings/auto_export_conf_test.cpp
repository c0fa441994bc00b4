/*
 * Checks the stored form of the automatic export settings: defaults, an exact round trip, and
 * which value forms the reader takes. A default-constructed record has values for each setting,
 * but fromText does not fall back on them, so a stored text must carry its keys.
 */
#include <gtest/gtest.h>

#include "records/settings/auto_export_conf.h"

using namespace tavlin;

TEST(AutoExportConfStored, RoundTripDefaultsAndTextForms)
{
    EXPECT_EQ(AutoExportConf().toText(),
              R"({"beginSec":10,"endSec":600,"afterStateChange":true,"isOnLogi":true,)"
              R"("isOnCmaner":true,"isOnIcon":true})");
    // Each value that can differ from its default does so in part of this row, so a reader that
    // kept defaults would not reproduce the text.
    const std::string stored = R"({"beginSec":30,"endSec":1200,"afterStateChange":false,"isOnLogi":true,)"
                               R"("isOnCmaner":false,"isOnIcon":true})";
    const auto conf = AutoExportConf::fromText(stored);
    ASSERT_TRUE(conf.ok()) << conf.error();
    EXPECT_EQ(conf->toText(), stored);

    // Numbers and flags may be texts. For a flag, the text true is true and other texts, here
    // false and x, are false without an error.
    const auto texts = AutoExportConf::fromText(
        R"({"beginSec":"30","endSec":"1200","afterStateChange":"true","isOnLogi":"false",)"
        R"("isOnCmaner":"x","isOnIcon":true})");
    ASSERT_TRUE(texts.ok()) << texts.error();
    EXPECT_EQ(texts->beginSec, 30);
    EXPECT_TRUE(texts->afterStateChange);
    EXPECT_FALSE(texts->isOnLogi);
    EXPECT_FALSE(texts->isOnCmaner);

    // An integer is refused for a flag, even though the unknown text x was accepted above.
    EXPECT_EQ(AutoExportConf::fromText(R"({"beginSec":30,"endSec":1200,"afterStateChange":1,)"
                                       R"("isOnLogi":true,"isOnCmaner":true,"isOnIcon":true})")
                  .error(),
              "AutoExportConf: key \"afterStateChange\": expected a boolean, got an integer");
    // One key alone is not enough, and an empty text is an error rather than a set of defaults.
    EXPECT_FALSE(AutoExportConf::fromText(R"({"beginSec":30})").ok());
    EXPECT_FALSE(AutoExportConf::fromText("").ok());
    EXPECT_EQ(AutoExportConf().toString(), "AutoExportConf, beginSec:10, endSec:600, afterStateChange:true, "
                                           "isOnLogi:true, isOnCmaner:true, isOnIcon:true");
}
