#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "common/expected.h"
#include "map/lat_lng.h"
#include "records/call/address.h"

namespace tavlin {

// The address service's two searches, as the call editor asks them.
enum class AddressSearchKind { keyword, address };

// One page of hits and whether the service has more.
struct AddressSearchPage final
{
    std::vector<Address> hits;
    bool isEnd = true;
    int skipped = 0; // documents left out because their position was not a number
};

// "https://" + host + the search path and its query: keyword search
// "sort=accuracy&page=N&query=K[&x=LNG&y=LAT]", address search "page=N&query=K". The
// keyword is percent-encoded as a URI component.
QString addressSearchUrl(AddressSearchKind kind, const QString &host, const QString &keyword, int page,
                         const std::optional<LatLng> &position = std::nullopt);

// Encodes everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ).
QString encodeUriComponent(const QString &text);

// The reply body of a search: {"documents": [...], "meta": {"is_end": bool}}. A document the
// app cannot place is skipped; a body without that frame is an error.
Expected<AddressSearchPage> readAddressSearchReply(AddressSearchKind kind, const QByteArray &body);

} // namespace tavlin
