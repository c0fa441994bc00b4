/*
 * Builds the request URL for one page of a keyword or address search and turns the reply body into
 * Address records. The two halves share only the search kind: the kind that chose the URL has to
 * be passed again when the body is read, because the two searches return documents of different
 * shapes. A reply with a broken frame fails as a whole, while a single unreadable document is
 * counted and dropped, so one bad hit does not cost the page.
 */
#include "scenes/editor/address_search_documents.h"

#include <QUrl>

#include "core/net/geocoding.h"
#include "records/json_rules.h"

namespace tavlin {

namespace {

// Keyword hit: a place with its parcel-number and road-name address.
std::optional<Address> keywordHit(json::Element document)
{
    json::ObjectReader reader(document, "keyword document");
    const std::string parcel = reader.text("address_name");
    const std::string road = reader.text("road_address_name");
    const std::string place = reader.textOrEmpty("place_name");
    const std::string x = reader.text("x");
    const std::string y = reader.text("y");
    const auto longitude = json::parseReal(x);
    const auto latitude = json::parseReal(y);
    // One check covers all the reads above. The coordinates arrive as text, so a hit whose x or y
    // does not parse as a number is dropped too.
    if (!reader.ok() || !longitude || !latitude) {
        return std::nullopt;
    }
    Address a = Address::empty(AddressType::general);
    // The parcel address wins when both are there. With a parcel address, addr1 holds it and the
    // format is jibeon; with an empty one, addr1 holds the road address and the format is road.
    a.addressFormat = parcel.empty() ? AddressFormat::road : AddressFormat::jibeon;
    a.addr1 = parcel.empty() ? road : parcel;
    a.addr2 = place;
    a.latitude = *latitude;
    a.longitude = *longitude;
    a.addrJibeon = parcel;
    a.keyword = place;
    a.desc = a.addr1;
    a.setSiGuDong(parcel);
    return a;
}

// Address hit: a parcel-number address, with the building of its road address when there is one.
std::optional<Address> addressHit(json::Element document)
{
    json::ObjectReader reader(document, "address document");
    const auto parcelElement = reader.object("address");
    const auto roadElement = reader.optionalObject("road_address");
    if (!reader.ok()) {
        return std::nullopt;
    }
    // The element is dereferenced only after the check above, which also rejects a document
    // without an "address" object.
    json::ObjectReader parcel(*parcelElement, "address");
    const std::string name = parcel.textOrEmpty("address_name");
    const auto longitude = json::parseReal(parcel.textOrEmpty("x"));
    const auto latitude = json::parseReal(parcel.textOrEmpty("y"));
    std::string dong = parcel.has("region_3depth_h_name") ? parcel.textOrEmpty("region_3depth_h_name")
                                                           : parcel.textOrEmpty("region_3depth_name");
    std::string building;
    if (roadElement) {
        json::ObjectReader road(*roadElement, "road_address");
        building = road.textOrEmpty("building_name");
        // A road address that fails to read is recorded as the parcel reader's error, so the check
        // below rejects the whole hit instead of giving it a blank building.
        if (!road.ok())
            parcel.fail("road_address", road.error());
    }
    if (!parcel.ok() || !longitude || !latitude) {
        return std::nullopt;
    }
    Address a = Address::empty(AddressType::general);
    a.addressFormat = AddressFormat::jibeon;
    a.addr1 = name;
    a.addr2 = building;
    a.latitude = *latitude;
    a.longitude = *longitude;
    a.addrSi = parcel.textOrEmpty("region_1depth_name");
    a.addrGu = parcel.textOrEmpty("region_2depth_name");
    a.addrDong = std::move(dong);
    a.addrJibeon = name;
    a.keyword = building;
    a.desc = name;
    return a;
}

} // namespace

QString encodeUriComponent(const QString &text)
{
    // Qt already leaves letters, digits and - . _ ~ alone; the second argument adds the other
    // characters to keep. A space becomes %20 and & becomes %26, so a keyword cannot end the query
    // value early. The result is pure ASCII, which Latin-1 reads without loss.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString addressSearchUrl(AddressSearchKind kind, const QString &host, const QString &keyword, int page,
                         const std::optional<LatLng> &position)
{
    QString url = QStringLiteral("https://") + host;
    if (kind == AddressSearchKind::keyword) {
        // The keyword goes in last because its escapes look like place markers: a "%20" inserted
        // first could be replaced by the next arg() call.
        url += QStringLiteral("/v2/local/search/keyword.json?sort=accuracy&page=%1&query=%2")
                   .arg(page)
                   .arg(encodeUriComponent(keyword));
        // x is the longitude and y the latitude. Only the keyword search uses the position.
        if (position)
            url += QStringLiteral("&x=") + coordinateText(position->lng) + QStringLiteral("&y=")
                + coordinateText(position->lat);
    } else {
        url += QStringLiteral("/v2/local/search/address.json?page=%1&query=%2").arg(page).arg(encodeUriComponent(keyword));
    }
    return url;
}

Expected<AddressSearchPage> readAddressSearchReply(AddressSearchKind kind, const QByteArray &body)
{
    json::JsonDocument document;
    if (!document.parse(std::string_view(body.constData(), size_t(body.size()))))
        return Expected<AddressSearchPage>::failure(document.error());
    json::ObjectReader reply(document.root(), "search reply");
    const auto documents = reply.array("documents");
    const auto meta = reply.object("meta");
    AddressSearchPage page;
    if (meta) {
        json::ObjectReader metaReader(*meta, "meta");
        page.isEnd = metaReader.flag("is_end");
        if (!metaReader.ok())
            reply.fail("meta", metaReader.error());
    }
    if (!reply.ok())
        return Expected<AddressSearchPage>::failure(reply.error());

    // Reached only when the reply passed its check, so documents holds an array. An empty array
    // gives a page without hits, not an error.
    for (const json::Element document : *documents) {
        auto hit = kind == AddressSearchKind::keyword ? keywordHit(document) : addressHit(document);
        if (hit)
            page.hits.push_back(std::move(*hit));
        else
            ++page.skipped;
    }
    return page;
}

} // namespace tavlin
