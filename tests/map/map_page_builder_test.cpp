/*
 * Builds the map's HTML page from small made-up assets and compares the result as text. The
 * builder writes the options as attributes on the map-data element, puts the channel and page
 * scripts in the head, and ends the body with either the remote loader or the offline script. The
 * result is an HTML text or an error, so tests check ok() before reading the page. The last test
 * does the same with the real assets.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "map/map_page_builder.h"

namespace tavlin {
namespace {

MapPageAssets testAssets()
{
    // The short scripts make each insertion point easy to recognise. The offline one contains a
    // closing script tag on purpose, to show that it is escaped when placed inside a script
    // element.
    return MapPageAssets{
        QStringLiteral("<html><head><title>t</title></head><body><div id=\"map\"></div>"
                       "<div id=\"map-data\"></div></body></html>"),
        QStringLiteral("var page = 1;"),
        QStringLiteral("var channel = 1;"),
        QStringLiteral("var offline = '</script>';"),
    };
}

MapPageOptions editorOptions()
{
    // Start zoom 18, the centre, then the lowest and highest zoom, 4 and 30. The double-click
    // setting is left at its default, which shows up as "false" in the attributes.
    return MapPageOptions{18, LatLng{37.5, 127.0}, 4, 30};
}

TEST(MapPageBuilderTest, LoaderQueryWithAndWithoutKey)
{
    // No key and an empty key give different addresses here: the first has no key parameter, the
    // second an empty one. In the last case & becomes %26, = becomes %3D and # becomes %23, so the
    // whole text stays one value.
    const struct {
        std::optional<QString> key;
        QString url;
    } cases[] = {
        {std::nullopt, "https://maps.googleapis.com/maps/api/js?sensor=false&callback=initMap"},
        {QString(), "https://maps.googleapis.com/maps/api/js?key=&callback=initMap"},
        {QStringLiteral("AIza-_x9"), "https://maps.googleapis.com/maps/api/js?key=AIza-_x9&callback=initMap"},
        // A key can never add query parameters of its own.
        {QStringLiteral("k&callback=evil#"), "https://maps.googleapis.com/maps/api/js?key=k%26callback%3Devil%23&callback=initMap"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MapPageBuilder::loaderUrl(c.key), c.url) << c.key.value_or("none").toStdString();
}

TEST(MapPageBuilderTest, OptionsBecomeAttributesInOrderWithTheCentreEscaped)
{
    const auto page = MapPageBuilder(testAssets()).loadFresh(QStringLiteral("K"), editorOptions());
    ASSERT_TRUE(page.ok()) << page.error();
    // The centre is JSON inside a double-quoted attribute, so its own quotes must become &quot; or
    // the first one would end the attribute.
    EXPECT_TRUE(page->contains(
        "<div id=\"map-data\" data-zoom=\"18\" data-center=\"{&quot;lat&quot;:37.5,&quot;lng&quot;:127.0}\" "
        "data-disabledoublecliczoom=\"false\" data-minzoom=\"4\" data-maxzoom=\"30\"></div>"))
        << page->toStdString();
}

TEST(MapPageBuilderTest, ScriptsGoToHeadAndLoaderToBody)
{
    const auto page = MapPageBuilder(testAssets()).loadFresh(std::nullopt, editorOptions());
    ASSERT_TRUE(page.ok());
    // The channel script comes before the page script, and both stand in the head, ahead of the
    // loader whose address names initMap as its callback.
    const QString expected =
        "<html><head><title>t</title><script>var channel = 1;</script>\n<script>var page = 1;</script>\n</head>"
        "<body><div id=\"map\"></div><div id=\"map-data\"";
    EXPECT_TRUE(page->startsWith(expected)) << page->toStdString();
    EXPECT_TRUE(page->endsWith(
        "<script src=\"https://maps.googleapis.com/maps/api/js?sensor=false&amp;callback=initMap\" async></script>\n"
        "</body></html>"))
        << page->toStdString();
}

TEST(MapPageBuilderTest, OfflinePageHasNoRemoteScript)
{
    const auto page = MapPageBuilder(testAssets()).loadOffline(editorOptions());
    ASSERT_TRUE(page.ok());
    EXPECT_FALSE(page->contains("googleapis"));
    // The offline script's own text cannot close its element early.
    EXPECT_TRUE(page->contains("<script>var offline = '<\\/script>';</script>\n</body>")) << page->toStdString();
}

TEST(MapPageBuilderTest, AViewLoadsTheRemoteMapUnlessOfflineIsAskedFor)
{
    const MapPageBuilder builder(testAssets());
    // Unlike loaderUrl(), load() treats an empty key as no key. The offline flag wins over a key,
    // as the fourth case shows.
    const struct { std::optional<QString> key; bool offline; const char *script; } cases[] = {
        {std::nullopt, false, "js?sensor=false&amp;callback=initMap"},
        {QString(), false, "js?sensor=false&amp;callback=initMap"},
        {QStringLiteral("K"), false, "js?key=K&amp;callback=initMap"},
        {QStringLiteral("K"), true, "var offline"},
        {std::nullopt, true, "var offline"},
    };
    for (const auto &c : cases) {
        const auto page = builder.load(c.key, c.offline, editorOptions());
        ASSERT_TRUE(page.ok());
        EXPECT_TRUE(page->contains(QLatin1String(c.script))) << c.script;
        EXPECT_EQ(page->contains(QLatin1String("googleapis")), !c.offline) << c.script;
    }
}

TEST(MapPageBuilderTest, TemplateWithoutItsPartsIsAnError)
{
    // Each template lacks one thing the builder needs: the head, the map-data element, or the
    // closing body tag. Even the offline page fails without a head, since scripts go there too.
    for (const QString &broken : {QStringLiteral("<html><body><div id=\"map-data\"></div></body></html>"),
                                 QStringLiteral("<html><head></head><body></body></html>"),
                                 QStringLiteral("<html><head></head><body><div id=\"map-data\"></div>")}) {
        MapPageAssets assets = testAssets();
        assets.pageTemplate = broken;
        EXPECT_FALSE(MapPageBuilder(assets).loadOffline(editorOptions()).ok()) << broken.toStdString();
    }
}

TEST(MapPageBuilderTest, ShippedAssetsBuildAPage)
{
    const auto &assets = MapPageAssets::shipped();
    EXPECT_TRUE(assets.channelScript.contains("QWebChannel"));
    EXPECT_TRUE(assets.pageScript.contains("window.initMap"));
    const auto page = MapPageBuilder(assets).loadOffline(editorOptions());
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_TRUE(page->contains("data-zoom=\"18\""));
}

} // namespace
} // namespace tavlin
