/*
 * Pins down what the ObjectReader rules accept, what they turn a value into and when they fail or
 * fall back to a default. The single-rule tests send a small object through readWith, which folds
 * value and failure into one text, so a table can list both side by side. Later tests drive a
 * reader directly to check what outlives one call: the first error stays, later reads give empty
 * values, and finish() turns the reader's state into a result. Nested records and lists put their
 * own key or item number in front of an inner error. The writing side, JsonOut with dump and
 * writeList, is checked for key order and number kinds.
 */
#include <gtest/gtest.h>

#include "records/json_rules.h"

#include <memory>

using namespace tavlin::json;

namespace {

// Reads `key` of `json` with one rule; returns the value as text, or "FAIL".
template <class Fn>
std::string readWith(std::string_view json, Fn &&rule)
{
    // The document is declared before the reader and stays alive until the text is built, because
    // the reader works on the document's root.
    JsonDocument doc;
    // EXPECT is needed here, since ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(doc.parse(json)) << doc.error();
    ObjectReader r(doc.root());
    const auto value = rule(r);
    // A rule hands back a value even when it fails (integer gives 0 for a bad root), so ok() has
    // to be asked before the value is used.
    if (!r.ok())
        return "FAIL";
    // The order of the branches matters. Texts have no std::to_string overload, and a bool that
    // reached the last branch would come out as "1" instead of "true". An empty optional becomes
    // "NULL", which keeps it apart from an empty text.
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
        return value;
    else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<std::string>>)
        return value ? *value : "NULL";
    else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
        return value ? "true" : "false";
    else
        return std::to_string(value);
}

// The expected text is compared with what readWith returns, so "FAIL" marks a value the rule must
// refuse.
struct RuleCase
{
    const char *json;
    const char *expected;
};

} // namespace

TEST(JsonRules, Integer)
{
    // A text may carry blanks around its digits (" 3 " gives 3), but a fraction, a hex form or an
    // empty text fails. 4294967296 is 2^32: it does not fit a 32-bit int, and cutting it to 32
    // bits would give 0, so it has to fail instead of wrapping.
    const RuleCase cases[] = {
        {R"({"k":15})", "15"},          {R"({"k":"15"})", "15"},   {R"({"k":"-7"})", "-7"},
        {R"({"k":" 3 "})", "3"},        {R"({"k":12.5})", "FAIL"}, {R"({"k":"12.5"})", "FAIL"},
        {R"({"k":"abc"})", "FAIL"},     {R"({"k":""})", "FAIL"},   {R"({"k":null})", "FAIL"},
        {R"({})", "FAIL"},              {R"({"k":true})", "FAIL"}, {R"({"k":4294967296})", "FAIL"},
        {R"({"k":"0x10"})", "FAIL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readWith(c.json, [](ObjectReader &r) { return r.integer("k"); }), c.expected)
            << c.json;
}

TEST(JsonRules, JsonIntegerRefusesText)
{
    // The same 15 passes as a number and fails as a text, which is the difference from integer(),
    // where both pass.
    EXPECT_EQ(readWith(R"({"k":15})", [](ObjectReader &r) { return r.jsonInteger("k"); }), "15");
    EXPECT_EQ(readWith(R"({"k":"15"})", [](ObjectReader &r) { return r.jsonInteger("k"); }), "FAIL");
    EXPECT_EQ(readWith(R"({"k":null})", [](ObjectReader &r) { return r.jsonInteger("k"); }), "FAIL");
}

TEST(JsonRules, RealSwitchFlag)
{
    // std::to_string prints six decimals, so 12.5 becomes "12.500000"; building the expected text
    // with the same call avoids spelling that out. "nan" must fail even though strtod-style
    // parsing would take it as a number.
    auto real = [](ObjectReader &r) { return r.real("k"); };
    EXPECT_EQ(readWith(R"({"k":12.5})", real), std::to_string(12.5));
    EXPECT_EQ(readWith(R"({"k":"12.5"})", real), std::to_string(12.5));
    EXPECT_EQ(readWith(R"({"k":3})", real), std::to_string(3.0));
    EXPECT_EQ(readWith(R"({"k":"x"})", real), "FAIL");
    EXPECT_EQ(readWith(R"({"k":"nan"})", real), "FAIL");
    EXPECT_EQ(readWith(R"({"k":null})", real), "FAIL");

    // A switch is on when the number is above zero, so "2" is on and "-1" is off. The kind of
    // value still counts: the number 1.0 passes, while the text "1.0" and a JSON true fail.
    auto sw = [](ObjectReader &r) { return r.switchOn("k"); };
    EXPECT_EQ(readWith(R"({"k":1})", sw), "true");
    EXPECT_EQ(readWith(R"({"k":"2"})", sw), "true");
    EXPECT_EQ(readWith(R"({"k":0})", sw), "false");
    EXPECT_EQ(readWith(R"({"k":"-1"})", sw), "false");
    EXPECT_EQ(readWith(R"({"k":1.0})", sw), "true") << "a switch is taken as a number";
    EXPECT_EQ(readWith(R"({"k":0.0})", sw), "false");
    EXPECT_EQ(readWith(R"({"k":"1.0"})", sw), "FAIL") << "a text must hold an integer";
    EXPECT_EQ(readWith(R"({"k":true})", sw), "FAIL");

    // A flag given as text is compared exactly with "true". "TRUE" and "yes" therefore read as
    // false without an error, while a number or a missing key is a failure.
    auto flag = [](ObjectReader &r) { return r.flag("k"); };
    EXPECT_EQ(readWith(R"({"k":true})", flag), "true");
    EXPECT_EQ(readWith(R"({"k":"true"})", flag), "true");
    EXPECT_EQ(readWith(R"({"k":"TRUE"})", flag), "false");
    EXPECT_EQ(readWith(R"({"k":"yes"})", flag), "false");
    EXPECT_EQ(readWith(R"({"k":1})", flag), "FAIL");
    EXPECT_EQ(readWith(R"({})", flag), "FAIL");
}

TEST(JsonRules, Texts)
{
    auto text = [](ObjectReader &r) { return r.text("k"); };
    EXPECT_EQ(readWith(R"({"k":"서울 강남"})", text), "서울 강남");
    EXPECT_EQ(readWith(R"({"k":null})", text), "FAIL");
    EXPECT_EQ(readWith(R"({"k":5})", text), "FAIL");

    // Absent and null both give an empty optional, but a value of another kind is still an error
    // and is not treated as missing.
    auto orNull = [](ObjectReader &r) { return r.textOrNull("k"); };
    EXPECT_EQ(readWith(R"({})", orNull), "NULL");
    EXPECT_EQ(readWith(R"({"k":null})", orNull), "NULL");
    EXPECT_EQ(readWith(R"({"k":"a"})", orNull), "a");
    EXPECT_EQ(readWith(R"({"k":1})", orNull), "FAIL");

    // This has the same tolerance as textOrNull, with "" in place of the empty optional, so a
    // caller can no longer tell a missing key from an empty text.
    auto orEmpty = [](ObjectReader &r) { return r.textOrEmpty("k"); };
    EXPECT_EQ(readWith(R"({})", orEmpty), "");
    EXPECT_EQ(readWith(R"({"k":null})", orEmpty), "");
    EXPECT_EQ(readWith(R"({"k":false})", orEmpty), "FAIL");
}

TEST(JsonRules, EnumIndexDefaultsOnlyWhenAbsent)
{
    // With a count of 4 the valid indexes are 0 to 3, so 3 passes and 4 fails. The default 0
    // stands in for an absent or null key; it does not replace a bad value, and a text such as "2"
    // is refused here although integer() would take it.
    auto index = [](ObjectReader &r) { return r.enumIndex("k", 4, 0); };
    const RuleCase cases[] = {
        {R"({})", "0"},          {R"({"k":null})", "0"},   {R"({"k":3})", "3"},
        {R"({"k":4})", "FAIL"},  {R"({"k":-1})", "FAIL"},  {R"({"k":"2"})", "FAIL"},
        {R"({"k":1.0})", "FAIL"}, {R"({"k":true})", "FAIL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readWith(c.json, index), c.expected) << c.json;
}

TEST(JsonRules, CoordinateRoundTripIsExact)
{
    auto coord = [](ObjectReader &r) { return r.coordinate("k"); };
    EXPECT_EQ(readWith(R"({"k":"abc"})", coord), "FAIL");
    EXPECT_EQ(readWith(R"({"k":null})", coord), "FAIL");
    // Every whole-number position read as degrees must write back as the same number.
    for (std::int64_t wire : {0LL, 1LL, -1LL, 13500000LL, 45720001LL, 45720099LL, 13524481LL,
                              45798763LL, 64799999LL, -45720001LL}) {
        // The number is sent as text and compared as an integer without tolerance. If the degrees
        // land slightly below the exact value, writing them back must not cut off the last unit,
        // or 45720001 would return as 45720000.
        JsonDocument doc;
        ASSERT_TRUE(doc.parse("{\"k\":\"" + std::to_string(wire) + "\"}"));
        ObjectReader r(doc.root());
        EXPECT_EQ(toWireCoordinate(r.coordinate("k")), wire);
    }
}

TEST(JsonRules, FirstFailureSticksAndNamesItsKey)
{
    // All three keys hold the wrong kind for the rule applied to them, so the final error shows
    // which failure was kept.
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"({"a":"x","b":"y","c":1})"));
    ObjectReader r(doc.root(), "DrCall");
    r.integer("a");
    r.integer("b");
    // After a failure a text rule returns "", so the remaining fields can be read without a check
    // after each one.
    EXPECT_EQ(r.text("c"), "");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "DrCall: key \"a\": text is not a decimal integer");
    // finish() drops the 5 it is given, because a reader that has failed must not yield a record.
    EXPECT_FALSE(r.finish(5).ok());
}

TEST(JsonRules, ObjectsArraysAndNestedRecords)
{
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"({"o":{"n":"7"},"bad":{"n":"x"},"nul":null,"arr":[1,2],"s":"t"})"));
    // Stands in for a record's fromJson: it opens its own reader on the element, and finish()
    // carries either the value or the inner error to the caller.
    auto readN = [](Element e) {
        ObjectReader inner(e);
        const int n = inner.integer("n");
        return inner.finish(int(n));
    };
    {
        // Each block starts a new reader because an error sticks; one shared reader would let the
        // first failure spoil the checks after it.
        ObjectReader r(doc.root());
        // The fallback -1 differs from both 7 and the 0 a failed integer gives, so a lost record
        // cannot pass for a value.
        EXPECT_EQ(r.record("o", readN).value_or(-1), 7);
        EXPECT_FALSE(r.optionalObject("nul").has_value());
        EXPECT_FALSE(r.optionalObject("absent").has_value());
        EXPECT_FALSE(r.optionalArray("absent").has_value());
        EXPECT_EQ(r.array("arr")->size(), 2u);
        EXPECT_TRUE(r.ok());
    }
    {
        ObjectReader r(doc.root());
        EXPECT_FALSE(r.record("bad", readN).has_value());
        // The outer key comes first and the inner message follows, so the text reads as a path
        // from the root to the bad value.
        EXPECT_EQ(r.error(), "key \"bad\": key \"n\": text is not a decimal integer");
    }
    // object() demands a real object, so the null and absent keys that optionalObject() lets pass
    // are failures here, as is a text.
    for (const char *key : {"nul", "absent", "s"}) {
        ObjectReader r(doc.root());
        r.object(key);
        EXPECT_FALSE(r.ok()) << key;
    }
    {
        // Optional covers a key that is absent; a text where an array belongs still fails.
        ObjectReader r(doc.root());
        r.optionalArray("s");
        EXPECT_FALSE(r.ok());
    }
}

TEST(JsonRules, NotAnObjectAndBadText)
{
    JsonDocument doc;
    EXPECT_FALSE(doc.parse("{\"a\":"));
    EXPECT_FALSE(doc.error().empty());
    EXPECT_FALSE(doc.parse(""));
    // The same document parses again after two failed attempts, so an earlier parse error does not
    // block later use.
    ASSERT_TRUE(doc.parse("[1]"));
    ObjectReader r(doc.root(), "Staff");
    // With an array as root there are no keys to look up. The read gives 0, and the error speaks
    // of the root and does not report key "a" as missing.
    EXPECT_EQ(r.integer("a"), 0);
    EXPECT_EQ(r.error(), "Staff: expected an object, got an array");
}

TEST(JsonRules, WriterKeepsOrderAndNumberKinds)
{
    JsonOut o;
    // "zeta" is set before "alpha" so that a writer that sorts its keys would fail. The double 3.0
    // must be written as 3.0, not 3, because some rules tell whole reals from integers.
    o["zeta"] = 1;
    o["alpha"] = 12.5;
    o["mid"] = 3.0;
    o["flag"] = true;
    o["text"] = "한글";
    o["none"] = nullptr;
    EXPECT_EQ(dump(o), R"({"zeta":1,"alpha":12.5,"mid":3.0,"flag":true,"text":"한글","none":null})");
}

TEST(JsonRules, IntegerOrRightAndTextForm)
{
    // The default applies to an absent key alone; null fails, unlike in enumIndex.
    auto orTwo = [](ObjectReader &r) { return r.integerOr("k", 2); };
    EXPECT_EQ(readWith(R"({})", orTwo), "2");
    EXPECT_EQ(readWith(R"({"k":"3"})", orTwo), "3");
    EXPECT_EQ(readWith(R"({"k":null})", orTwo), "FAIL");
    EXPECT_EQ(readWith(R"({"k":1.5})", orTwo), "FAIL");

    // A right is granted by any number other than zero, so -1 gives true here, where switchOn
    // gives false. Absent and null mean no right, but a text without a number is an error, not a
    // refusal.
    auto right = [](ObjectReader &r) { return r.right("k"); };
    const RuleCase rights[] = {
        {R"({"k":"0"})", "false"}, {R"({"k":"1"})", "true"}, {R"({"k":2})", "true"},
        {R"({"k":-1})", "true"},   {R"({})", "false"},       {R"({"k":null})", "false"},
        {R"({"k":"yes"})", "FAIL"}, {R"({"k":0})", "false"},   {R"({"k":1.0})", "true"},
        {R"({"k":0.0})", "false"},  {R"({"k":true})", "FAIL"},
    };
    for (const auto &c : rights)
        EXPECT_EQ(readWith(c.json, right), c.expected) << c.json;

    // A text comes back without quotes and other values as their JSON text, so nested arrays and
    // objects keep their brackets. 3000000000 is beyond a 32-bit int and must keep its digits.
    auto form = [](ObjectReader &r) { return r.textForm("k"); };
    const RuleCase forms[] = {
        {R"({"k":"02-114"})", "02-114"}, {R"({"k":114})", "114"}, {R"({"k":-5})", "-5"},
        {R"({"k":1.5})", "1.5"},          {R"({})", ""},           {R"({"k":null})", ""},
        {R"({"k":true})", "true"},        {R"({"k":false})", "false"},
        {R"({"k":[1,"a"]})", R"([1,"a"])"}, {R"({"k":{"a":1}})", R"({"a":1})"},
        {R"({"k":3000000000})", "3000000000"},
    };
    for (const auto &c : forms)
        EXPECT_EQ(readWith(c.json, form), c.expected) << c.json;
}

TEST(JsonRules, ListsOfRecordsAndReadingText)
{
    auto readN = [](Element e) {
        ObjectReader inner(e, "N");
        const int n = inner.integer("n");
        return inner.finish(int(n));
    };
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"({"l":[{"n":1},{"n":"2"}],"e":[],"bad":[{"n":1},{"n":"x"}],)"
                          R"("scalars":[1],"nul":null})"));
    {
        ObjectReader r(doc.root());
        EXPECT_EQ(r.optionalList("l", readN), (std::vector<int>{1, 2}));
        EXPECT_TRUE(r.optionalList("e", readN).empty());
        EXPECT_TRUE(r.optionalList("absent", readN).empty());
        EXPECT_TRUE(r.ok());
    }
    // A list is read whole or not at all: "bad" has a good first item, yet the result is empty.
    // Items count from 0, so the second one is "item 1". A null list is an error although an
    // absent one is simply empty.
    const std::pair<const char *, const char *> failures[] = {
        {"bad", "key \"bad\": item 1: N: key \"n\": text is not a decimal integer"},
        {"scalars", "key \"scalars\": item 0: N: expected an object, got an integer"},
        {"nul", "key \"nul\": expected an array, got null"},
    };
    for (const auto &[key, error] : failures) {
        ObjectReader r(doc.root());
        EXPECT_TRUE(r.optionalList(key, readN).empty());
        EXPECT_EQ(r.error(), error);
    }

    EXPECT_EQ(readText(R"({"n":"9"})", readN).value(), 9);
    // rfind with position 0 tests for a prefix, so the rest of the parser's message may vary.
    EXPECT_EQ(readText(R"({"n":)", readN).error().rfind("invalid JSON", 0), 0u);
    EXPECT_EQ(readText(R"({"m":1})", readN).error(), "N: key \"n\": missing");
}

TEST(JsonRules, WriteListTakesRecordsAndPointers)
{
    // writeList needs no more from an item than a const toJson(), and it reaches that through a
    // shared_ptr as well as directly. An empty vector must give "[]", not null.
    struct Item
    {
        int n;
        JsonOut toJson() const { return JsonOut{{"n", n}}; }
    };
    const std::vector<Item> items{{1}, {2}};
    const std::vector<std::shared_ptr<Item>> pointers{std::make_shared<Item>(Item{3})};
    EXPECT_EQ(dump(writeList(items)), R"([{"n":1},{"n":2}])");
    EXPECT_EQ(dump(writeList(pointers)), R"([{"n":3}])");
    EXPECT_EQ(dump(writeList(std::vector<Item>())), "[]");
}
