/*
 * Runs the call editor's address search, from the typed text to the chosen place. Text waits out
 * the typing pause, then goes out as a keyword request; its hits are added to one list, and an
 * empty first page leads on to the address search. Requests are numbered so that a late reply
 * cannot mix into a newer search. Taking a hit, or a point on its map, ends in onAddressSelected,
 * which emits the choice for the current target.
 */
#include "scenes/editor/address_search.h"

#include <QDebug>
#include <QPointer>

#include "core/home/app_config.h"
#include "core/net/geocoding.h"
#include "core/net/server_transport.h"

namespace tavlin {

// currentPosition, addressAt and timers stay unset here. Until the host sets them, keyword
// requests carry no position, a point on the map cannot be taken and the search times its pause
// itself.
AddressSearchServices AddressSearchServices::overTransport(ServerTransport &transport, const AppConfig &config,
                                                          const QString &restApiKey)
{
    AddressSearchServices services;
    services.host = config.addressHost;
    services.authorization = (config.addressAuthScheme + QLatin1Char(' ') + restApiKey).toUtf8();
    services.get = [transport = QPointer<ServerTransport>(&transport)](const QString &url, const QByteArray &authorization,
                                                                       Reply reply) {
        // The transport may be destroyed before the search; the request is then answered at once
        // with status 0, so the search does not stay pending.
        if (!transport) {
            reply(0, {});
            return;
        }
        // The URL must arrive already percent-encoded, as strict mode rejects malformed input
        // instead of repairing it.
        transport->get(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode),
                       {{QByteArrayLiteral("Authorization"), authorization}},
                       [reply = std::move(reply)](const HttpReply &r) { reply(r.status, r.body); });
    };
    return services;
}

// m_timers is bound from the member m_services, as the parameter has been moved from. Both
// m_services and m_ownTimers are declared before it and so exist by then.
AddressSearch::AddressSearch(AddressSearchServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_timers(m_services.timers ? *m_services.timers : m_ownTimers)
{
}

AddressSearch::~AddressSearch()
{
    // The timer's callback holds a bare this, and the host's timers may outlive the search, so a
    // pending pause must be stopped here.
    m_timers.stop(m_timerName);
}

void AddressSearch::beginSearch(const QString &text)
{
    m_pendingText = text;
    // The callback reads m_pendingText when it fires, so the search uses the last text given.
    m_timers.start(m_timerName, kDebounceMs, [this] { searchByKeyword(m_pendingText, 1); });
}

void AddressSearch::searchByKeyword(const QString &keyword, int page)
{
    // Typing a letter and deleting it again gives the same keyword, which keeps the present hits
    // and selection. Further pages pass, as they repeat the keyword on purpose.
    if (page == 1 && keyword == m_searchKeyword)
        return;
    m_isKeywordSearch = true;
    m_searchPage = page;
    if (page == 1) {
        m_searchKeyword = keyword;
        m_hasMoreResults = false;
        m_addressItems.clear();
        m_selected.reset();
        emit changed(true);
    }
    send(AddressSearchKind::keyword, page);
}

// Page 1 does not empty the list, since hits are appended; the fallback in onReply comes here only
// when there are none.
void AddressSearch::searchByAddress(int page)
{
    m_isKeywordSearch = false;
    m_searchPage = page;
    if (page == 1) {
        m_hasMoreResults = false;
        emit changed(false);
    }
    send(AddressSearchKind::address, page);
}

void AddressSearch::onNextPressed()
{
    // One page at a time, so no page's hits are lost to the next one's request.
    if (m_pending)
        return;
    if (m_isKeywordSearch)
        searchByKeyword(m_searchKeyword, m_searchPage + 1);
    else
        searchByAddress(m_searchPage + 1);
}

void AddressSearch::send(AddressSearchKind kind, int page)
{
    // Only a keyword search is ranked by position, so the host is not asked for one in an address
    // search.
    const auto position = kind == AddressSearchKind::keyword && m_services.currentPosition
        ? m_services.currentPosition()
        : std::nullopt;
    const QString url = addressSearchUrl(kind, m_services.host, m_searchKeyword, page, position);
    qDebug().noquote() << (kind == AddressSearchKind::keyword ? "keyword.json:" : "address.json:") << url;
    const quint64 seq = ++m_requestSeq;
    // Set before the request goes out, because get may answer within the call, as it does when the
    // transport is gone.
    m_pending = true;
    m_services.get(url, m_services.authorization,
                   [self = QPointer<AddressSearch>(this), seq, kind, page](int status, const QByteArray &body) {
                       // With requests 4 and 5 sent, the reply to 4 finds m_requestSeq at 5 and is
                       // dropped. The pending check also drops a second answer to the same
                       // request.
                       if (self && seq == self->m_requestSeq && self->m_pending)
                           self->onReply(kind, page, status, body);
                   });
}

void AddressSearch::onReply(AddressSearchKind kind, int page, int status, const QByteArray &body)
{
    // Cleared first, as the fallback below may send a new request that sets it again.
    m_pending = false;
    if (status == 200) {
        auto reply = readAddressSearchReply(kind, body);
        if (reply) {
            for (Address &hit : reply->hits)
                m_addressItems.push_back(AddressItem{std::move(hit)});
            m_hasMoreResults = !reply->isEnd;
            if (reply->skipped)
                qWarning("address search: %d hits without a position left out", reply->skipped);
            emit changed(false);
        } else {
            qWarning("address search: %s", reply.error().c_str());
        }
    }
    // An empty list can also mean a failed request or an unreadable body, so these lead to the
    // address search too. The check on kind keeps an address search without hits from starting
    // itself again.
    if (kind == AddressSearchKind::keyword && page == 1 && m_addressItems.empty())
        searchByAddress(1);
}

void AddressSearch::toggleAddressItem(int index)
{
    if (!validIndex(index))
        return;
    AddressItem &item = m_addressItems[size_t(index)];
    const bool open = !item.mapOpen;
    // With row 2 open, a tap on row 5 closes 2 and opens 5. A second tap on 5 closes it and
    // forgets its chosen point, but leaves it selected.
    if (open && m_selected && *m_selected != index)
        m_addressItems[size_t(*m_selected)].mapOpen = false;
    if (!open)
        item.herePosition.reset();
    item.mapOpen = open;
    item.hereVisible = false;
    m_selected = index;
    emit changed(false);
}

void AddressSearch::onCenterChanged(int index, const LatLng &position)
{
    if (!validIndex(index))
        return;
    AddressItem &item = m_addressItems[size_t(index)];
    item.herePosition = position;
    // The point is kept at any distance; only its button depends on it: 7.9 m hides it and 8.0 m
    // shows it.
    const double metres = getDistance(item.address.latitude, item.address.longitude, position.lat, position.lng);
    item.hereVisible = metres >= kHereMinimumMetres;
    emit changed(false);
}

void AddressSearch::onSelectPressed(int index)
{
    if (validIndex(index))
        onAddressSelected(index, m_addressItems[size_t(index)].address);
}

void AddressSearch::onSelectHerePressed(int index)
{
    if (!validIndex(index) || !m_addressItems[size_t(index)].herePosition || !m_services.addressAt)
        return;
    // Point and hit are copied because the answer may come after a new search has replaced the
    // list.
    const LatLng point = *m_addressItems[size_t(index)].herePosition;
    const Address hit = m_addressItems[size_t(index)].address;
    m_services.addressAt(point, [self = QPointer<AddressSearch>(this), index, hit](const Address &found) {
        if (!self)
            return;
        // The hit's state is updated only when it is still listed where it was.
        const bool listed = self->validIndex(index) && self->m_addressItems[size_t(index)].address == hit;
        // If the hit is gone or has moved, the found address is still taken, but no row's state is
        // touched.
        self->onAddressSelected(listed ? std::optional<int>(index) : std::nullopt, found);
    });
}

// The address is taken by value, so it stays valid even if a handler of changed alters the list it
// came from. The name falls back from the address's keyword to getKeyword() and then to the search
// text.
void AddressSearch::onAddressSelected(std::optional<int> index, Address address)
{
    QString name = QString::fromStdString(address.keyword);
    if (name.isEmpty())
        name = QString::fromStdString(address.getKeyword());
    if (name.isEmpty())
        name = m_searchKeyword;

    // Targets 1 to 3 share the via type and are told apart by the target number in the choice. Any
    // number outside 0 to 4 leaves the type empty, and then no choice is emitted.
    std::optional<AddressType> type;
    switch (m_searchTarget) {
    case 0: type = AddressType::start; break;
    case 1:
    case 2:
    case 3: type = AddressType::via; break;
    case 4: type = AddressType::destination; break;
    default: break;
    }

    if (index) {
        AddressItem &item = m_addressItems[size_t(*index)];
        item.mapOpen = false;
        item.hereVisible = false;
        item.herePosition.reset();
        m_selected = index;
    }
    m_hasMoreResults = false;
    // The list's new state is announced before the choice, so a handler of addressSelected already
    // finds the map closed and no further pages on offer.
    emit changed(false);
    if (type) {
        address.addressType = *type;
        emit addressSelected(AddressChoice{m_searchTarget, std::move(address), name, m_searchKeyword});
    }
}

} // namespace tavlin
