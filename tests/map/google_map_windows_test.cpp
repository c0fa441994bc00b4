/*
 * Drives the map controller without a web page by playing the page's part over its bridge.
 * Commands leave as JSON text through the toPage signal and are collected in a list, while page
 * events are posted back as JSON and come out as callbacks. Nothing is sent until the bridge is
 * told the page is ready, so tests that look at outgoing text call ready() first. Reading the zoom
 * takes a round trip: a getZoom command goes out, and a later sendZoom event carries the answer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>

#include "map/google_map_windows.h"

namespace tavlin {
namespace {

// Stands in for the page: records what the app sends and posts what the page would.
class MapControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Connected before the test body runs, so the list also holds whatever ready() releases
        // from the queue.
        QObject::connect(controller.bridge(), &MapPageBridge::toPage, &controller,
                         [this](const QString &text) { sent << text; });
    }
    void pagePosts(const QString &text) { controller.bridge()->post(text); }

    WindowsMapController controller;
    QStringList sent;
};

TEST_F(MapControllerTest, CommandsWaitForThePageAndGoOutInOrder)
{
    controller.initMap();
    controller.setZoom(17);
    // Both commands are held back at this point. A command given after ready(), such as the
    // getZoom below, goes out at once.
    EXPECT_TRUE(sent.isEmpty());
    controller.bridge()->ready();
    EXPECT_EQ(sent, QStringList({R"({"eventType":"initMap","data":{}})",
                                 R"({"eventType":"setZoom","data":{"zoom":17}})"}));
    controller.getZoom([](int) {});
    EXPECT_EQ(sent.last(), QStringLiteral(R"({"eventType":"getZoom","data":{}})"));
}

TEST_F(MapControllerTest, EventsReachTheirCallbacksAndMalformedOnesAreDropped)
{
    QStringList seen;
    controller.setOnMapInitialed([&] { seen << "initialed"; });
    controller.setOnCenterChanged([&](const LatLng &p) { seen << "center " + p.toString(); });
    controller.setOnMouseDown([&](const LatLng &p) { seen << "down " + p.toString(); });
    controller.setOnMouseUp([&](const LatLng &p) { seen << "up " + p.toString(); });

    // Of these messages five reach a callback. A centre must sit under latLng with two numeric
    // coordinates, so the flat form, the text "37.5" and the missing lng are dropped; the mouse
    // events take the flat form. mapInitialed needs no data and ignores extra data. Types without
    // a callback here, known or not, pass silently.
    const QStringList messages = {
        R"({"eventType":"mapInitialed"})",
        R"(not json)",
        R"([1,2])",
        R"({"data":{}})",
        R"({"eventType":7,"data":{}})",
        R"({"eventType":"centerChanged","data":{"lat":1,"lng":2}})",
        R"({"eventType":"centerChanged","data":{"latLng":{"lat":"37.5","lng":127}}})",
        R"({"eventType":"centerChanged","data":{"latLng":{"lat":37.5}}})",
        R"({"eventType":"centerChanged","data":{"latLng":{"lat":37.5,"lng":127}}})",
        R"({"eventType":"mouseDown","data":{"lat":1,"lng":2}})",
        R"({"eventType":"mouseUp","data":null})",
        R"({"eventType":"mouseUp","data":{"lat":3,"lng":4.5}})",
        R"({"eventType":"idle","data":{}})",
        R"({"eventType":"markerClick","data":{"id":5}})",
        R"({"eventType":"somethingNew","data":{}})",
        R"({"eventType":"mapInitialed","data":{"extra":[1]}})",
    };
    for (const QString &m : messages)
        pagePosts(m);
    EXPECT_EQ(seen, QStringList({"initialed", R"(center {"lat":37.5,"lng":127.0})", R"(down {"lat":1.0,"lng":2.0})",
                                 R"(up {"lat":3.0,"lng":4.5})", "initialed"}));
}

TEST_F(MapControllerTest, EventsWithoutCallbacksDoNothing)
{
    pagePosts(R"({"eventType":"mapInitialed","data":{}})");
    pagePosts(R"({"eventType":"centerChanged","data":{"latLng":{"lat":37.5,"lng":127}}})");
    SUCCEED();
}

TEST_F(MapControllerTest, OneSendZoomAnswersEveryWaitingCall)
{
    controller.bridge()->ready();
    std::vector<int> answers;
    // Both calls wait for the same answer and are served in the order they were made: 15 gives 15
    // and then 150. The waiting list is emptied by that, so the 16 that follows reaches nobody.
    controller.getZoom([&](int z) { answers.push_back(z); });
    controller.getZoom([&](int z) { answers.push_back(z * 10); });
    pagePosts(R"({"eventType":"sendZoom","data":{"zoom":15}})");
    EXPECT_EQ(answers, std::vector<int>({15, 150}));
    pagePosts(R"({"eventType":"sendZoom","data":{"zoom":16}})");
    EXPECT_EQ(answers.size(), 2u);

    // An answer without a readable zoom ends the waiting calls unanswered.
    controller.getZoom([&](int z) { answers.push_back(z); });
    pagePosts(R"({"eventType":"sendZoom","data":{"zoom":"x"}})");
    pagePosts(R"({"eventType":"sendZoom","data":{"zoom":12}})");
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(MapControllerTest, MarkerIsAddedOnceAndRemovedOnce)
{
    controller.bridge()->ready();
    auto marker = std::make_shared<Marker>(LatLng{37.5, 127.0}, QStringLiteral("여기"),
                                           MarkerLabel{QStringLiteral("여기"), Qt::white, 13, 500});
    ASSERT_TRUE(controller.addMarker(marker));
    // The marker has no id until a controller adds it. The test reads the id back instead of
    // assuming a value, and builds the expected JSON around it.
    ASSERT_TRUE(marker->id());
    const int id = *marker->id();
    EXPECT_GE(id, 0);
    EXPECT_LT(id, 1000000);
    EXPECT_EQ(controller.markers().at(id), marker);
    // The label's weight of 500 still goes out as "400". The middle piece needs the j delimiter
    // because the colour text contains a bracket followed by a quote, which would end a plain raw
    // string.
    EXPECT_EQ(sent.last(), QStringLiteral(R"({"eventType":"addMarker","data":{"position":{"lat":37.5,"lng":127.0},"id":)")
                               + QString::number(id)
                               + R"(,"opacity":1.0,"title":"여기","animation":"BOUNCE","visible":true,"zIndex":0,)"
                                 R"j("clickable":true,"label":{"text":"여기","color":"rgba(255,255,255,1.0)",)j"
                                 R"("fontSize":"13.0px","fontWeight":"400"}}})");

    EXPECT_FALSE(controller.addMarker(marker));
    EXPECT_EQ(sent.size(), 1);

    controller.removeMarker(marker);
    EXPECT_FALSE(marker->id());
    EXPECT_TRUE(controller.markers().empty());
    EXPECT_EQ(sent.last(), QStringLiteral(R"({"eventType":"removeMarker","data":{"id":%1}})").arg(id));
    // A second removal, or one of a marker that was never added, sends nothing, so the count stays
    // at one add and one remove.
    controller.removeMarker(marker);
    controller.removeMarker(std::make_shared<Marker>(LatLng{}, QString()));
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(MapControllerTest, MarkerOfAnotherMapIsNotRemovedHere)
{
    WindowsMapController other;
    auto marker = std::make_shared<Marker>(LatLng{1, 2}, QStringLiteral("a"));
    // The other controller's page is never ready, yet the marker gets its id at once. Having an id
    // is therefore not enough for removal: this controller must hold the marker itself, and
    // otherwise leaves the id untouched.
    other.addMarker(marker);
    controller.bridge()->ready();
    controller.removeMarker(marker);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(marker->id());
}

TEST_F(MapControllerTest, WheelOverTheViewZoomsThroughThePage)
{
    controller.bridge()->ready();
    WindowsMap view(&controller, MapPageOptions{});
    const auto wheel = [&](int angle) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    };
    // Small turns add up: the first leaves 20 px, too little to act on, and the second makes 40 px
    // and asks for the zoom. The new level is worked out from the answer, so 18 becomes 17 on a
    // downward turn, and 17 becomes 18 on the upward one.
    wheel(-40); // 20 px down
    EXPECT_TRUE(sent.isEmpty());
    wheel(-40);
    EXPECT_EQ(sent, QStringList({R"({"eventType":"getZoom","data":{}})"}));
    pagePosts(R"({"eventType":"sendZoom","data":{"zoom":18}})");
    EXPECT_EQ(sent.last(), QStringLiteral(R"({"eventType":"setZoom","data":{"zoom":17}})"));
    wheel(240);
    pagePosts(R"({"eventType":"sendZoom","data":{"zoom":17}})");
    EXPECT_EQ(sent.last(), QStringLiteral(R"({"eventType":"setZoom","data":{"zoom":18}})"));
}

} // namespace
} // namespace tavlin
