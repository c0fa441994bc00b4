#pragma once

#include "records/call/address.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <string_view>

namespace tavlin {

// Great-circle distance in metres between two points given in degrees, latitude first
// (haversine on a sphere of radius 6378137 m).
double getDistance(double lat1, double lng1, double lat2, double lng2);

// Shortest decimal text that reads back as the same number, with at least one digit after
// the point ("127.0", "37.4979").
QString coordinateText(double degrees);

// The address service's coordinate-to-address search for a point.
QUrl coord2AddressUrl(const QString &host, double latitude, double longitude);

// The address a coordinate-to-address reply names for a point: a parcel-number address when
// the first document has one, else a road-name address, else (and for any status but 200,
// an unreadable reply or a missing field) the fallback "위도/경도" with the coordinates.
Address addressFromCoord2Address(AddressType type, double latitude, double longitude, int status,
                                 std::string_view body);

class ServerTransport;

// Asks the address service for the address at a point; `done` always gets an address.
// `authorization` is the whole header value (scheme, blank, key).
void requestAddressByPosition(ServerTransport &transport, const QString &host,
                              const QByteArray &authorization, AddressType type, double latitude,
                              double longitude, std::function<void(Address)> done);

} // namespace tavlin
