#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "map/lat_lng.h"
#include "map/map_marker.h"
#include "map/map_page_bridge.h"
#include "map/map_page_builder.h"
#include "map/map_page_message.h"
#include "map/map_wheel_zoom.h"
#include "records/json_rules.h"

namespace tavlin {

// Before the QApplication is made: the web engine, loaded later from its module when the
// first map is shown, needs GL contexts shared.
void prepareMapWebEngine();

// The app's handle on one map page: sends its commands, dispatches its events to the
// caller's callbacks and keeps the markers it added. Commands given before the page is up
// wait and go out in order once it is.
class WindowsMapController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsMapController)

public:
    using PositionCallback = std::function<void(const LatLng &)>;

    explicit WindowsMapController(QObject *parent = nullptr);

    // The Maps API key; without one, or with an empty one, the map loads without a key.
    const std::optional<QString> &apiKey() const { return m_apiKey; }
    void setApiKey(std::optional<QString> key) { m_apiKey = std::move(key); }
    // The view draws the offline map instead (a setting; tests and machines without internet).
    bool offline() const { return m_offline; }
    void setOffline(bool offline) { m_offline = offline; }

    // Each optional; an event without its callback does nothing.
    void setOnMapInitialed(std::function<void()> callback) { m_onMapInitialed = std::move(callback); }
    void setOnCenterChanged(PositionCallback callback) { m_onCenterChanged = std::move(callback); }
    void setOnMouseDown(PositionCallback callback) { m_onMouseDown = std::move(callback); }
    void setOnMouseUp(PositionCallback callback) { m_onMouseUp = std::move(callback); }

    void initMap();
    void setZoom(int zoom);
    // Asks the page for its zoom; the next "sendZoom" answers every waiting call.
    void getZoom(std::function<void(int)> answer);
    // Gives the marker a new id and sends it; false (and nothing sent) for a marker that
    // was added before.
    bool addMarker(const std::shared_ptr<Marker> &marker);
    // Sends its removal and clears its id; nothing for a marker not on this map.
    void removeMarker(const std::shared_ptr<Marker> &marker);
    const std::map<int, std::shared_ptr<Marker>> &markers() const { return m_markers; }

    // The object the page talks to.
    MapPageBridge *bridge() const { return m_bridge; }

private:
    void sendData(const char *eventType, json::JsonOut data = json::JsonOut::object());
    void onPageMessage(const QString &text);
    void dispatch(const MapPageEvent &event);

    MapPageBridge *m_bridge;
    std::optional<QString> m_apiKey;
    bool m_offline = false;
    std::function<void()> m_onMapInitialed;
    PositionCallback m_onCenterChanged;
    PositionCallback m_onMouseDown;
    PositionCallback m_onMouseUp;
    std::map<int, std::shared_ptr<Marker>> m_markers;
    std::vector<std::function<void(int)>> m_zoomWaiters;
    QStringList m_outbox;
};

// The map view: a web view with the map page of its controller, built when the view is
// first shown. The wheel over the map zooms by whole levels through the controller.
class WindowsMap final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsMap)

public:
    WindowsMap(WindowsMapController *controller, const MapPageOptions &options, QWidget *parent = nullptr);

    WindowsMapController *controller() const { return m_controller; }
    // The web view (a QWebEngineView), once the view has been shown and the web engine
    // module loaded.
    QWidget *webView() const { return m_webView; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initPlatformState();
    void zooming(double dy);

    QPointer<WindowsMapController> m_controller;
    MapPageOptions m_options;
    QWidget *m_webView = nullptr;
    bool m_platformStarted = false;
    MapWheelZoom m_wheel;
};

} // namespace tavlin
