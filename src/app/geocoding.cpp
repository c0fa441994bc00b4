/*
 * Computes the distance between two coordinates and builds the address lookup URL, with the
 * coordinates as plain decimal text.
 */
#include "app/geocoding.h"

#include <QUrlQuery>

#include <charconv>
#include <cmath>

namespace tavlin {

double getDistance(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double kRadius = 6378137.0;
    constexpr double kPi = 3.141592653589793;
    const auto rad = [](double deg) { return deg * kPi / 180.0; };
    // One degree along a meridian gives b = 0 and a = sin²(0.5°), so the result is radius * pi /
    // 180, about 111319 m.
    const double a = std::pow(std::sin((rad(lat2) - rad(lat1)) / 2), 2);
    const double b = std::pow(std::sin((rad(lng2) - rad(lng1)) / 2), 2);
    return 2 * kRadius * std::asin(std::sqrt(a + b * std::cos(rad(lat1)) * std::cos(rad(lat2))));
}

QString coordinateText(double degrees)
{
    char buf[64];
    // Fixed format keeps exponents out of the text. Without a precision the fewest digits are
    // written, so 127.0 comes out as "127" and gets its ".0" below.
    const auto res = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QUrl coord2AddressUrl(const QString &host, double latitude, double longitude)
{
    QUrl url(QStringLiteral("https://%1/v2/local/geo/coord2address.json").arg(host));
    QUrlQuery query;
    // x is the longitude, the reverse of the parameter order.
    query.addQueryItem(QStringLiteral("x"), coordinateText(longitude));
    query.addQueryItem(QStringLiteral("y"), coordinateText(latitude));
    url.setQuery(query);
    return url;
}

} // namespace tavlin
