/*
 * Converts a position to and from the JSON object used in map messages.
 */
#include "map/lat_lng.h"

namespace tavlin {

json::JsonOut LatLng::toJson() const
{
    json::JsonOut out = json::JsonOut::object();
    out["lat"] = lat;
    out["lng"] = lng;
    return out;
}

QString LatLng::toString() const
{
    return QString::fromStdString(json::dump(toJson()));
}

std::optional<LatLng> LatLng::fromJson(json::Element element)
{
    if (!element.is_object())
        return std::nullopt;
    double lat = 0.0;
    double lng = 0.0;
    // get() returns an error code, true on failure; a missing key fails like a non-numeric value.
    if (element["lat"].get_double().get(lat) || element["lng"].get_double().get(lng))
        return std::nullopt;
    return LatLng{lat, lng};
}

} // namespace tavlin
