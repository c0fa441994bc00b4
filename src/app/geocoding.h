#pragma once

#include <QString>
#include <QUrl>

namespace tavlin {

// Great-circle distance in metres between two points given in degrees, latitude first
// (haversine on a sphere of radius 6378137 m).
double getDistance(double lat1, double lng1, double lat2, double lng2);

// Shortest decimal text that reads back as the same number, with at least one digit after
// the point ("127.0", "37.4979").
QString coordinateText(double degrees);

// The address service's coordinate-to-address search for a point.
QUrl coord2AddressUrl(const QString &host, double latitude, double longitude);

} // namespace tavlin
