/*
 * Runs a web page map inside a widget. WindowsMapController turns calls into JSON messages, holds
 * them back until its bridge reports the page ready, and hands the page's events to callbacks.
 * WindowsMap builds the page and its web view on the first show, using a factory from a module
 * loaded at run time. Wheel movement becomes a round trip through the controller: ask the page for
 * its zoom, then send that zoom plus the step. prepareMapWebEngine has to run before the
 * application object exists.
 */
#include "map/google_map_windows.h"

#include "map/web_engine/map_web_view.h"
#include "core/screen_base/named_timers.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QLibrary>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tavlin {

namespace {

// The web engine module, loaded once by full path: beside the program, else where the build
// put it. Nothing (and a warning) when neither loads.
CreateMapWebView mapWebViewFactory()
{
    // The static keeps the outcome of the first call, so a failed load is remembered as null and
    // not tried again.
    static const CreateMapWebView factory = [] () -> CreateMapWebView {
        const QStringList candidates{QCoreApplication::applicationDirPath() + QStringLiteral("/tavlin_map_web"),
                                     QStringLiteral(TAVLIN_MAP_WEB_MODULE)};
        for (const QString &path : candidates) {
            QLibrary module(path);
            // resolve() loads the library when needed and gives null if the file or the symbol is
            // missing, which moves on to the next candidate.
            if (auto f = reinterpret_cast<CreateMapWebView>(module.resolve(kCreateMapWebViewSymbol)))
                return f; // the module stays loaded: QLibrary never unloads on destruction
        }
        qWarning("map: the web engine module cannot be loaded");
        return nullptr;
    }();
    return factory;
}

} // namespace

void prepareMapWebEngine()
{
    // Qt reads this attribute while the application object is being built; set later, it would
    // have no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WindowsMapController::WindowsMapController(QObject *parent)
    : QObject(parent), m_bridge(new MapPageBridge(this))
{
    // The bridge marks the page ready before it emits pageReady, so new commands no longer enter
    // the outbox by the time it is emptied. Taking the list out first also means that a second
    // pageReady does not send the old commands again.
    connect(m_bridge, &MapPageBridge::pageReady, this, [this] {
        const QStringList waiting = std::exchange(m_outbox, {});
        for (const QString &message : waiting)
            emit m_bridge->toPage(message);
    });
    connect(m_bridge, &MapPageBridge::pageMessage, this, &WindowsMapController::onPageMessage);
}

void WindowsMapController::initMap()
{
    sendData("initMap");
}

void WindowsMapController::setZoom(int zoom)
{
    json::JsonOut data = json::JsonOut::object();
    data["zoom"] = zoom;
    sendData("setZoom", std::move(data));
}

void WindowsMapController::getZoom(std::function<void(int)> answer)
{
    // Stored before the request goes out, so the waiter is in place however soon the answer comes.
    m_zoomWaiters.push_back(std::move(answer));
    sendData("getZoom");
}

bool WindowsMapController::addMarker(const std::shared_ptr<Marker> &marker)
{
    // m_added stays set after removeMarker, which clears only the id, so a removed marker is
    // refused here too. Null is refused the same way.
    if (!marker || marker->m_added) {
        qWarning("map: a marker can be added once only");
        return false;
    }
    int id = 0;
    // Draws from 0 to 999999 until the id is free on this map. 0 is a valid id; having none is
    // told by the empty optional.
    do {
        id = int(QRandomGenerator::global()->bounded(1000000));
    } while (m_markers.count(id));
    // The id has to be set before toJson(), which writes "id" only when there is one.
    marker->m_added = true;
    marker->m_id = id;
    m_markers.emplace(id, marker);
    sendData("addMarker", marker->toJson());
    return true;
}

void WindowsMapController::removeMarker(const std::shared_ptr<Marker> &marker)
{
    if (!marker || !marker->m_id)
        return;
    const auto found = m_markers.find(*marker->m_id);
    // Ids are unique within one controller only, so this map may hold another marker under the
    // same number. Comparing the pointers keeps that one in place.
    if (found == m_markers.end() || found->second != marker)
        return;
    m_markers.erase(found);
    json::JsonOut data = json::JsonOut::object();
    data["id"] = *marker->m_id;
    marker->m_id.reset();
    sendData("removeMarker", std::move(data));
}

void WindowsMapController::sendData(const char *eventType, json::JsonOut data)
{
    json::JsonOut message = json::JsonOut::object();
    message["eventType"] = eventType;
    message["data"] = std::move(data);
    // setZoom(12), for example, sends the eventType "setZoom" with the data {"zoom": 12}; a
    // command without data of its own carries an empty object.
    const QString text = QString::fromStdString(json::dump(message));
    if (m_bridge->isPageReady())
        emit m_bridge->toPage(text);
    else
        m_outbox.append(text);
}

void WindowsMapController::onPageMessage(const QString &text)
{
    const auto event = readMapPageMessage(text);
    if (!event) {
        qWarning("map: dropped %s", event.error().c_str());
        return;
    }
    dispatch(*event);
}

void WindowsMapController::dispatch(const MapPageEvent &event)
{
    // Callbacks are optional, and calling an empty std::function would throw. An Ignored event
    // matches no branch below and ends without effect.
    const auto call = [](const PositionCallback &callback, const LatLng &position) {
        if (callback)
            callback(position);
    };
    if (std::holds_alternative<map_event::MapInitialed>(event)) {
        if (m_onMapInitialed)
            m_onMapInitialed();
    } else if (const auto *moved = std::get_if<map_event::CenterChanged>(&event)) {
        call(m_onCenterChanged, moved->position);
    } else if (const auto *down = std::get_if<map_event::MouseDown>(&event)) {
        call(m_onMouseDown, down->position);
    } else if (const auto *up = std::get_if<map_event::MouseUp>(&event)) {
        call(m_onMouseUp, up->position);
    } else if (const auto *zoom = std::get_if<map_event::SendZoom>(&event)) {
        // A waiter may ask again; that call waits for the next answer. An unreadable zoom
        // ends the waiting calls without an answer.
        const auto waiters = std::exchange(m_zoomWaiters, {});
        if (zoom->zoom) {
            for (const auto &answer : waiters)
                answer(*zoom->zoom);
        }
    }
}

WindowsMap::WindowsMap(WindowsMapController *controller, const MapPageOptions &options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(options)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widget filters its own events as well, so a wheel event that reaches it directly is
    // handled like one from the web view.
    installEventFilter(this);
}

void WindowsMap::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event comes again after each hide; the flag keeps the page from being built twice.
    if (!m_platformStarted)
        initPlatformState();
}

void WindowsMap::initPlatformState()
{
    // Set before the work, so a start that failed is not repeated at the next show.
    m_platformStarted = true;
    // First the module: the page embeds the web channel's script from its libraries.
    const CreateMapWebView create = mapWebViewFactory();
    if (!create) {
        layout()->addWidget(new QLabel(QStringLiteral("지도를 불러올 수 없습니다."), this));
        return;
    }
    // Stays empty without a controller or when the page cannot be built; the web view is created
    // all the same.
    QString html;
    if (m_controller) {
        // shipped() keeps what its first call reads. If that call came before the module was
        // loaded, the channel script could stay empty for the whole run.
        const MapPageBuilder builder(MapPageAssets::shipped());
        const auto page = builder.load(m_controller->apiKey(), m_controller->offline(), m_options);
        if (page)
            html = *page;
        else
            qWarning("map: %s", page.error().c_str());
    }
    m_webView = create(this, m_controller ? m_controller->bridge() : nullptr, html);
    m_webView->installEventFilter(this);
    // The surface the view made already, if any; later ones come through ChildAdded.
    for (QWidget *child : m_webView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
    layout()->addWidget(m_webView);
}

bool WindowsMap::eventFilter(QObject *watched, QEvent *event)
{
    // The web view draws into a child widget that it adds later; the wheel arrives there.
    if (watched == m_webView && event->type() == QEvent::ChildAdded) {
        // A child may not be fully constructed when ChildAdded arrives; checking its kind and
        // installing a filter need only its QObject part.
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // One notch (120) scrolls three lines of 20 px, as a scroll area would.
        const double dy = wheel->pixelDelta().isNull() ? -wheel->angleDelta().y() / 2.0 : -wheel->pixelDelta().y();
        // Turning the wheel up gives a negative distance: an angle of 120 becomes -60. Pixel
        // distances, where the device reports them, only change sign.
        zooming(dy);
        // Consumes the event, so the web view does not scroll or zoom by itself on top of this.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WindowsMap::zooming(double dy)
{
    const int step = m_wheel.addScroll(dy);
    // Scheduled before the early return, so a movement too small for a step has its reset coming
    // as well.
    runAfter(this, MapWheelZoom::kResetMs, [this] { m_wheel.reset(); });
    if (step == 0 || !m_controller)
        return;
    // The answer comes later, so the guarded pointer is checked again then: the controller may be
    // gone. With a page zoom of 12 and a step of 1, setZoom(13) goes out.
    m_controller->getZoom([controller = m_controller, step](int zoom) {
        if (controller)
            controller->setZoom(zoom + step);
    });
}

} // namespace tavlin
