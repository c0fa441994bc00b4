/*
 * Parses one JSON text from the map page into a typed event. Text that is not an object with a
 * string eventType is an error, as is a position event without readable coordinates. An unreadable
 * zoom or an unknown type still gives an event.
 */
#include "map/map_page_message.h"

#include <cmath>
#include <limits>

namespace tavlin {

namespace {

Expected<MapPageEvent> failure(const std::string &why)
{
    return Expected<MapPageEvent>::failure("map page message: " + why);
}

} // namespace

Expected<MapPageEvent> readMapPageMessage(const QString &text)
{
    json::JsonDocument document;
    if (!document.parse(text.toStdString()))
        return failure(document.error());
    const json::Element root = document.root();
    std::string_view eventType;
    if (!root.is_object() || root["eventType"].get_string().get(eventType))
        return failure("no eventType");
    json::Element data;
    // Missing data is no error yet, since mapInitialed needs none; the branches that read it check
    // hasData.
    const bool hasData = !root["data"].get(data) && data.is_object();

    const auto position = [&](json::Element element) -> std::optional<LatLng> {
        return hasData ? LatLng::fromJson(element) : std::nullopt;
    };

    if (eventType == "mapInitialed")
        return MapPageEvent(map_event::MapInitialed{});
    if (eventType == "centerChanged") {
        json::Element latLng;
        if (!hasData || data["latLng"].get(latLng))
            return failure("centerChanged without latLng");
        if (const auto p = position(latLng))
            return MapPageEvent(map_event::CenterChanged{*p});
        return failure("centerChanged with a bad position");
    }
    if (eventType == "mouseDown" || eventType == "mouseUp") {
        // Mouse events carry lat and lng in data itself, while centerChanged nests them under
        // latLng.
        const auto p = position(data);
        if (!p)
            return failure(std::string(eventType) + " with a bad position");
        if (eventType == "mouseDown")
            return MapPageEvent(map_event::MouseDown{*p});
        return MapPageEvent(map_event::MouseUp{*p});
    }
    if (eventType == "sendZoom") {
        double zoom = 0;
        // The range is checked before the cast, as converting a double beyond int is undefined. A
        // fraction is cut: 12.7 gives 12.
        if (!hasData || data["zoom"].get_double().get(zoom) || !std::isfinite(zoom)
            || std::abs(zoom) > std::numeric_limits<int>::max())
            return MapPageEvent(map_event::SendZoom{});
        return MapPageEvent(map_event::SendZoom{int(zoom)});
    }
    // eventType is only a view, so its text is copied into the event that is returned.
    return MapPageEvent(map_event::Ignored{std::string(eventType)});
}

} // namespace tavlin
