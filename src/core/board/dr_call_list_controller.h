#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "core/screen_base/command_reply.h"
#include "core/screen_base/screen_host.h"
#include "core/board/dr_call_list_filters.h"
#include "core/screen_base/model_scene_arguments.h"
#include "records/field_decoder.h"
#include "records/json_rules.h"
#include "records/call/call_customer.h"
#include "records/call/dr_call_item.h"

namespace tavlin {

enum class BoardTimer { reserve, countdown, minute };

// The call board's state and refresh loop: the search guarded to one request in flight,
// the reply read into rows (one parser, its buffers kept while the refresh loop runs), the
// client-side filters and counts, the reserve / countdown / minute timers, pause and resume,
// and the row selection with its loaded call. Commands, notices, alerts, timers and the clock
// come from the board's host; a search runs only while DataHome::selectSceneId names the
// board.
//
// Decided: a reply that arrives while the board is paused starts no timer, and after a
// missing or unreadable list reply with auto refresh on the loop keeps trying every 5 s
// (the label then says the list is stale). A refused reply ends the loop after its alert
// until the user toggles auto refresh or the board is resumed.
class DrCallListController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListController)

public:
    static constexpr int kReserveMs = 5000;
    static constexpr int kCountdownMs = 1000;
    static constexpr int kMinuteMs = 60000;
    static constexpr int kCardPaymentsDelayMs = 2000;
    static constexpr int kDriversDelayMs = 100;
    static constexpr int kCountdownStart = 5;

    // decoder: how the loaded call's protected fields are read; none: DataHome's.
    explicit DrCallListController(ScreenHost &host, FieldDecoder decoder = {}, QObject *parent = nullptr);

    // The host timer's name of a board timer.
    static QString timerName(BoardTimer timer);

    // Start-up: buttons, dates, the callable branches ("11,12"), the first search and the
    // delayed loads.
    void onInitState(const QString &branchIds, int signedInIdstaff);
    void onResumed();
    void onPaused();
    void onDispose();

    void onSearchSelect();
    void onCallListReceived(ReplyBytes reply);
    void onAutoSearchToggled(bool on);
    void onFilterChanged();
    void onStateButtonSelected(int index);
    void onPeriodSelected(PeriodItem item);

    // Filter inputs; each runs the filter.
    void setTelnoFilter(const QString &text);
    void setStartFilter(const QString &text);
    void setOrderNoFilter(const QString &text);
    void setOnlyMine(bool on);
    void setOnlyCardPay(bool on);
    // The date fields as typed or picked; the next search sends their trimmed texts.
    void setDateBeginText(const QString &text);
    void setDateEndText(const QString &text);

    // A tap on a row: selects it (loading its call when not loaded) or, tapped again,
    // clears the selection.
    void _onDrCallItemSelected(int iddrcall);
    // Whether a call is open in an editor tab: tapping its selected row keeps it selected.
    void setOpenCallCheck(std::function<bool(int)> isOpen) { m_isCallOpen = std::move(isOpen); }
    // "DRCALLGET": the row's call (re)loaded.
    void fetchCall(int iddrcall);
    void onDrCallInfoReceived(ReplyBytes reply);
    // Puts a changed copy of a row's loaded call in place (an external driver saved); a
    // call whose row is gone or not loaded changes nothing.
    void patchLoadedCall(std::shared_ptr<const DrCall> call);
    // Changes one row in place (a payment applied to its call); a row that is gone changes
    // nothing.
    void patchRow(int iddrcall, const std::function<void(DrCallItem &)> &edit);

    const QList<StateButtonItem> &stateButtons() const { return m_stateButtons; }
    const QDateTime &dateBegin() const { return m_dateBegin; }
    const QDateTime &dateEnd() const { return m_dateEnd; }
    const QString &dateBeginText() const { return m_dateBeginText; }
    const QString &dateEndText() const { return m_dateEndText; }
    bool onlyMine() const { return m_filter.onlyMine; }
    bool onlyCardPay() const { return m_filter.onlyCardPay; }
    bool autoSearch() const { return m_autoSearch; }
    int countdown() const { return m_countdown; }
    bool isRequesting() const { return m_isRequesting; }
    bool isStale() const { return m_stale; }
    bool isPaused() const { return m_paused; }
    // The last list's parse buffers are kept for the next read (only while the loop runs).
    bool keepsListParse() const { return m_docHoldsList; }
    QString autoRefreshText() const { return autoRefreshLabel(m_autoSearch, m_countdown, m_stale); }
    const QString &branchIds() const { return m_branchIds; }
    const std::vector<DrCallItemPtr> &callItems() const { return m_callItems; }
    const std::vector<DrCallItemPtr> &filteredCallItems() const { return m_filtered; }
    const StateCounts &stateCounts() const { return m_stateCounts; }
    const std::vector<CallCustomer> &callCustomers() const { return m_callCustomers; }
    int selectedId() const { return m_selectedId; }
    // The selected row as it stands in the list, or none.
    DrCallItemPtr selectedItem() const;

signals:
    void rowsChanged();
    void callCustomersChanged();
    // The refresh button's text or face changed (countdown tick, auto on/off, stale).
    void refreshStateChanged();
    // An input the board shows changed through its setter: the state buttons, the period,
    // the toggles or the text filters (the typed date texts are the fields' own).
    void changed();
    void selectionChanged();
    // The selected row's call was (re)loaded: the selection-bound inputs follow it.
    void selectCallChanged(std::shared_ptr<const tavlin::DrCall> call);
    // Due moments of the other board parts: the driver list and position 100 ms after
    // start, the card payments not yet applied 2 s after start and each minute.
    void driversDue();
    void cardPaymentsDue();

private:
    // A reply told by its length and two independently seeded hashes: a board's reply is
    // megabytes, too much to keep only to compare.
    struct ReplyDigest
    {
        qsizetype size = 0;
        std::size_t first = 0;
        std::size_t second = 0;
        static ReplyDigest of(const QByteArray &bytes);
        bool operator==(const ReplyDigest &) const = default;
    };
    void readCallList(const CommandReply &envelope, const ReplyDigest &digest);
    // Gives the list's parse buffers back, with the heap pages they freed.
    void releaseParser();
    void callListRefused(const CommandReply &reply);
    void readCall(DrCall call);
    // One run `ms` from now, bound to the board's life; each its own (a later one replaces none).
    void runLater(int ms, std::function<void()> run);
    bool isTimerActive(BoardTimer timer) const;
    void startTimer(BoardTimer timer, int ms, bool repeating, std::function<void()> fire);
    void stopTimer(BoardTimer timer);
    void reserveSearchList();
    void startCountdown();
    void stopRefreshTimers();
    void onTimer();
    void onTimerMin();
    void startMinuteTimer();
    void failedListReply();
    // A list was read (or stood unchanged): not stale, and the next refresh is due.
    void noteNewestWritten(const std::vector<DrCallItemPtr> &rows);
    void listRead();
    void replaceRow(DrCallItemPtr row);

    ScreenHost &m_host;
    FieldDecoder m_decoder;
    quint64 m_laterRuns = 0;
    json::JsonDocument m_doc;
    // m_doc holds a list's parse buffers.
    bool m_docHoldsList = false;
    QList<StateButtonItem> m_stateButtons;
    QDateTime m_dateBegin;
    QDateTime m_dateEnd;
    QString m_dateBeginText;
    QString m_dateEndText;
    CallFilter m_filter;
    QString m_branchIds;
    std::vector<DrCallItemPtr> m_callItems;
    std::vector<DrCallItemPtr> m_filtered;
    StateCounts m_stateCounts{};
    std::vector<CallCustomer> m_callCustomers;
    // The last list read whole; an identical reply changes nothing.
    std::optional<ReplyDigest> m_lastListReply;
    std::int64_t m_lastListResult = 0;
    int m_selectedId = 0;
    int m_countdown = 0;
    bool m_isRequesting = false;
    bool m_autoSearch = false;
    bool m_stale = false;
    bool m_paused = false;
    bool m_disposed = false;
    std::function<bool(int)> m_isCallOpen;
};

} // namespace tavlin
