/*
 * Measures distances between coordinates and finds the address at a point through a web search. A
 * request builds its URL with coord2AddressUrl, and the reply goes through
 * addressFromCoord2Address, which needs no network and so can be run on any status and body. Each
 * failure on that path ends in the same coordinate text instead of an error, so the receiver has
 * one case to handle.
 */
#include "core/net/geocoding.h"

#include "core/net/server_transport.h"
#include "records/json_rules.h"

#include <QUrlQuery>

#include <charconv>
#include <cmath>

namespace tavlin {

double getDistance(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double kRadius = 6378137.0;
    constexpr double kPi = 3.141592653589793;
    const auto rad = [](double deg) { return deg * kPi / 180.0; };
    const double a = std::pow(std::sin((rad(lat2) - rad(lat1)) / 2), 2);
    const double b = std::pow(std::sin((rad(lng2) - rad(lng1)) / 2), 2);
    // One degree of latitude on the same meridian gives a = sin²(0.5°) and b = 0, so the result is
    // the radius times one degree in radians, about 111319 m.
    return 2 * kRadius * std::asin(std::sqrt(a + b * std::cos(rad(lat1)) * std::cos(rad(lat2))));
}

QString coordinateText(double degrees)
{
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back exactly, and it
    // ignores the locale, so the point never becomes a comma. The fixed format rules out an
    // exponent.
    const auto res = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    // A whole number such as 127 comes out without a point and becomes "127.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QUrl coord2AddressUrl(const QString &host, double latitude, double longitude)
{
    QUrl url(QStringLiteral("https://%1/v2/local/geo/coord2address.json").arg(host));
    QUrlQuery query;
    // The service takes x as longitude and y as latitude, the reverse of this function's argument
    // order.
    query.addQueryItem(QStringLiteral("x"), coordinateText(longitude));
    query.addQueryItem(QStringLiteral("y"), coordinateText(latitude));
    url.setQuery(query);
    return url;
}

Address addressFromCoord2Address(AddressType type, double latitude, double longitude, int status,
                                 std::string_view body)
{
    // Built before anything is parsed, so each early return below hands back the same complete
    // address.
    Address fallback = Address::empty(type);
    fallback.addressFormat = AddressFormat::none;
    fallback.latitude = latitude;
    fallback.longitude = longitude;
    fallback.addr1 = "위도/경도";
    fallback.addr2 = "(" + coordinateText(latitude).toStdString() + "/" +
                     coordinateText(longitude).toStdString() + ")";
    if (status != 200)
        return fallback;

    json::JsonDocument doc;
    if (!doc.parse(body))
        return fallback;
    json::ObjectReader root(doc.root(), "coord2address");
    const auto meta = root.object("meta");
    const auto documents = root.array("documents");
    if (!meta || !documents)
        return fallback;
    json::ObjectReader metaReader(*meta, "meta");
    // The size is tested besides total_count, because the first document is taken without a
    // further check.
    if (metaReader.integer("total_count") <= 0 || !metaReader.ok() || documents->size() == 0)
        return fallback;

    json::ObjectReader first(documents->at(0).value_unsafe(), "document");
    const auto road = first.optionalObject("road_address");
    const auto parcel = first.optionalObject("address");
    if (!first.ok() || (!road && !parcel))
        return fallback;

    // Starts from the fallback to keep the type and coordinates; its placeholder texts are cleared
    // so that they cannot mix with real ones.
    Address a = fallback;
    a.addr1.clear();
    a.addr2.clear();
    std::string buildingName;
    if (road) {
        json::ObjectReader r(*road, "road_address");
        // Read even when a parcel address exists, since the building name comes only from the road
        // part. An unreadable road part therefore gives the fallback although the parcel part
        // might be fine.
        buildingName = r.text("building_name");
        if (!parcel) {
            a.addressFormat = AddressFormat::road;
            a.addr1 = r.text("address_name");
            a.addrSi = r.text("region_1depth_name");
            a.addrGu = r.text("region_2depth_name");
            a.addrDong = r.text("region_3depth_name");
        }
        if (!r.ok())
            return fallback;
    }
    if (parcel) {
        json::ObjectReader p(*parcel, "address");
        a.addressFormat = AddressFormat::jibeon;
        a.addr1 = p.text("address_name");
        a.addrSi = p.text("region_1depth_name");
        a.addrGu = p.text("region_2depth_name");
        a.addrDong = p.text("region_3depth_name");
        a.addrJibeon = a.addr1;
        if (!p.ok())
            return fallback;
    }
    // Stays empty when the reply has no road address.
    a.addr2 = buildingName;
    a.keyword = buildingName;
    a.desc = a.addr1;
    return a;
}

void requestAddressByPosition(ServerTransport &transport, const QString &host,
                              const QByteArray &authorization, AddressType type, double latitude,
                              double longitude, std::function<void(Address)> done)
{
    transport.get(coord2AddressUrl(host, latitude, longitude), {{"Authorization", authorization}},
                  [type, latitude, longitude, done = std::move(done)](const HttpReply &reply) {
                      done(addressFromCoord2Address(
                          type, latitude, longitude, reply.status,
                          std::string_view(reply.body.constData(), reply.body.size())));
                  });
}

} // namespace tavlin
