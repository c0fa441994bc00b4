/*
 * Pins down the exact JSON text for markers, their labels and coordinates, including key order and
 * number format, where whole numbers keep a ".0".
 */
#include <gtest/gtest.h>

#include "map/map_marker.h"

namespace tavlin {
namespace {

TEST(MapMarkerTest, MarkerWithoutLabelSendsNoLabelAndNoIcon)
{
    const Marker marker(LatLng{37.5, 127.0276}, QStringLiteral("강남역"));
    // A missing label leaves its key out altogether instead of sending null.
    EXPECT_EQ(json::dump(marker.toJson()),
              R"({"position":{"lat":37.5,"lng":127.0276},"opacity":1.0,"title":"강남역","animation":"BOUNCE",)"
              R"("visible":true,"zIndex":0,"clickable":true})");
}

TEST(MapMarkerTest, LabelMapHasColourSizeAndFixedWeight)
{
    MarkerLabel label{QStringLiteral("여기"), Qt::white, 13, 500};
    EXPECT_EQ(json::dump(label.toJson()),
              R"j({"text":"여기","color":"rgba(255,255,255,1.0)","fontSize":"13.0px","fontWeight":"400"})j");
    label.color = QColor(10, 20, 30, 0);
    label.fontSize = 12.5;
    EXPECT_EQ(json::dump(label.toJson()),
              R"j({"text":"여기","color":"rgba(10,20,30,0.0)","fontSize":"12.5px","fontWeight":"400"})j");
}

TEST(MapMarkerTest, LatLngTextAndEquality)
{
    EXPECT_EQ(LatLng({37.0, 127.5}).toString(), QStringLiteral(R"({"lat":37.0,"lng":127.5})"));
    EXPECT_EQ((LatLng{1, 2}), (LatLng{1, 2}));
    EXPECT_NE((LatLng{1, 2}), (LatLng{2, 1}));
    // The hash is a plain sum, so {1, 2} and {2, 1} collide although they are unequal; a hashed
    // container still tells them apart by equality.
    EXPECT_EQ(std::hash<LatLng>{}(LatLng{1, 2}), std::hash<double>{}(1) + std::hash<double>{}(2));
}

} // namespace
} // namespace tavlin
