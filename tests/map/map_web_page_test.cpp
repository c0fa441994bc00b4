/*
 * Runs the offline map page in a real QWebEngineView and talks to it through WindowsMapController.
 * A controller is set offline and initialised before its view exists, and each test waits for the
 * mapInitialed callback before it asks anything. The page answers asynchronously, so every step is
 * a request followed by waitUntil, which pumps the Qt event loop until the callback or the page's
 * DOM shows the result. evaluate reads that DOM directly and so checks the controller's messages
 * from the other side.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

#include "map/google_map_windows.h"

namespace tavlin {
namespace {

// The condition is tested before the deadline, so one that already holds passes whatever the
// timeout. Events are processed here because replies from the page are delivered through this
// thread's loop.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// runJavaScript returns at once and hands its value to a callback later, so the call is made
// synchronous by pumping events until the callback has run.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        answered = true;
    });
    waitUntil([&] { return answered; });
    return result;
}

// The offline page in a real web engine: the same messages as the remote map.
class MapWebPageTest : public ::testing::Test
{
protected:
    // The engine reads these flags when it starts, so they are set once, before the first test
    // creates a view.
    static void SetUpTestSuite()
    {
        // Tests may run as root, where the engine refuses its sandbox.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
};

TEST_F(MapWebPageTest, OfflinePageAnswersInitZoomAndMarkers)
{
    WindowsMapController controller;
    controller.setOffline(true);
    // Counted rather than flagged, so the later check for 1 also catches a second mapInitialed
    // caused by the zoom or marker messages.
    int initialed = 0;
    controller.setOnMapInitialed([&] { ++initialed; });
    controller.initMap();

    WindowsMap view(&controller, MapPageOptions{18, LatLng{37.4979, 127.0276}, 4, 30});
    view.resize(512, 300);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return initialed == 1; })) << "no mapInitialed";
    QWebEnginePage *page = qobject_cast<QWebEngineView *>(view.webView())->page();

    std::optional<int> zoom;
    controller.getZoom([&](int z) { zoom = z; });
    ASSERT_TRUE(waitUntil([&] { return zoom.has_value(); }));
    EXPECT_EQ(*zoom, 18);

    controller.setZoom(40); // beyond the maximum: the page keeps to its range
    // Without the reset the wait would pass at once on the 18 left from the first answer.
    zoom.reset();
    controller.getZoom([&](int z) { zoom = z; });
    ASSERT_TRUE(waitUntil([&] { return zoom.has_value(); }));
    EXPECT_EQ(*zoom, 30);

    auto marker = std::make_shared<Marker>(LatLng{37.4979, 127.0276}, QStringLiteral("강남역"),
                                           MarkerLabel{QStringLiteral("여기"), Qt::white, 13, 500});
    ASSERT_TRUE(controller.addMarker(marker));
    // Gives one "id title label" entry per marker joined by "|", such as "1 강남역 여기" for id 1, so a
    // marker drawn twice fails the comparison too.
    const QString query = QStringLiteral("Array.from(document.querySelectorAll('.tavlin-offline-marker'))"
                                         ".map(m => m.dataset.id + ' ' + m.title + ' ' + m.textContent).join('|')");
    const QString expected = QString::number(*marker->id()) + QStringLiteral(" 강남역 여기");
    ASSERT_TRUE(waitUntil([&] { return evaluate(page, query).toString() == expected; }))
        << evaluate(page, query).toString().toStdString();

    controller.removeMarker(marker);
    ASSERT_TRUE(waitUntil([&] { return evaluate(page, query).toString().isEmpty(); }));
    EXPECT_EQ(initialed, 1);

    // A notch down over the page's own widget asks the zoom and sets one level less. Two quick
    // notches wait on the same answer, so both set the same level.
    QWidget *surface = view.webView()->focusProxy();
    ASSERT_TRUE(surface);
    // The zoom is 30 here: both notches read 30 and set 29, so the page ends at z29 and not z28.
    for (int notch = 0; notch < 2; ++notch) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &wheel);
    }
    ASSERT_TRUE(waitUntil([&] { return evaluate(page, QStringLiteral("document.body.textContent")).toString().contains(" z29"); }))
        << evaluate(page, QStringLiteral("document.body.textContent")).toString().toStdString();
}

TEST_F(MapWebPageTest, PageRefusesNavigationPopUpsAndMalformedMessages)
{
    WindowsMapController controller;
    controller.setOffline(true);
    bool initialed = false;
    controller.setOnMapInitialed([&] { initialed = true; });
    controller.initMap();
    WindowsMap view(&controller, MapPageOptions{});
    view.show();
    ASSERT_TRUE(waitUntil([&] { return initialed; }));
    QWebEnginePage *page = qobject_cast<QWebEngineView *>(view.webView())->page();

    EXPECT_EQ(evaluate(page, QStringLiteral("window.open('https://example.invalid/') === null")).toBool(), true);
    // The trailing 1 gives the script a plain value to return after the attempted navigation.
    evaluate(page, QStringLiteral("window.location.href = 'https://example.invalid/'; 1"));
    // Malformed app messages are dropped by the page.
    for (const char *bad : {"not json", "[]", R"({"eventType":"addMarker"})",
                            R"({"eventType":"addMarker","data":{"id":"7","position":{"lat":1,"lng":2},"title":"x"}})",
                            R"({"eventType":"addMarker","data":{"id":7,"position":{"lat":"1","lng":2},"title":"x"}})",
                            R"({"eventType":"setZoom","data":{"zoom":"3"}})", R"({"eventType":"removeMarker","data":{}})"})
        emit controller.bridge()->toPage(QString::fromUtf8(bad));
    // The page is still ours and still answers.
    std::optional<int> zoom;
    // The setZoom above carries "3" as text, so the zoom must still be the 18 the page started
    // with.
    controller.getZoom([&](int z) { zoom = z; });
    ASSERT_TRUE(waitUntil([&] { return zoom.has_value(); }));
    EXPECT_EQ(*zoom, 18);
    // The offline page is loaded from a data URL, so this scheme shows that the navigation did not
    // replace it.
    EXPECT_EQ(page->url().scheme(), QStringLiteral("data"));
    EXPECT_EQ(evaluate(page, QStringLiteral("document.querySelectorAll('.tavlin-offline-marker').length")).toInt(), 0);
}

} // namespace
} // namespace tavlin
