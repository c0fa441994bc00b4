/*
 * Checks the text helpers behind the ports: phone grouping, place names, the script template and
 * the answer it yields, and UTF-8 conversion. Most cases are tables of input and expected output
 * run through one helper, and a failing row prints its input as UTF-8. The place cases start from
 * a zeroed CallPortPlace and read the result back with fieldText, so they also cover what the
 * fixed-size field keeps. The tests share no state and can run in any order.
 */
#include "bridge_test_support.h"
#include "ports/call_port_text.h"

#include <gtest/gtest.h>

namespace tavlin::bridge {
namespace {

TEST(FormatPhone, AreaCodesAndUnchangedShortTexts)
{
    // The prefix decides the split, not the length alone: ten digits become 2-4-4 after 02 but
    // 3-3-4 after 031. Underscores give way to hyphens, while a short text such as "12-34" comes
    // back as it was.
    const struct {
        std::u16string_view in;
        std::u16string_view out;
    } cases[] = {
        {u"021234567", u"02-123-4567"},
        {u"0212345678", u"02-1234-5678"},
        {u"01012345678", u"010-1234-5678"},
        {u"010-1234-5678", u"010-1234-5678"},
        {u"0311234567", u"031-123-4567"},
        {u"050412345678", u"0504-1234-5678"},
        {u"0505_1234_5678", u"0505-1234-5678"},
        {u"15881234", u"1588-1234"},
        {u"1234567", u"123-4567"},
        {u"123456", u"123456"},
        {u"12-34", u"12-34"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatPhone(c.in), c.out) << toUtf8(c.in);
}

TEST(ExtractPlaceName, BracketedPartOrWholeTrimmedText)
{
    // Brackets count only when a closing one follows the opening one, so "] 강남 [" keeps the whole
    // text. The first pair wins, and an empty pair gives an empty name, not the whole text.
    const struct {
        std::u16string_view in;
        std::u16string_view name;
    } cases[] = {
        {u"서울 강남구 [역삼역]", u"역삼역"},
        {u"[ 역삼역 ] 서울", u"역삼역"},
        {u"서울 ] 강남 [역삼", u"서울 ] 강남 [역삼"},
        {u"  역삼역  ", u"역삼역"},
        {u"a [b] [c]", u"b"},
        {u"[]", u""},
    };
    for (const auto &c : cases) {
        CallPortPlace place{};
        ExtractPlaceName(c.in, place);
        EXPECT_EQ(fieldText(place.name), c.name) << toUtf8(c.in);
    }

    CallPortPlace place{};
    // Text too long for the field is cut to 511 units, not refused.
    ExtractPlaceName(std::u16string(700, u'가'), place);
    EXPECT_EQ(fieldText(place.name).size(), 511u);
}

TEST(AddressMerge, PrefixesTheLastWordOfTheAddress)
{
    // The name stays as it is when it already begins with the last word, or when the address is a
    // single word, even after a leading blank. Trailing blanks don't hide the last word.
    const struct {
        std::u16string_view name;
        std::u16string_view address;
        std::u16string_view merged;
    } cases[] = {
        {u"역삼역", u"서울 강남구 역삼동", u"역삼동 역삼역"},
        {u"역삼동 역삼역", u"서울 강남구 역삼동", u"역삼동 역삼역"},
        {u"역삼역", u"역삼동", u"역삼역"},
        {u"역삼역", u"역삼역", u"역삼역"},
        {u"역삼역", u" 역삼동", u"역삼역"},
        {u"역삼역", u"서울 강남구 역삼동  ", u"역삼동 역삼역"},
    };
    for (const auto &c : cases) {
        CallPortPlace place{};
        setFieldText(place.name, c.name);
        setFieldText(place.address, c.address);
        AddressMerge(place);
        EXPECT_EQ(fieldText(place.name), c.merged) << toUtf8(c.address);
    }
}

TEST(SetScriptTemplate, FillsOnlyTheExpectedPlaceholders)
{
    EXPECT_EQ(formatSetScript(u"f(%f, %f);", 37.5, 127.0), u"f(37.500000, 127.000000);");
    EXPECT_EQ(formatSetScript(u"f(%f, %f); external.%s(pt); 100%%", 37.123456789, -1.5, u"cb"),
              u"f(37.123457, -1.500000); external.cb(pt); 100%");
    EXPECT_EQ(formatSetScript(u"no numbers", 1, 2), u"no numbers");

    const std::u16string_view rejected[] = {
        u"f(%f, %f, %s)",     // a name the port did not supply
        u"f(%f, %f, %n)",     // writes memory under printf
        u"f(%s, %f, %f)",     // string where a number goes
        u"f(%f, %f, %f)",     // a third number
        u"f(%d, %f)",         // other conversions
        u"f(%.2f, %f)",       // flags and precisions are not ours to honour
        u"f(%f, %f) %",       // dangling percent
        u"f(%f, %f) %s %s",   // two names
    };
    // Only the row with two names gets a value for %s, so it must fail on the second one and not
    // for want of a name.
    for (std::u16string_view t : rejected)
        EXPECT_FALSE(formatSetScript(t, 1, 2, t.find(u"%s %s") != std::u16string_view::npos
                                                  ? std::optional<std::u16string_view>(u"x")
                                                  : std::nullopt))
            << toUtf8(t);
    // The limit applies to the filled text: 23 characters around a 500-character name make 523,
    // over the 511 that still pass below.
    EXPECT_FALSE(formatSetScript(u"f(%f, %f, %s)", 1, 2, std::u16string(500, u'x')));
    EXPECT_TRUE(formatSetScript(std::u16string(511, u'x'), 1, 2));
    EXPECT_FALSE(formatSetScript(std::u16string(512, u'x'), 1, 2));
}

TEST(ScriptAnswer, ExactlyTwoNumbers)
{
    for (std::u16string_view ok : {u"(37.5, 127.0)", u"[37.5,127.0]", u"37.5 127.0", u"\t37.5\t127"}) {
        const std::optional<Position> p = parseScriptAnswer(ok);
        ASSERT_TRUE(p) << toUtf8(ok);
        EXPECT_DOUBLE_EQ(p->coord1, 37.5);
        EXPECT_DOUBLE_EQ(p->coord2, 127.0);
    }
    // Labels are refused unless the second argument is true, and a 34-digit number is refused
    // although it is numeric.
    for (std::u16string_view bad : {u"(37.5)", u"1, 2, 3", u"", u"(a, b)", u"(37.5x, 1)",
                                    u"(lat:37.5,lng:127.0)", u"(1234567890123456789012345678901234, 1)"})
        EXPECT_FALSE(parseScriptAnswer(bad)) << toUtf8(bad);

    const std::optional<Position> labelled = parseScriptAnswer(u"(lat:37.5,lng: 127.0)", true);
    EXPECT_FALSE(labelled); // the blank after ":" splits it into three pieces
    const std::optional<Position> viaMarker = parseScriptAnswer(u"(lat:37.5,lng:127.0)", true);
    ASSERT_TRUE(viaMarker);
    EXPECT_DOUBLE_EQ(viaMarker->coord1, 37.5);
    EXPECT_DOUBLE_EQ(viaMarker->coord2, 127.0);
}

TEST(Utf8, RoundTripsKoreanAndSurrogates)
{
    const std::u16string text = u"콜마너 XE 4 Ⅰ \U0001F600";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    // Exact bytes are checked too, since a round trip would still pass if both directions shared
    // the same mistake.
    EXPECT_EQ(toUtf8(u"가"), "\xEA\xB0\x80");
}

} // namespace
} // namespace tavlin::bridge
