/*
 * Pins down the text form of an encrypted field: UTF-8, AES-256-CBC with block padding, then
 * base64. Known answers tie encode() and decode() to what openssl produces, and the remaining
 * tests cover empty text, encoded length, round trips, refused input and keys of the wrong size.
 * Failures come back as values, so a result is checked with ok() before it is dereferenced. The
 * tests share the key but no cipher object.
 */
#include "common/field_cipher.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Known answers made once with:
//   printf '%s' TEXT | openssl enc -aes-256-cbc -K <hex of the key> -iv 000...0 -base64 -A
const QByteArray kTestKey = QByteArrayLiteral("tavlin-test-key-0123456789abcdef");

// Dereferences the result of create() without a check, which holds as long as kTestKey is exactly
// 32 bytes. Each call builds a new cipher.
FieldCipher cipher()
{
    return *FieldCipher::create(kTestKey);
}

TEST(FieldCipher, MatchesOpensslKnownAnswers)
{
    const struct { const char *plain; const char *encoded; } cases[] = {
        {"a", "tiymP+cf1RAh+RLn+KGibg=="},
        {"010-1234-5678", "UIdaMbqGsyUdOJ2wAo/oeg=="},
        {"0123456789abcdef", "JAXfKwMH6KTJkazGZts6Wm1b9Tr95w6LUjpUaBKpenQ="},
        {"서울역 앞", "NszTCZG/nJCYE9pPyzjX+g=="},
        {"대리운전메모", "eQmTE786k8urI4tnlCfalLcMe/LEkW2AsmGsostRCuY="},
        {"password!", "KwAcdgrudaq5jAxHdx+ulg=="},
        {"😀 ok", "Dh2GWLXOFc+ZrORMoQhNWw=="},
    };
    for (const auto &c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        EXPECT_EQ(cipher().encode(plain), QString::fromLatin1(c.encoded)) << c.plain;
        const auto back = cipher().decode(QString::fromLatin1(c.encoded));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, plain);
    }
}

TEST(FieldCipher, EmptyStaysEmptyBothWays)
{
    // Empty text is a special case: padding alone would otherwise fill one block and give 24
    // characters.
    EXPECT_EQ(cipher().encode(QString()), QString());
    const auto back = cipher().decode(QString());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, QString());
}

TEST(FieldCipher, LengthFollowsWholeBlocksOfPadding)
{
    // One to fifteen bytes pad to a single 16-byte block. Base64 writes 16 bytes as 24 characters,
    // and as 16 is 5 * 3 + 1, the text ends in two equal signs.
    for (int n = 1; n <= 15; ++n) {
        const QString encoded = cipher().encode(QString(n, QLatin1Char('x')));
        EXPECT_EQ(encoded.size(), 24) << n;
        EXPECT_TRUE(encoded.endsWith(QLatin1String("=="))) << n;
    }
    // Padding is added even to a full block, so 16 bytes become 32. That is 44 characters, and as
    // 32 is 10 * 3 + 2, only one equal sign ends them.
    const QString sixteen = cipher().encode(QString(16, QLatin1Char('x')));
    EXPECT_EQ(sixteen.size(), 44);
    EXPECT_TRUE(sixteen.endsWith(QLatin1Char('=')) && !sixteen.endsWith(QLatin1String("==")));
}

TEST(FieldCipher, RoundTripsAndIsDeterministic)
{
    for (const char *text : {"홍길동", "01012345678", "메모 😀🚗 끝", "x", "a longer memo that spans several blocks of sixteen"}) {
        const QString plain = QString::fromUtf8(text);
        const QString once = cipher().encode(plain);
        // The second text comes from another cipher object, so nothing random or kept per object
        // may enter the result.
        EXPECT_EQ(once, cipher().encode(plain));
        const auto back = cipher().decode(once);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, plain);
    }
}

TEST(FieldCipher, BadInputIsAnErrorValue)
{
    // The entries fail at different stages: the base64 text, the whole-block length, or the
    // padding found after decryption.
    const char *bad[] = {
        "not base64!",              // characters outside the alphabet
        "tiymP+cf1RAh+RLn+KGibg",   // padding missing
        "tiymP+cf1RAh+RLn+KGibg=",  // wrong padding
        "YWJj",                     // 3 bytes: not whole blocks
        "tiymP+cf1RAh+RLn+KGibgAA", // 17 bytes
        "ARyQaHOQQLSoLALRa/x5dQ==", // one block whose padding byte is 'X'
        "====",
    };
    for (const char *text : bad)
        EXPECT_FALSE(cipher().decode(QString::fromLatin1(text)).ok()) << text;
    // Kept out of the table because fromLatin1 would turn these characters into others.
    EXPECT_FALSE(cipher().decode(QStringLiteral("한글")).ok());
}

TEST(FieldCipher, MalformedUtf8BecomesReplacementCharacters)
{
    // "A", 0xff, 0xfe, "B" encrypted with openssl.
    const auto back = cipher().decode(QStringLiteral("ylzJk7bqEJxlcr/wYZc7DQ=="));
    ASSERT_TRUE(back.ok()) << back.error();
    // Only the bytes that are not UTF-8 are replaced; their neighbours survive and the call still
    // succeeds. The number of replacement characters is left open.
    EXPECT_TRUE(back->startsWith(QLatin1Char('A')));
    EXPECT_TRUE(back->endsWith(QLatin1Char('B')));
    EXPECT_TRUE(back->contains(QChar(0xfffd)));
}

TEST(FieldCipher, RefusesAKeyThatIsNot32Bytes)
{
    EXPECT_FALSE(FieldCipher::create(QByteArrayLiteral("short")).ok());
    // One byte too many, 33, is refused rather than cut to fit.
    EXPECT_FALSE(FieldCipher::create(kTestKey + "x").ok());
    EXPECT_FALSE(FieldCipher::create(QByteArray()).ok());
}

} // namespace
} // namespace tavlin
