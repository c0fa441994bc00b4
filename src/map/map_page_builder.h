#pragma once

#include <QString>

#include <optional>

#include "common/expected.h"
#include "map/lat_lng.h"

namespace tavlin {

// The options a map page reads from the "data-" attributes of its "#map-data" element.
struct MapPageOptions final
{
    int zoom = 18;
    LatLng center;
    int minZoom = 4;
    int maxZoom = 30;
};

// The text assets a page is built from.
struct MapPageAssets final
{
    QString pageTemplate;   // main.html
    QString pageScript;     // js/main.js
    QString channelScript;  // the web channel's client script
    QString offlineScript;  // js/offline_map.js: a map drawn without the remote script

    // The assets shipped with the app (resources).
    static const MapPageAssets &shipped();
};

// Builds the page text of one map view from the template, the scripts and the options.
class MapPageBuilder final
{
public:
    explicit MapPageBuilder(MapPageAssets assets) : m_assets(std::move(assets)) {}

    // The Maps JavaScript API loader: "key=" + key + "&callback=initMap", or
    // "sensor=false&callback=initMap" without a key. The key is percent-encoded.
    static QString loaderUrl(const std::optional<QString> &apiKey);

    // The page that loads the remote map script.
    Expected<QString> loadFresh(const std::optional<QString> &apiKey, const MapPageOptions &options) const;
    // The page that draws the offline map: same messages, no remote script.
    Expected<QString> loadOffline(const MapPageOptions &options) const;
    // The page a map view shows: the offline one only when asked for; otherwise the remote
    // map, with the key when there is a non-empty one and without it else.
    Expected<QString> load(const std::optional<QString> &apiKey, bool offline,
                           const MapPageOptions &options) const;

private:
    Expected<QString> build(const QString &bodyScriptElement, const MapPageOptions &options) const;

    MapPageAssets m_assets;
};

} // namespace tavlin
