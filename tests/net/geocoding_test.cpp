#include "core/net/geocoding.h"

#include "standin_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlin {
namespace {

TEST(GetDistance, HaversineOnTheEarthSphere)
{
    constexpr double kOneDegree = 6378137.0 * 3.141592653589793 / 180.0; // about 111319 m
    // One degree of arc is radius * pi / 180. Along the 37.5 parallel that shrinks by cos(37.5),
    // and the great circle is shorter still by about 0.4 m, hence the wide tolerance. The short
    // case is 0.0002 degrees * 111319 m, about 22.26 m. The last pair are opposite points, half
    // the circumference apart.
    const struct { double lat1, lng1, lat2, lng2, metres, tolerance; } cases[] = {
        {37.0, 127.0, 37.0, 127.0, 0.0, 1e-9},
        {37.0, 127.0, 38.0, 127.0, kOneDegree, 1e-6},
        {0.0, 0.0, 0.0, 1.0, kOneDegree, 1e-6},               // along the equator
        {37.5, 127.0, 37.5, 128.0, kOneDegree * std::cos(37.5 * 3.141592653589793 / 180.0), 5.0},
        {37.5665, 126.9780, 37.5667, 126.9780, 22.26, 0.01},   // about 20 m: the hand-over check's scale
        {0.0, 0.0, 0.0, 180.0, 6378137.0 * 3.141592653589793, 1e-6},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(getDistance(c.lat1, c.lng1, c.lat2, c.lng2), c.metres, c.tolerance)
            << c.lat1 << "," << c.lng1 << " -> " << c.lat2 << "," << c.lng2;
}

// One degree of longitude at latitude 37 is about 88.9 km; with the arguments swapped the formula
// gives about 67.0 km, far beyond the 1000 m asked for.
TEST(GetDistance, TakesLatitudeFirst)
{
    // Swapping latitude and longitude changes the answer away from the equator.
    EXPECT_GT(std::abs(getDistance(37.0, 127.0, 37.0, 128.0) - getDistance(127.0, 37.0, 128.0, 37.0)), 1000.0);
    // The direction of travel must not matter, down to the rounding that EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(getDistance(37.0, 127.0, 37.1, 127.2), getDistance(37.1, 127.2, 37.0, 127.0));
}

TEST(CoordinateText, ShortestWithAPoint)
{
    // The text has just enough digits to read back as the same double, so 0.1 + 0.2 needs
    // seventeen of them, and a whole number keeps its ".0".
    const struct { double value; const char *text; } cases[] = {
        {127.0, "127.0"}, {37.4979, "37.4979"}, {37.5, "37.5"}, {0.0, "0.0"}, {-33.25, "-33.25"},
        {126.97796919, "126.97796919"}, {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(coordinateText(c.value), QString::fromLatin1(c.text));
}

TEST(Coord2AddressUrl, LongitudeIsXAndLatitudeIsY)
{
    // The function takes latitude first, but the query puts longitude first, as x.
    const QUrl url = coord2AddressUrl(QStringLiteral("127.0.0.1:4443"), 37.4979, 127.0);
    EXPECT_EQ(url.toString(), QStringLiteral("https://127.0.0.1:4443/v2/local/geo/coord2address.json?x=127.0&y=37.4979"));
}

// The address service's reply shapes, answered by the stand-in.
class ReverseGeocodingTest : public StandinFixture
{
protected:
    // Makes the asynchronous lookup blocking by running the event loop until the callback has
    // filled the optional. If no answer comes, the check fails and an empty Address is returned,
    // so the caller never reads an unset optional.
    Address lookUp(double lat, double lng, AddressType type = AddressType::start)
    {
        std::optional<Address> got;
        requestAddressByPosition(m_transport, QString::fromStdString(m_server.host()), "KakaoAK test-rest-key", type,
                                 lat, lng, [&](Address a) { got = std::move(a); });
        EXPECT_TRUE(testing::waitFor([&] { return got.has_value(); }));
        return got.value_or(Address{});
    }

    void answer(int status, std::string body)
    {
        // Status and body are captured by value, because the handler runs later, when the request
        // arrives.
        m_server.onPath("/v2/local/geo/coord2address.json", [status, body](const standin::Request &) {
            return standin::Reply::make(status, body);
        });
    }

    ServerTransport m_transport{trustingOptions()};
};

// Only the road address carries a building name, which is where addr2 and the keyword come from in
// the cases below.
const char *kParcel = R"({"address_name":"서울 중구 봉래동2가 122","region_1depth_name":"서울","region_2depth_name":"중구","region_3depth_name":"봉래동2가"})";
const char *kRoad = R"({"address_name":"서울특별시 중구 한강대로 405","region_1depth_name":"서울","region_2depth_name":"중구","region_3depth_name":"봉래동2가","building_name":"서울역"})";

// Both addresses are spliced in as raw JSON, so the bare text null stands for an absent one.
std::string reply(int total, const std::string &road, const std::string &parcel)
{
    return R"({"meta":{"total_count":)" + std::to_string(total) + R"(},"documents":[{"road_address":)" + road
         + R"(,"address":)" + parcel + "}]}";
}

TEST_F(ReverseGeocodingTest, SendsTheQueryAndKey)
{
    answer(200, reply(1, kRoad, kParcel));
    lookUp(37.5559, 126.9723);
    const auto sent = m_server.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    // The whole target is compared, so the order of the parameters and the format of the numbers
    // count too.
    EXPECT_EQ(sent.target, "/v2/local/geo/coord2address.json?x=126.9723&y=37.5559");
    EXPECT_EQ(sent.header("Authorization"), "KakaoAK test-rest-key");
}

TEST_F(ReverseGeocodingTest, ReadsEachReplyShape)
{
    // With both addresses present, the parcel one supplies addr1, addrJibeon and desc, and the
    // road one only the building name. A road address alone supplies addr1 and desc and leaves
    // addrJibeon empty. The rest all end in the same fallback, including a parcel address without
    // its region fields, which is dropped whole rather than half filled in.
    const struct {
        const char *name;
        int status;
        std::string body;
        AddressFormat format;
        std::string addr1, addr2, si, jibeon, keyword, desc;
    } cases[] = {
        {"parcel and road", 200, reply(1, kRoad, kParcel), AddressFormat::jibeon,
         "서울 중구 봉래동2가 122", "서울역", "서울", "서울 중구 봉래동2가 122", "서울역", "서울 중구 봉래동2가 122"},
        {"parcel only", 200, reply(1, "null", kParcel), AddressFormat::jibeon,
         "서울 중구 봉래동2가 122", "", "서울", "서울 중구 봉래동2가 122", "", "서울 중구 봉래동2가 122"},
        {"road only", 200, reply(1, kRoad, "null"), AddressFormat::road,
         "서울특별시 중구 한강대로 405", "서울역", "서울", "", "서울역", "서울특별시 중구 한강대로 405"},
        {"neither", 200, reply(1, "null", "null"), AddressFormat::none, "위도/경도", "(37.5/126.9)", "", "", "", ""},
        {"in the sea", 200, R"({"meta":{"total_count":0},"documents":[]})", AddressFormat::none,
         "위도/경도", "(37.5/126.9)", "", "", "", ""},
        {"status 401", 401, R"({"errorType":"AccessDeniedError"})", AddressFormat::none,
         "위도/경도", "(37.5/126.9)", "", "", "", ""},
        {"not JSON", 200, "<html>", AddressFormat::none, "위도/경도", "(37.5/126.9)", "", "", "", ""},
        {"field missing", 200, reply(1, "null", R"({"address_name":"x"})"), AddressFormat::none,
         "위도/경도", "(37.5/126.9)", "", "", "", ""},
    };
    for (const auto &c : cases) {
        answer(c.status, c.body);
        // AddressType::via differs from lookUp's default, so the check below shows that the
        // caller's type is carried through, fallback included.
        const Address a = lookUp(37.5, 126.9, AddressType::via);
        EXPECT_EQ(a.addressFormat, c.format) << c.name;
        EXPECT_EQ(a.addressType, AddressType::via) << c.name;
        EXPECT_EQ(a.addr1, c.addr1) << c.name;
        EXPECT_EQ(a.addr2, c.addr2) << c.name;
        EXPECT_EQ(a.addrSi, c.si) << c.name;
        EXPECT_EQ(a.addrJibeon, c.jibeon) << c.name;
        EXPECT_EQ(a.keyword, c.keyword) << c.name;
        EXPECT_EQ(a.desc, c.desc) << c.name;
        // The replies hold no position, so these values can only be the ones that were asked for.
        EXPECT_DOUBLE_EQ(a.latitude, 37.5) << c.name;
        EXPECT_DOUBLE_EQ(a.longitude, 126.9) << c.name;
    }
}

TEST_F(ReverseGeocodingTest, NoConnectionGivesTheFallback)
{
    std::optional<Address> got;
    // A refused connection must still reach the callback; callers wait for it and have no other
    // signal of failure.
    requestAddressByPosition(m_transport, QStringLiteral("127.0.0.1:%1").arg(refusedPort()), "KakaoAK k",
                             AddressType::general, 37.0, 127.0, [&](Address a) { got = std::move(a); });
    ASSERT_TRUE(testing::waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->addressFormat, AddressFormat::none);
    EXPECT_EQ(got->addr1, "위도/경도");
    EXPECT_EQ(got->addr2, "(37.0/127.0)");
}

} // namespace
} // namespace tavlin
