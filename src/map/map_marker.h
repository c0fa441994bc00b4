#pragma once

#include <QColor>
#include <QString>

#include <optional>

#include "map/lat_lng.h"
#include "records/json_rules.h"

namespace tavlin {

struct MarkerLabel final
{
    QString text;
    QColor color = Qt::black;
    double fontSize = 14.0;
    // Not sent: the page always receives the weight "400".
    int fontWeight = 400;

    // {"text", "color": "rgba(r,g,b,a)", "fontSize": "13.0px", "fontWeight": "400"}
    json::JsonOut toJson() const;
};

// One marker on a map, bouncing, visible, clickable, full opacity. A marker object can be added to one map once; the map gives it
// its id, which is cleared again when the marker is removed.
class Marker final
{
public:
    Marker(LatLng position, QString title, std::optional<MarkerLabel> label = std::nullopt);

    const LatLng &position() const { return m_position; }
    const QString &title() const { return m_title; }
    const std::optional<MarkerLabel> &label() const { return m_label; }
    std::optional<int> id() const { return m_id; }

    // The map's "addMarker" data, keys in the page's order.
    json::JsonOut toJson() const;

private:
    friend class WindowsMapController;

    LatLng m_position;
    QString m_title;
    std::optional<MarkerLabel> m_label;
    std::optional<int> m_id;
    bool m_added = false;
};

} // namespace tavlin
