#include "ports/logi_texts.h"

#include <gtest/gtest.h>

namespace tavlin::bridge {
namespace {

TEST(LogiTexts, MapQueryTable)
{
    struct Case
    {
        std::u16string url;
        int code;
        std::optional<double> startX, startY, destX, destY, via1X;
    };
    const Case cases[] = {
        {u"http://map/x.asp?a=1&strSPosX=127.1&strSPosY=37.5&strDPosX=127.2&strDPosY=37.6", 0,
         127.1, 37.5, 127.2, 37.6, std::nullopt},
        // Without the destination's Y: 98, what was found stays set.
        {u"http://map/x.asp?strSPosX=127.1&strSPosY=37.5&strDPosX=127.2", 98, 127.1, 37.5, 127.2,
         std::nullopt, std::nullopt},
        // The first pair of a key counts.
        {u"h?strSPosX=1&strSPosX=2&strSPosY=3&strDPosX=4&strDPosY=5", 0, 1, 3, 4, 5, std::nullopt},
        // The key must begin the pair.
        {u"h?xstrSPosX=1&strSPosY=3&strDPosX=4&strDPosY=5", 98, std::nullopt, 3, 4, 5, std::nullopt},
        {u"http://map/x.asp", 97, {}, {}, {}, {}, {}},
        {u"", 97, {}, {}, {}, {}, {}},
        {u"?strSPosX=1&strSPosY=3&strDPosX=4&strDPosY=5", 97, {}, {}, {}, {}, {}},
        // Leading blanks skipped, reading stops at the first character that cannot go on,
        // no number is 0; vias are optional and read when present.
        {u"h?strSPosX=  126.9abc&strSPosY=x&strDPosX=-1.5&strDPosY=2e1&strV1PosX=127.05", 0, 126.9,
         0, -1.5, 20, 127.05},
        // A "?" inside the query belongs to the query.
        {u"h?q=?&strSPosX=1&strSPosY=2&strDPosX=3&strDPosY=4", 0, 1, 2, 3, 4, std::nullopt},
    };
    for (const Case &c : cases) {
        LogiMapValues values;
        EXPECT_EQ(ParseLogiMapQuery(c.url, values), c.code);
        EXPECT_EQ(values[kStartX], c.startX);
        EXPECT_EQ(values[kStartY], c.startY);
        EXPECT_EQ(values[kDestX], c.destX);
        EXPECT_EQ(values[kDestY], c.destY);
        EXPECT_EQ(values[kVia1X], c.via1X);
        EXPECT_FALSE(values[kVia3Y].has_value());
    }
}

TEST(LogiTexts, DidDisplay)
{
    auto did = ParseLogiDidDisplay(u"  지사 > 강남점 (02-123-4567) ");
    ASSERT_TRUE(did);
    EXPECT_EQ(did->label, u"강남점");
    EXPECT_EQ(did->did, u"021234567");

    did = ParseLogiDidDisplay(u"본점(1588-0000)");
    ASSERT_TRUE(did);
    EXPECT_EQ(did->label, u"본점");
    EXPECT_EQ(did->did, u"15880000");

    // The last pair of parentheses holds the number.
    did = ParseLogiDidDisplay(u"a(b) c (0212345678)");
    ASSERT_TRUE(did);
    EXPECT_EQ(did->label, u"a(b) c");
    EXPECT_EQ(did->did, u"0212345678");

    EXPECT_FALSE(ParseLogiDidDisplay(u"본점 0212345678"));
    EXPECT_FALSE(ParseLogiDidDisplay(u"본점 )02(")); // ")" before the last "("
}

TEST(LogiTexts, Amounts)
{
    EXPECT_EQ(LogiAmountValue(u"25000"), 25000);
    EXPECT_EQ(LogiAmountValue(u" -300원"), -300);
    EXPECT_EQ(LogiAmountValue(u"25,000"), 25); // the leading integer only, as Logi's text reads
    EXPECT_EQ(LogiAmountValue(u"abc"), 0);
    EXPECT_EQ(LogiAmountValue(u"99999999999999999999"), 2147483647);
    EXPECT_EQ(LogiPlainAmount(u" 1,250,000 "), u"1250000");
    EXPECT_FALSE(LogiAmountAbove0(u""));
    EXPECT_FALSE(LogiAmountAbove0(u"0"));
    EXPECT_TRUE(LogiAmountAbove0(u"1"));
}

TEST(LogiTexts, PaymentDecisionTable)
{
    struct Case
    {
        int payKind;
        std::u16string deferred, mileage, card;
        LogiPayStep step;
    };
    const Case cases[] = {
        {1, u"5000", u"5000", u"5000", LogiPayStep::Keep},
        {3, u"", u"", u"", LogiPayStep::SelectDeferred},
        {0, u"5000", u"", u"0", LogiPayStep::SelectDeferred},
        {0, u"5000", u"", u"3000", LogiPayStep::SelectDeferred}, // the card check follows the selection
        {0, u"0", u"1000", u"", LogiPayStep::Refuse65},
        {0, u"", u"", u"3000", LogiPayStep::Refuse65},
        {0, u"0", u"0", u"0", LogiPayStep::Refuse77},
        {0, u"", u"", u"", LogiPayStep::Refuse77},
        {2, u"5000", u"", u"", LogiPayStep::Refuse65},
        {4, u"", u"5000", u"", LogiPayStep::Refuse65},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecideLogiPayment(c.payKind, c.deferred, c.mileage, c.card), c.step)
            << c.payKind << " " << c.deferred.size();
}

} // namespace
} // namespace tavlin::bridge
