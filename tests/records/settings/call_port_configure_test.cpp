/*
 * Checks the stored settings for exporting and importing calls: their text form, defaults, errors
 * and branch lookup. ExportConf holds a speed and a list of branch entries, each with a logi, a
 * cmaner and an icon item; ImportConf holds one item of each kind. Text goes in through fromText
 * and out through toText, and the round-trip tests compare it exactly, so key order matters. A
 * lookup prefers the branch's own entry, then falls back to the entry for branch 0.
 */
#include <gtest/gtest.h>

#include "records/settings/call_port_configure.h"

using namespace tavlin;

namespace {

const char *kItem = R"({"use":true,"did":"0212345678","regType":2})";

// Builds an entry in the writer's key order, which the round-trip test relies on. The three items
// differ, so mixing them up would show; logiDid lets a test tell one entry from another.
std::string branchEntry(int id, const char *logiDid = "0212345678")
{
    return "{\"idbranch\":" + std::to_string(id) + ",\"logi\":{\"use\":true,\"did\":\"" + logiDid
           + "\",\"regType\":3},\"cmaner\":{\"use\":false,\"did\":\"\",\"regType\":2},\"icon\":"
           + kItem + "}";
}

} // namespace

TEST(ExportConfStored, RoundTripKeepsTextAndKeyOrder)
{
    const std::string stored = "{\"speed\":3,\"map\":[" + branchEntry(0) + "," + branchEntry(7, "0311112222")
                               + "]}";
    const auto conf = ExportConf::fromText(stored);
    ASSERT_TRUE(conf.ok()) << conf.error();
    EXPECT_EQ(conf->toText(), stored);
    ASSERT_EQ(conf->map.size(), 2u);
    EXPECT_EQ(conf->map[1].logi.did, "0311112222");
    EXPECT_EQ(conf->map[1].logi.regType, 3);
    EXPECT_FALSE(conf->map[1].cmaner.use);

    // A default record has no entries, while initial() adds one for branch 0 that later lookups
    // can fall back to.
    EXPECT_EQ(ExportConf().toText(), R"({"speed":2,"map":[]})");
    EXPECT_EQ(ExportConf::initial().toText(),
              R"({"speed":2,"map":[{"idbranch":0,"logi":{"use":true,"did":"","regType":2},)"
              R"("cmaner":{"use":true,"did":"","regType":2},"icon":{"use":true,"did":"","regType":2}}]})");
}

TEST(ExportConfStored, SpeedDefaultsAndSurvivesAWrite)
{
    // An absent speed means 2, and an absent map means no entries.
    EXPECT_EQ(ExportConf::fromText(R"({"map":[]})")->speed, 2);
    EXPECT_EQ(ExportConf::fromText(R"({})")->speed, 2);
    EXPECT_TRUE(ExportConf::fromText(R"({})")->map.empty());
    auto conf = ExportConf::fromText(R"({"speed":"3"})");
    ASSERT_TRUE(conf.ok());
    EXPECT_EQ(conf->speed, 3);
    // Uses 1 rather than the default 2, so a speed lost in writing would be noticed.
    conf->speed = 1;
    EXPECT_EQ(ExportConf::fromText(conf->toText())->speed, 1);
    // Absence gives the default, but null does not: it is an error.
    EXPECT_FALSE(ExportConf::fromText(R"({"speed":null})").ok());
    // An object is refused where the list of entries belongs.
    EXPECT_FALSE(ExportConf::fromText(R"({"speed":2,"map":{}})").ok());
}

TEST(ExportConfStored, SpeedLabels)
{
    EXPECT_EQ(ExportConf::speedString(1), "저속");
    EXPECT_EQ(ExportConf::speedString(3), "고속");
    // The values just outside the range, 0 and 4, give an empty label instead of an error.
    EXPECT_EQ(ExportConf::speedString(0), "");
    EXPECT_EQ(ExportConf::speedString(4), "");
}

TEST(ExportConfStored, DuplicateBranchKeepsFirstPlaceWithLaterItems)
{
    // Branch 5 comes first and last with branch 0 between. The result is 5 then 0, and branch 5
    // carries the later number 0222222222.
    const std::string stored = "{\"speed\":2,\"map\":[" + branchEntry(5, "0211111111") + ","
                               + branchEntry(0) + "," + branchEntry(5, "0222222222") + "]}";
    const auto conf = ExportConf::fromText(stored);
    ASSERT_TRUE(conf.ok()) << conf.error();
    ASSERT_EQ(conf->map.size(), 2u);
    EXPECT_EQ(conf->map[0].idbranch, 5);
    EXPECT_EQ(conf->map[0].logi.did, "0222222222");
    EXPECT_EQ(conf->map[1].idbranch, 0);
}

TEST(ExportConfStored, FlagsAndBrokenTexts)
{
    struct Case
    {
        // Raw JSON placed after the key, so quotes inside it make it a text.
        const char *use;
        const char *expected; // "true", "false" or the start of the error
    };
    // A text other than true reads as false, but an integer or null is an error. The message then
    // gives the path from the outside in: map, item 0, logi, use.
    const Case cases[] = {
        {"true", "true"},
        {"\"true\"", "true"},
        {"\"yes\"", "false"},
        {"false", "false"},
        {"1", "ExportConf: key \"map\": item 0: ExportConfBranchItem: key \"logi\": ExportConfItem: "
              "key \"use\": expected a boolean, got an integer"},
        {"null", "ExportConf: key \"map\": item 0: ExportConfBranchItem: key \"logi\": ExportConfItem: "
                 "key \"use\": expected a boolean, got null"},
    };
    for (const Case &c : cases) {
        // The broken value goes into the logi item alone; cmaner and icon are valid, so an error
        // can come from just one place. regType is sent as a text and is accepted.
        const std::string stored = std::string(R"({"map":[{"idbranch":1,"logi":{"use":)") + c.use
                                   + R"(,"did":"","regType":"4"},"cmaner":)" + kItem + ",\"icon\":" + kItem
                                   + "}]}";
        const auto conf = ExportConf::fromText(stored);
        const std::string got = conf.ok() ? (conf->map[0].logi.use ? "true" : "false") : conf.error();
        EXPECT_EQ(got, c.expected) << c.use;
    }
    // The entry has no icon item, and that fails the whole text.
    EXPECT_FALSE(ExportConf::fromText(R"({"map":[{"idbranch":1,"logi":)" + std::string(kItem)
                                      + R"(,"cmaner":)" + kItem + "}]}")
                     .ok());
    // rfind with position 0 tests for a prefix, leaving the parser's own detail after it free.
    EXPECT_EQ(ExportConf::fromText("{\"speed\":").error().rfind("invalid JSON", 0), 0u);
    EXPECT_FALSE(ExportConf::fromText("[]").ok());
}

TEST(ExportConfLookup, OwnEntryThenBranchZeroThenNone)
{
    ExportConf conf;
    // With no entry for branch 0 there is nothing to fall back to, so the result is null and
    // callers must check it.
    EXPECT_EQ(conf.findOrDefault(7), nullptr);
    conf = ExportConf::initial();
    EXPECT_EQ(conf.findOrDefault(7)->idbranch, 0);
    // find() looks for the exact branch and does not fall back.
    EXPECT_EQ(conf.find(7), nullptr);

    // A hand-over from a branch without an entry adds one with new items.
    ExportConfBranchItem &added = conf.entry(7);
    added.icon.did = "0311112222";
    added.icon.regType = 4;
    // The new entry now wins over branch 0.
    EXPECT_EQ(conf.findOrDefault(7)->icon.regType, 4);
    // Changing the icon item left logi at its defaults.
    EXPECT_EQ(conf.find(7)->logi, ExportConfItem());
    // Asking again for an existing branch returns the same entry and adds none, so the size stays
    // at two.
    EXPECT_EQ(&conf.entry(7), conf.find(7));
    EXPECT_EQ(conf.map.size(), 2u);

    // Adding many more branches leaves the reference taken first pointing at branch 7.
    for (int id = 100; id < 400; ++id)
        conf.entry(id).icon.regType = 1;
    // Holds only while entries keep their addresses as the list grows; a container that moves its
    // elements, as std::vector does, would leave this reference dangling.
    EXPECT_EQ(added.idbranch, 7);
    EXPECT_EQ(added.icon.did, "0311112222");
    EXPECT_EQ(&added, conf.find(7));
}

TEST(ExportConfDid, StoredAsDigitsOnly)
{
    // Dashes in the stored number are dropped on reading.
    const auto conf = ExportConf::fromText(
        "{\"map\":[" + branchEntry(1, "02-1234-5678") + "]}");
    ASSERT_TRUE(conf.ok());
    EXPECT_EQ(conf->map[0].logi.did, "0212345678");

    ExportConf edited = *conf;
    // Spaces and dashes set directly on the record are gone after one write and read.
    edited.entry(1).icon.did = " 010-1111-2222 ";
    const auto reread = ExportConf::fromText(edited.toText());
    EXPECT_EQ(reread->map[0].icon.did, "01011112222");
    // The mask works on the cleaned number: eleven digits give seven stars and 2222.
    EXPECT_EQ(reread->map[0].icon.toString(), "ExportConfItem, use:true, did:*******2222, regType:2");
}

TEST(ImportConfStored, RoundTripAndDefaults)
{
    // The default branches are 1, 2 and 3 for logi, cmaner and icon.
    EXPECT_EQ(ImportConf().toText(),
              R"({"logi":{"use":true,"idbranch":1},"cmaner":{"use":true,"idbranch":2},)"
              R"("icon":{"use":true,"idbranch":3}})");
    const std::string stored = R"({"logi":{"use":false,"idbranch":11},"cmaner":{"use":true,"idbranch":12},)"
                               R"("icon":{"use":true,"idbranch":0}})";
    const auto conf = ImportConf::fromText(stored);
    ASSERT_TRUE(conf.ok()) << conf.error();
    EXPECT_EQ(conf->toText(), stored);
    EXPECT_EQ(conf->logi.idbranch, 11);

    // Text forms follow the same rule as in ExportConf: true is true, and no is false without an
    // error.
    const auto texts = ImportConf::fromText(R"({"logi":{"use":"true","idbranch":"11"},)"
                                            R"("cmaner":{"use":"no","idbranch":12},"icon":{"use":true,"idbranch":0}})");
    ASSERT_TRUE(texts.ok());
    EXPECT_TRUE(texts->logi.use);
    EXPECT_FALSE(texts->cmaner.use);
    // Each of the three items must be stored; an absent icon does not get its default.
    EXPECT_EQ(ImportConf::fromText(R"({"logi":{"use":true,"idbranch":1},"cmaner":{"use":true,"idbranch":2}})")
                  .error(),
              "ImportConf: key \"icon\": missing");
    EXPECT_EQ(ImportConf().toString(), "ImportConf, logi:ImportConfItem, use:true, idbranch:1}, cmaner:"
                                       "ImportConfItem, use:true, idbranch:2}, icon:ImportConfItem, use:true, "
                                       "idbranch:3}}");
}
