#pragma once

#include <QString>

#include <optional>
#include <string>
#include <variant>

#include "common/expected.h"
#include "map/lat_lng.h"

namespace tavlin {

// What a message from the map page asks of the app.
namespace map_event {
struct MapInitialed {};
struct CenterChanged { LatLng position; };
struct MouseDown { LatLng position; };
struct MouseUp { LatLng position; };
// Without a zoom when the page's answer held none that reads as a whole number.
struct SendZoom { std::optional<int> zoom; };
// A known event the app does not act on, or one it does not know.
struct Ignored { std::string eventType; };
} // namespace map_event

using MapPageEvent = std::variant<map_event::MapInitialed, map_event::CenterChanged, map_event::MouseDown,
                                  map_event::MouseUp, map_event::SendZoom, map_event::Ignored>;

// Reads one page message {"eventType": text, "data": object}. A message that is not such
// an object, or a position event whose position cannot be read, is an error.
Expected<MapPageEvent> readMapPageMessage(const QString &text);

} // namespace tavlin
