#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/screen_base/named_timers.h"
#include "map/lat_lng.h"
#include "records/call/address.h"
#include "scenes/editor/address_search_documents.h"

namespace tavlin {

struct AppConfig;
class ServerTransport;

// One hit of the address search.
struct AddressItem final
{
    Address address;
    bool mapOpen = false;
    bool hereVisible = false;
    std::optional<LatLng> herePosition{}; // the point chosen on the hit's map
};

// A place taken from the search into one of the call's five places.
struct AddressChoice final
{
    int target = 0;  // 0 start, 1-3 via 1-3, 4 destination
    Address address; // its type set for the target
    QString name;    // for the place's name field
    QString searchKeyword; // for the place's search field when it is empty
};

// What the search needs from its host.
struct AddressSearchServices final
{
    using Reply = std::function<void(int status, const QByteArray &body)>;

    QString host;           // the address service, "host[:port]"
    QByteArray authorization; // the Authorization header's value: scheme word, blank, REST API key
    // GET with the Authorization header; answers exactly once (status 0: no reply).
    std::function<void(const QString &url, const QByteArray &authorization, Reply)> get;
    // The PC's position when known; ranks keyword hits around it.
    std::function<std::optional<LatLng>()> currentPosition;
    // The address at a point, with the wait dialog; never absent.
    std::function<void(const LatLng &, std::function<void(const Address &)>)> addressAt;
    // The typing pause is timed here (virtual in tests); its own on the event loop when not given.
    NamedTimers *timers = nullptr;

    // The configured address service over the app's transport, with the staff's REST API
    // key; currentPosition and addressAt are the host's to set.
    static AddressSearchServices overTransport(ServerTransport &transport, const AppConfig &config,
                                               const QString &restApiKey);
};

// The call editor's address search: keyword search first, the address search when page 1
// finds nothing, further pages on request, and taking a hit (or a point moved to on its
// map) into the place the search was started for. Only the reply to the latest request is
// taken; replies of an earlier search or page are dropped.
class AddressSearch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressSearch)

public:
    static constexpr int kDebounceMs = 800;
    // The map centre must move this far from the hit before its point can be taken.
    static constexpr double kHereMinimumMetres = 8.0;

    explicit AddressSearch(AddressSearchServices services, QObject *parent = nullptr);
    ~AddressSearch() override;

    // The place the hits go to (0 start, 1-3 via, 4 destination).
    void setSearchTarget(int target) { m_searchTarget = target; }
    int searchTarget() const { return m_searchTarget; }

    // A search text was typed or entered: searched once typing pauses.
    void beginSearch(const QString &text);
    void searchByKeyword(const QString &keyword, int page);
    void searchByAddress(int page);
    // "더 보기": the next page of the search that gave the hits.
    void onNextPressed();

    // A tap on a hit's row: opens its map (closing another one) or closes it.
    void toggleAddressItem(int index);
    // The hit's map was moved; "여기" shows once the centre is 8 m or more from the hit.
    void onCenterChanged(int index, const LatLng &position);
    // "선택": the hit's address.
    void onSelectPressed(int index);
    // "여기": the address at the moved-to point.
    void onSelectHerePressed(int index);

    const QString &searchKeyword() const { return m_searchKeyword; }
    int searchPage() const { return m_searchPage; }
    bool isKeywordSearch() const { return m_isKeywordSearch; }
    bool hasMoreResults() const { return m_hasMoreResults; }
    bool isSearching() const { return m_pending; }
    const std::vector<AddressItem> &addressItems() const { return m_addressItems; }
    std::optional<int> selectedIndex() const { return m_selected; }

signals:
    // The hits or their state changed; listReplaced when a new search emptied the list.
    void changed(bool listReplaced);
    // A place was chosen: the host fills the place, closes the result region and
    // recomputes the distance and fee.
    void addressSelected(const tavlin::AddressChoice &choice);

private:
    void send(AddressSearchKind kind, int page);
    void onReply(AddressSearchKind kind, int page, int status, const QByteArray &body);
    void onAddressSelected(std::optional<int> index, Address address);
    bool validIndex(int index) const { return index >= 0 && size_t(index) < m_addressItems.size(); }

    AddressSearchServices m_services;
    QtNamedTimers m_ownTimers;
    NamedTimers &m_timers;
    // Its own name: editors may share their host's timers.
    const QString m_timerName = QStringLiteral("addressSearch:") + QString::number(quintptr(this), 16);
    QString m_pendingText;
    int m_searchTarget = 0;
    QString m_searchKeyword;
    int m_searchPage = 0;
    bool m_isKeywordSearch = true;
    bool m_hasMoreResults = false;
    std::vector<AddressItem> m_addressItems;
    std::optional<int> m_selected;
    quint64 m_requestSeq = 0;
    bool m_pending = false;
};

} // namespace tavlin
