/*
 * Checks how Address is read from JSON, written back in its two layouts, and how it derives texts
 * from its parts. Positions travel as whole numbers of 1/360000 degree and are held as degrees, so
 * reading divides and writing multiplies and rounds. The search word links several tests: it fills
 * an empty keyword on writing, the "search" value of the export and an empty description.
 */
#include <gtest/gtest.h>

#include "records/call/address.h"
#include "records/read_json.h"

using tavlin::Address;
using tavlin::AddressFormat;
using tavlin::AddressType;
using tavlin::test::readJson;

namespace {

// Only the two parts the search word depends on are set; everything else keeps its default.
Address place(std::string addr1, std::string addrDong = {})
{
    Address a;
    a.addr1 = std::move(addr1);
    a.addrDong = std::move(addrDong);
    return a;
}

} // namespace

TEST(Address, ReadsAllKeysAndWritesThemInOrder)
{
    // Latitude comes as a number and longitude as text; both are accepted, and both are written as
    // numbers.
    const auto a = readJson(
        R"({"addressFormat":2,"addressType":1,"addr1":"서울 강남구 테헤란로 152","addr2":"강남파이낸스센터",
            "latitude":13500000,"longitude":"45720000","addr_si":"서울","addr_gu":"강남구",
            "addr_dong":"역삼동","addr_jibeon":"서울 강남구 역삼동 737","keyword":"","desc":"본사"})",
        Address::fromJson);
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->addressFormat, AddressFormat::road);
    EXPECT_EQ(a->addressType, AddressType::start);
    // 13500000 / 360000 = 37.5, and 45720000 / 360000 = 127.
    EXPECT_DOUBLE_EQ(a->latitude, 37.5);
    EXPECT_DOUBLE_EQ(a->longitude, 127.0);
    EXPECT_EQ(a->toString(), "서울 강남구 테헤란로 152 강남파이낸스센터");
    // An empty keyword is written as the derived search word.
    EXPECT_EQ(tavlin::json::dump(a->toJson()),
              R"({"addressFormat":2,"addressType":1,"addr1":"서울 강남구 테헤란로 152",)"
              R"("addr2":"강남파이낸스센터","latitude":13500000,"longitude":45720000,)"
              R"("addr_si":"서울","addr_gu":"강남구","addr_dong":"역삼동",)"
              R"("addr_jibeon":"서울 강남구 역삼동 737","keyword":"테헤란로 152","desc":"본사"})");
    EXPECT_EQ(
        tavlin::json::dump(a->toJsonForExport()),
        R"({"search":"테헤란로 152","desc":"본사","latitude":13500000,"longitude":45720000})");
}

TEST(Address, MissingTextsAndEnumerationsTakeDefaults)
{
    // Only the two coordinates are required. A text that is null reads like one that is absent, as
    // addr1 and desc show.
    const auto a = readJson(R"({"latitude":0,"longitude":0,"addr1":null})", Address::fromJson);
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->addressFormat, AddressFormat::none);
    EXPECT_EQ(a->addressType, AddressType::general);
    EXPECT_EQ(a->addr1, "");
    EXPECT_EQ(a->desc, "");
}

TEST(Address, BadValuesFailNamingTheKey)
{
    // Coordinates accept text only when it holds a whole number, so "37.5" fails. Enumerations are
    // stricter: a number outside the known values and a number given as text both fail. Other
    // texts may be null or absent but not of another type.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"latitude":"37.5","longitude":0})", "latitude"},
        {R"({"latitude":1,"longitude":null})", "longitude"},
        {R"({"latitude":1})", "longitude"},
        {R"({"latitude":1,"longitude":1,"addressType":4})", "addressType"},
        {R"({"latitude":1,"longitude":1,"addressFormat":"1"})", "addressFormat"},
        {R"({"latitude":1,"longitude":1,"addr2":5})", "addr2"},
        {R"({"latitude":1,"longitude":1,"keyword":["x"]})", "keyword"},
    };
    for (const auto &[json, key] : cases) {
        const auto a = readJson(json, Address::fromJson);
        ASSERT_FALSE(a.ok()) << json;
        // The key is searched with its quotes, so the message has to name it exactly.
        EXPECT_NE(a.error().find(std::string("\"") + key + "\""), std::string::npos) << a.error();
    }
    EXPECT_FALSE(readJson(R"([1,2])", Address::fromJson).ok());
}

TEST(Address, PositionsRoundTripExactly)
{
    // 12000015 / 360000 * 360000 is a hair below the whole number; rounding keeps it.
    for (const long long wire : {13500000LL, 12000015LL, 45720001LL, -12000015LL, 1LL, 0LL}) {
        // Each value is sent once as a number and once as text, so both ways of reading pass
        // through the same conversion. Cutting off instead of rounding could turn 12000015 into
        // 12000014.
        const std::string text = R"({"latitude":)" + std::to_string(wire) + R"(,"longitude":")" +
                                 std::to_string(wire) + R"("})";
        const auto a = readJson(text, Address::fromJson);
        ASSERT_TRUE(a.ok()) << a.error();
        EXPECT_EQ(a->toJson()["latitude"].get<long long>(), wire);
        EXPECT_EQ(a->toJsonForExport()["longitude"].get<long long>(), wire);
    }
}

TEST(Address, SearchWord)
{
    struct Case
    {
        Address place;
        const char *word;
    };
    Address withKeyword = place("서울 강남구 역삼동 123-4", "역삼동");
    withKeyword.keyword = "회사";
    // The order of choice: a stored keyword wins, an empty addr1 gives nothing even with a dong,
    // then the text from the dong to the end, and last the final two words. A single word is
    // returned as it is.
    const Case cases[] = {
        {withKeyword, "회사"},
        {place("", "역삼동"), ""},
        {place("서울 강남구 역삼동 123-4", "역삼동"), "역삼동 123-4"},
        {place("서울 강남구 역삼동 123-4"), "역삼동 123-4"},
        {place("서울 강남구 테헤란로 152"), "테헤란로 152"},
        {place("강남역"), "강남역"},
        // addrDong at the very start: falls through to the last two words.
        {place("역삼동 강남구 123-4", "역삼동"), "강남구 123-4"},
        // Trailing blank after the dong part is trimmed.
        {place("서울 강남구 역삼동 123-4 ", "역삼동"), "역삼동 123-4"},
        // Two blanks make an empty piece.
        {place("서울 강남구  152"), " 152"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.place.getKeyword(), c.word) << c.place.addr1;
}

TEST(Address, DescFallsBackToSearchWord)
{
    Address a = place("서울 강남구 테헤란로 152");
    EXPECT_EQ(a.getDesc(), "테헤란로 152");
    // An address without keyword and description exports the search word twice.
    EXPECT_EQ(tavlin::json::dump(a.toJsonForExport()),
              R"({"search":"테헤란로 152","desc":"테헤란로 152","latitude":0,"longitude":0})");
    a.desc = "설명";
    EXPECT_EQ(a.getDesc(), "설명");
}

TEST(Address, SetSiGuDongNeedsAFollowingWord)
{
    Address a = place("x");
    a.addrSi = "old-si";
    a.addrGu = "old-gu";
    a.addrDong = "old-dong";
    // A part is taken only if another word follows it. One word therefore sets nothing, "서울 강남구"
    // sets the si alone, three words set si and gu, and four also set the dong. Parts that are not
    // reached keep their old values instead of being cleared.
    a.setSiGuDong("서울");
    EXPECT_EQ(a.addrSi, "old-si");
    a.setSiGuDong("서울 강남구");
    EXPECT_EQ(a.addrSi, "서울");
    EXPECT_EQ(a.addrGu, "old-gu");
    a.setSiGuDong("경기 성남시 분당구");
    EXPECT_EQ(a.addrSi, "경기");
    EXPECT_EQ(a.addrGu, "성남시");
    EXPECT_EQ(a.addrDong, "old-dong");
    a.setSiGuDong("서울 강남구 역삼동 123-4");
    EXPECT_EQ(a.addrDong, "역삼동");
    // Splitting fills the three parts only and leaves the address text alone.
    EXPECT_EQ(a.addr1, "x");
}

TEST(Address, EnumerationNames)
{
    EXPECT_EQ(tavlin::toString(AddressFormat::jibeon), "AddressFormat.jibeon");
    EXPECT_EQ(tavlin::toString(AddressType::destination), "AddressType.destination");
}
