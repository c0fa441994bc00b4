/*
 * Pins down the byte layout of the request record and the small functions that read and change it.
 * The layout test fills a record by field name, copies it to raw bytes and looks for each value at
 * a fixed offset, so a moved, resized or reordered field shows up even where the code still
 * compiles. The other tests cover bounded texts, amounts, the timing columns and the command line,
 * each by direct calls without a block or a desktop.
 */
#include "bridge_test_support.h"
#include "startup/call_port_job.h"
#include "startup/call_port_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tavlin::bridge {
namespace {

// Puts the low byte first, so the bytes 47 00 (hex) give 0x0047, the letter G.
std::uint16_t u16At(const std::vector<std::uint8_t> &raw, std::size_t offset)
{
    return static_cast<std::uint16_t>(raw[offset] | (raw[offset + 1] << 8));
}

std::uint32_t u32At(const std::vector<std::uint8_t> &raw, std::size_t offset)
{
    // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more would not
    // fit into a signed int there.
    return raw[offset] | (raw[offset + 1] << 8) | (raw[offset + 2] << 16) | (static_cast<std::uint32_t>(raw[offset + 3]) << 24);
}

TEST(CallPortRequestLayout, KnownValuesLandAtTheirOffsets)
{
    auto r = test::blankRequest();
    // The bytes within each number differ, so a wrong byte order shows as well as a wrong place:
    // 0x01020304 has to lie in memory as 04 03 02 01.
    r->mode = 0x01020304;
    r->hasDid = 0x05060708;
    r->regType = 0x090A0B0C;
    r->speed = 0x0D0E0F10;
    setFieldText(r->getScript, u"G");
    setFieldText(r->setScript, u"S");
    r->jobState = 0x11121314;
    r->resultCode = 0x15161718;
    setFieldText(r->resultMessage, u"M");
    // Set directly because setFieldText keeps the last element for the terminator. It marks the
    // end of the message, 17800 + 999 * 2 = 19798, the last two bytes of the record.
    r->resultMessage[999] = u'Z';
    CallPortOrder &o = r->order;
    o.programType = 0x21222324;
    o.oleAccess = 0x25262728;
    o.consignment = 0x292A2B2C;
    o.payKind = 0x2D2E2F30;
    setFieldText(o.fee, u"a");
    setFieldText(o.feeCash, u"b");
    setFieldText(o.feeDeferred, u"c");
    setFieldText(o.feeCard, u"d");
    setFieldText(o.feeMileage, u"e");
    for (int i = 0; i < 32; ++i)
        o.reserved[i] = static_cast<std::uint8_t>(0xA0 + i);
    setFieldText(o.didLabel, u"f");
    setFieldText(o.did, u"g");
    setFieldText(o.customerPhone, u"h");
    setFieldText(o.secondPhone, u"i");
    setFieldText(o.memo1, u"j");
    setFieldText(o.memo2, u"k");
    // Both numbers are exact in binary and differ in sign, so their bytes can be compared and a
    // swap would show.
    o.start.coord1 = 1.5;
    o.start.coord2 = -2.25;
    setFieldText(o.start.name, u"l");
    setFieldText(o.start.address, u"m");
    setFieldText(o.destination.name, u"n");
    setFieldText(o.via1.name, u"o");
    setFieldText(o.via2.name, u"p");
    setFieldText(o.via3.name, u"q");
    setFieldText(o.via3.address, u"r");

    std::vector<std::uint8_t> raw(sizeof(CallPortRequest));
    std::memcpy(raw.data(), r.get(), raw.size());
    // An assertion, because the fixed offsets below would read outside the vector if the record
    // were smaller.
    ASSERT_EQ(raw.size(), 19800u);

    const struct {
        std::size_t offset;
        std::uint32_t value;
    } words[] = {
        {0x0000, 0x01020304}, {0x0004, 0x05060708}, {0x0008, 0x090A0B0C}, {0x000C, 0x0D0E0F10},
        {0x0BC8, 0x11121314}, {0x0BCC, 0x15161718}, {0x0BD0, 0x21222324}, {0x0BD4, 0x25262728},
        {0x0BD8, 0x292A2B2C}, {0x0BDC, 0x2D2E2F30},
    };
    for (const auto &w : words)
        EXPECT_EQ(u32At(raw, w.offset), w.value) << std::hex << w.offset;

    // Offsets written as a sum count from 0x0BD0, where the order starts. Its five places follow
    // each other every 0x810 bytes: 16 for the two coordinates, then 0x400 each for name and
    // address.
    const struct {
        std::size_t offset;
        char16_t ch;
    } texts[] = {
        {0x0010, u'G'}, {0x0268, u'S'}, {0x4588, u'M'}, {0x4588 + 999 * 2, u'Z'},
        {0x0BD0 + 0x0010, u'a'}, {0x0BD0 + 0x0028, u'b'}, {0x0BD0 + 0x0040, u'c'}, {0x0BD0 + 0x0058, u'd'},
        {0x0BD0 + 0x0070, u'e'}, {0x0BD0 + 0x00A8, u'f'}, {0x0BD0 + 0x00D8, u'g'}, {0x0BD0 + 0x0108, u'h'},
        {0x0BD0 + 0x0138, u'i'}, {0x0BD0 + 0x0168, u'j'}, {0x0BD0 + 0x0968, u'k'},
        {0x0BD0 + 0x1168 + 0x010, u'l'}, {0x0BD0 + 0x1168 + 0x410, u'm'}, {0x0BD0 + 0x1978 + 0x010, u'n'},
        {0x0BD0 + 0x2188 + 0x010, u'o'}, {0x0BD0 + 0x2998 + 0x010, u'p'}, {0x0BD0 + 0x31A8 + 0x010, u'q'},
        {0x0BD0 + 0x31A8 + 0x410, u'r'},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(u16At(raw, t.offset), t.ch) << std::hex << t.offset;
        // The Z fills the last element of the record, so nothing follows it and reading on would
        // leave the vector.
        if (t.offset != 0x4588 + 999 * 2) {
            EXPECT_EQ(u16At(raw, t.offset + 2), 0) << "terminator after " << std::hex << t.offset;
        }
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(raw[0x0BD0 + 0x88 + i], 0xA0 + i);

    // IEEE doubles, little-endian: 1.5 = 0x3FF8000000000000, -2.25 = 0xC002000000000000.
    EXPECT_EQ(u32At(raw, 0x0BD0 + 0x1168 + 4), 0x3FF80000u);
    // The low half of 1.5 is zero. The second coordinate starts 8 bytes in, so its high half is at
    // 12.
    EXPECT_EQ(u32At(raw, 0x0BD0 + 0x1168), 0u);
    EXPECT_EQ(u32At(raw, 0x0BD0 + 0x1168 + 12), 0xC0020000u);
}

TEST(CallPortRequestText, ReadsAreBoundedAndWritesCutAndTerminate)
{
    char16_t field[4] = {u'1', u'2', u'3', u'4'}; // no terminator, as a bad block may hold
    EXPECT_EQ(fieldText(field), u"1234");

    // Four elements take three characters and the terminator; the rest is dropped.
    setFieldText(field, u"abcdef");
    EXPECT_EQ(fieldText(field), u"abc");
    EXPECT_EQ(field[3], u'\0');

    auto r = test::blankRequest();
    // Both fields are filled to the last element. terminateTexts gives up that one, leaving 1023
    // of 1024 and 299 of 300.
    std::fill(std::begin(r->order.memo1), std::end(r->order.memo1), u'x');
    std::fill(std::begin(r->getScript), std::end(r->getScript), u'y');
    terminateTexts(*r);
    EXPECT_EQ(fieldText(r->order.memo1).size(), 1023u);
    EXPECT_EQ(fieldText(r->getScript).size(), 299u);
}

TEST(CallPortRequestText, AmountsMustBeDigits)
{
    EXPECT_EQ(amountValue(u"15000"), 15000);
    EXPECT_EQ(amountValue(u"0"), 0);
    // Signs, separators, blanks and exponents are refused, and so are digits outside ASCII. An
    // empty text has no value either.
    for (std::u16string_view bad : {u"", u"-1", u"1,000", u" 1", u"1e3", u"١٢"})
        EXPECT_FALSE(amountValue(bad).has_value()) << bad.size();

    auto r = test::blankRequest();
    setFieldText(r->order.fee, u"15000");
    // The other four amounts are empty here, so checkAmounts lets an empty field pass although
    // amountValue gives nothing for it.
    EXPECT_NO_THROW(checkAmounts(r->order));
    // One bad field is enough to refuse an order whose fee is valid.
    setFieldText(r->order.feeCard, u"3,000");
    EXPECT_THROW(checkAmounts(r->order), std::invalid_argument);
}

TEST(SpeedTimings, SpeedChoosesTheColumn)
{
    const SpeedTimings slow = speedTimings(1);
    const SpeedTimings fast = speedTimings(3);
    EXPECT_EQ(slow.t, (std::array<std::int32_t, 13>{5000, 5000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2500, 60, 300}));
    EXPECT_EQ(fast.t, (std::array<std::int32_t, 13>{3000, 3000, 500, 200, 1000, 1000, 1000, 1000, 1000, 1000, 1500, 20, 100}));
    const std::array<std::int32_t, 13> normal{4000, 4000, 500, 200, 1000, 1000, 1000, 1000, 1000, 1000, 2000, 40, 200};
    // Speed 2 and values without a column of their own share the normal timings.
    for (std::int32_t speed : {0, 2, 7, -1})
        EXPECT_EQ(speedTimings(speed).t, normal) << speed;
}

TEST(CommandLine, OnlyTheTrimmedFerrolxNameIsAccepted)
{
    // White space is trimmed at both ends only, so blanks inside a name stay. The prefix is
    // compared with its case and must come first, so a line that begins with the program's path is
    // refused; the bare prefix is enough.
    const struct {
        std::u16string_view line;
        std::optional<std::u16string_view> name;
    } cases[] = {
        {u"ferrolxCallPort1", u"ferrolxCallPort1"},
        {u"  ferrolxCallPort1 \t\r\n", u"ferrolxCallPort1"},
        {u"ferrolx name with blanks", u"ferrolx name with blanks"},
        {u"ferrolx", u"ferrolx"},
        {u"\"C:\\Tavlin\\corvoferrolapp.exe\" ferrolxCallPort1", std::nullopt},
        {u"corvoferrolapp.exe ferrolxCallPort1", std::nullopt},
        {u"FERROLXCallPort1", std::nullopt},
        {u"Ferrolx1", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"ferrol", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<std::u16string> got = acceptCommandLine(c.line);
        // An assertion, so that the expected name is known to exist before it is dereferenced.
        ASSERT_EQ(got.has_value(), c.name.has_value()) << std::string(c.line.begin(), c.line.end());
        if (got) {
            EXPECT_EQ(*got, *c.name);
        }
    }
}

} // namespace
} // namespace tavlin::bridge
