/*
 * Builds the JSON that describes a marker to the map page. Position, title and the optional label
 * come from the object; opacity, animation and the other display settings are fixed.
 */
#include "map/map_marker.h"

#include <utility>

namespace tavlin {

namespace {

// Decimal text with at least one fraction digit ("1.0", "0.5", "13.0").
std::string decimalText(double value)
{
    return json::dump(json::JsonOut(value));
}

} // namespace

json::JsonOut MarkerLabel::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["text"] = text.toStdString();
    // Red, green and blue stay 0 to 255, while alpha is scaled to 0 to 1: 255 becomes 1.0 and 51
    // becomes 0.2.
    out["color"] = "rgba(" + std::to_string(color.red()) + "," + std::to_string(color.green()) + ","
        + std::to_string(color.blue()) + "," + decimalText(color.alpha() / 255.0) + ")";
    out["fontSize"] = decimalText(fontSize) + "px";
    out["fontWeight"] = "400";
    return out;
}

Marker::Marker(LatLng position, QString title, std::optional<MarkerLabel> label)
    : m_position(position), m_title(std::move(title)), m_label(std::move(label))
{
}

json::JsonOut Marker::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["position"] = m_position.toJson();
    // Present from addMarker until removeMarker; outside that time the key is left out.
    if (m_id)
        out["id"] = *m_id;
    out["opacity"] = 1.0;
    out["title"] = m_title.toStdString();
    out["animation"] = "BOUNCE";
    out["visible"] = true;
    out["zIndex"] = 0;
    out["clickable"] = true;
    if (m_label)
        out["label"] = m_label->toJson();
    return out;
}

} // namespace tavlin
