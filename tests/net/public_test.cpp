/*
 * Pins the exact text that the shared formatting and printing helpers give, including inputs they
 * pass through unchanged. The formatting tests run tables of input and expected output; the
 * printing test reads back the captured console lines.
 */
#include "core/screen_base/model_scene_arguments.h"
#include "common/public.h"
#include "qt_test_helpers.h"

#include <gtest/gtest.h>

using tavlin::testing::ConsoleCapture;

using tavlin::formatNumber;
using tavlin::formatPhoneNo;

TEST(FormatPhoneNo, SplitsByLength)
{
    // Only the character count picks the split: 8 gives 4-4, 10 gives 3-3-4, 11 gives 3-4-4, and
    // the other lengths listed come back as they were.
    const struct { const char *in; const char *out; } cases[] = {
        {"", ""},
        {"15881234", "1588-1234"},
        {"0212345678", "021-234-5678"}, // a Seoul number is split after three digits too
        {"01012345678", "010-1234-5678"},
        {"abcdefghijk", "abc-defg-hijk"}, // no digit check
        {"123456789", "123456789"},
        {"010-123-4567", "010-123-4567"}, // 12 characters: unchanged
        {"1234567", "1234567"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPhoneNo(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FormatNumber, GroupsAndRounds)
{
    // The digits are the decimals kept, padded with zeros when the value has fewer. The last row
    // lies beyond a 32-bit integer, so grouping must not go through an int.
    const struct { int digits; double value; const char *out; } cases[] = {
        {0, 1234567.0, "1,234,567"},
        {1, 12.345, "12.3"},
        {0, -5000.0, "-5,000"},
        {0, 0.0, "0"},
        {0, 999.0, "999"},
        {0, 1000.0, "1,000"},
        {1, 1234.0, "1,234.0"},
        {2, 0.5, "0.50"},
        {0, -0.2, "0"}, // rounds to zero: no minus sign
        {1, 2147483647.0 * 10, "21,474,836,470.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatNumber(c.digits, c.value), QString::fromUtf8(c.out)) << c.value;
}

TEST(PrintLongtext, PrintsPiecesOfAThousand)
{
    ConsoleCapture console;
    tavlin::printLongtext(QString(1000, u'a') + QString(1000, u'b') + QString(500, u'c'));
    ASSERT_EQ(console.lines().size(), 3);
    EXPECT_EQ(console.lines()[0], QString(1000, u'a'));
    EXPECT_EQ(console.lines()[1], QString(1000, u'b'));
    EXPECT_EQ(console.lines()[2], QString(500, u'c'));

    console.clear();
    // A text of exactly one piece must not be followed by an empty line.
    tavlin::printLongtext(QString(1000, u'x'));
    EXPECT_EQ(console.lines(), QStringList{QString(1000, u'x')});

    console.clear();
    // An empty text still prints one line, an empty one.
    tavlin::printLongtext(QString());
    EXPECT_EQ(console.lines(), QStringList{QString()});
}

TEST(SceneIdText, NamesTheValue)
{
    EXPECT_EQ(tavlin::sceneIdText(tavlin::SceneId::none), QStringLiteral("SceneId.none"));
    EXPECT_EQ(tavlin::sceneIdText(tavlin::SceneId::manAppService), QStringLiteral("SceneId.manAppService"));
}
