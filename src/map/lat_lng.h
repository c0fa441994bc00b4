#pragma once

#include <QString>

#include <cstddef>
#include <optional>

#include "records/json_rules.h"

namespace tavlin {

// A position in degrees, as the map page speaks it.
struct LatLng final
{
    double lat = 0.0;
    double lng = 0.0;

    // {"lat": lat, "lng": lng}
    json::JsonOut toJson() const;
    // The JSON text of toJson(); also the printed form.
    QString toString() const;
    // Both keys required, each a JSON number.
    static std::optional<LatLng> fromJson(json::Element element);

    bool operator==(const LatLng &) const = default;
};

} // namespace tavlin

template <>
struct std::hash<tavlin::LatLng>
{
    std::size_t operator()(const tavlin::LatLng &p) const noexcept
    {
        return std::hash<double>{}(p.lat) + std::hash<double>{}(p.lng);
    }
};
