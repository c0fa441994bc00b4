/*
 * Checks the distance between two positions, the text form of a coordinate and the lookup URL
 * built from such texts. These are plain calculations without a server.
 */
#include "app/geocoding.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace tavlin {
namespace {

TEST(GetDistance, HaversineOnTheEarthSphere)
{
    constexpr double kOneDegree = 6378137.0 * 3.141592653589793 / 180.0; // about 111319 m
    // The case along latitude 37.5 expects the arc of the parallel, about 88316 m. The great
    // circle is some 0.4 m shorter, hence the wide tolerance of 5. The last case is half the
    // circumference, where the haversine term reaches its upper limit of 1.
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

TEST(GetDistance, TakesLatitudeFirst)
{
    // Swapping latitude and longitude changes the answer away from the equator.
    EXPECT_GT(std::abs(getDistance(37.0, 127.0, 37.0, 128.0) - getDistance(127.0, 37.0, 128.0, 37.0)), 1000.0);
    // Swapping the two points, by contrast, must not change the distance.
    EXPECT_DOUBLE_EQ(getDistance(37.0, 127.0, 37.1, 127.2), getDistance(37.1, 127.2, 37.0, 127.0));
}

TEST(CoordinateText, ShortestWithAPoint)
{
    // The fewest digits that read back as the same double, with ".0" added to whole numbers. 0.1 +
    // 0.2 is not the double nearest to 0.3, so it needs all 17 digits.
    const struct { double value; const char *text; } cases[] = {
        {127.0, "127.0"}, {37.4979, "37.4979"}, {37.5, "37.5"}, {0.0, "0.0"}, {-33.25, "-33.25"},
        {126.97796919, "126.97796919"}, {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(coordinateText(c.value), QString::fromLatin1(c.text));
}

TEST(Coord2AddressUrl, LongitudeIsXAndLatitudeIsY)
{
    const QUrl url = coord2AddressUrl(QStringLiteral("127.0.0.1:4443"), 37.4979, 127.0);
    EXPECT_EQ(url.toString(), QStringLiteral("https://127.0.0.1:4443/v2/local/geo/coord2address.json?x=127.0&y=37.4979"));
}

} // namespace
} // namespace tavlin
