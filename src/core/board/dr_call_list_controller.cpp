/*
 * Keeps a call board's rows fresh by a loop of search, reply and timer. onSearchSelect sends one
 * list request. Its reply is skipped when its digest equals the last one, or else parsed into
 * shared row objects, which are filtered and counted. A good read arms a 5 s reserve timer that
 * searches again, and a failed one arms the same timer with the stale mark set. Rows are immutable
 * and shared by the full and the filtered list, so a change copies a row, swaps the copy in and
 * clears the stored digest. Pausing, disposing and turning auto refresh off stop the loop.
 */
#include "core/board/dr_call_list_controller.h"

#include "core/home/data_home.h"
#include "core/screen_base/reply_road.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavlin {

namespace {

void printLine(const QString &line)
{
    qDebug().noquote() << line;
}

QString trueFalse(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DrCallListController::ReplyDigest DrCallListController::ReplyDigest::of(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    // The same bytes are hashed under two seeds, and equality needs the size and both hashes to
    // match, so a changed reply of equal length is missed only if both hashes collide.
    return {bytes.size(), qHash(view, std::size_t(0x9e3779b97f4a7c15)),
            qHash(view, std::size_t(0x2545f4914f6cdd1d))};
}

DrCallListController::DrCallListController(ScreenHost &host, FieldDecoder decoder, QObject *parent)
    : QObject(parent), m_host(host), m_decoder(std::move(decoder)), m_stateButtons(initialStateButtons())
{
}

QString DrCallListController::timerName(BoardTimer timer)
{
    // The names are the keys under which start, stop and isActive meet in the host, so all three
    // must go through here. The minute case leaves the switch so that a value outside the enum
    // also gets a name.
    switch (timer) {
    case BoardTimer::reserve:
        return QStringLiteral("reserveTimer");
    case BoardTimer::countdown:
        return QStringLiteral("countdownTimer");
    case BoardTimer::minute:
        break;
    }
    return QStringLiteral("minuteTimer");
}

bool DrCallListController::isTimerActive(BoardTimer timer) const
{
    return m_host.timers().isActive(timerName(timer));
}

void DrCallListController::startTimer(BoardTimer timer, int ms, bool repeating, std::function<void()> fire)
{
    if (repeating)
        m_host.timers().startRepeating(timerName(timer), ms, std::move(fire));
    else
        m_host.timers().start(timerName(timer), ms, std::move(fire));
}

void DrCallListController::stopTimer(BoardTimer timer)
{
    m_host.timers().stop(timerName(timer));
}

void DrCallListController::runLater(int ms, std::function<void()> run)
{
    // The counter goes up before use, so on a fresh board onInitState's two delayed loads run as
    // later1 and later2.
    m_host.timers().start(QStringLiteral("later%1").arg(++m_laterRuns), ms, std::move(run));
}

DrCallItemPtr DrCallListController::selectedItem() const
{
    // Id 0 stands for no selection. A selected id can outlive its row: the result is then null,
    // and the row is found again if a later list brings the id back.
    if (m_selectedId == 0)
        return nullptr;
    for (const DrCallItemPtr &row : m_callItems)
        if (row->iddrcall == m_selectedId)
            return row;
    return nullptr;
}

// ---- life ----

void DrCallListController::onInitState(const QString &branchIds, int signedInIdstaff)
{
    // The buttons, dates and branches must be in place before onSearchSelect below, which reads
    // them for its request. The delayed loads and the minute timer start even when that search is
    // turned away.
    m_stateButtons = initialStateButtons();
    const DateRange range = initialDateRange(m_host.now());
    m_dateBegin = range.begin;
    m_dateEnd = range.end;
    m_dateBeginText = dateFieldText(m_dateBegin);
    m_dateEndText = dateFieldText(m_dateEnd);
    m_branchIds = branchIds;
    m_filter.signedInIdstaff = signedInIdstaff;
    emit changed();
    onSearchSelect();
    runLater(kDriversDelayMs, [this] { emit driversDue(); });
    runLater(kCardPaymentsDelayMs, [this] { emit cardPaymentsDue(); });
    startMinuteTimer();
}

void DrCallListController::onResumed()
{
    if (m_disposed)
        return;
    // Cleared before the search, because the reply handling reads m_paused to decide whether the
    // loop goes on.
    m_paused = false;
    // An active reserve timer means a refresh is already due. onPaused stopped it, so with auto
    // refresh on a real pause ends in an immediate search.
    if (!isTimerActive(BoardTimer::reserve) && m_autoSearch)
        onSearchSelect();
    // The minute timer first fires after a full 60 s, so a resumed board asks for the card
    // payments separately after 2 s.
    if (!isTimerActive(BoardTimer::minute)) {
        runLater(kCardPaymentsDelayMs, [this] { emit cardPaymentsDue(); });
        startMinuteTimer();
    }
}

void DrCallListController::onPaused()
{
    // A request in flight is not cancelled: its reply still updates the rows, and with m_paused
    // set onCallListReceived releases the parser again afterwards.
    m_paused = true;
    releaseParser();
    stopRefreshTimers();
    stopTimer(BoardTimer::minute);
}

void DrCallListController::onDispose()
{
    // Nothing clears this flag: from here on searches, resumes and replies return early.
    m_disposed = true;
    onPaused();
}

// ---- search ----

void DrCallListController::onSearchSelect()
{
    if (m_disposed)
        return;
    const SceneId recorded = DataHome::selectSceneId;
    // A search turned away here touches no timer. If the reserve timer fires on another scene, the
    // loop rests until a later call gets through, such as the one in onResumed.
    if (m_isRequesting || recorded != SceneId::callList) {
        printLine(QStringLiteral("============ onSearchSelect, no-act: isRequesting: ") +
                  trueFalse(m_isRequesting) + QStringLiteral(", ") + sceneIdText(recorded) +
                  QStringLiteral(" != SceneId.callList"));
        return;
    }
    // Set before the signal below, so slots already see the request. Each early return must clear
    // it, or every later search would be turned away.
    m_isRequesting = true;
    // The reserve timer must not fire during the request, and listRead starts a new round only
    // when it finds that timer inactive.
    stopRefreshTimers();
    m_countdown = 0;
    emit refreshStateChanged();
    // Both cancelled searches below leave the refresh timers stopped, so the notice is not
    // repeated every 5 s.
    if (m_branchIds.isEmpty()) {
        m_isRequesting = false;
        m_host.notice(QStringLiteral("해당 지사가 없어서 조회를 취소합니다"));
        return;
    }
    const QString states = selectedStatesText(m_stateButtons);
    if (states.isEmpty()) {
        m_isRequesting = false;
        m_host.notice(QStringLiteral("선택한 상태가 없어서 조회를 취소합니다"));
        return;
    }
    // The date texts are sent, not m_dateBegin and m_dateEnd, so typed dates count. m_isRequesting
    // stays set until the callback runs.
    m_host.commands().getCallList(m_branchIds, m_dateBeginText.trimmed(), m_dateEndText.trimmed(), states,
                                  {this, [this](ReplyBytes reply) { onCallListReceived(std::move(reply)); }});
}

void DrCallListController::onCallListReceived(ReplyBytes reply)
{
    // Cleared first, whatever the reply holds, so that a failed read cannot block the next search.
    m_isRequesting = false;
    if (m_disposed)
        return;
    // The same bytes as the last list read: every row stands as it is shown. A busy
    // office's board answers this way most of the time between two changes.
    std::optional<ReplyDigest> digest;
    // A null or empty reply gets no digest. The onData callback below dereferences the digest, so
    // it relies on running only for a reply that has bytes.
    if (reply && !reply->isEmpty()) {
        digest = ReplyDigest::of(*reply);
        // An empty m_lastListReply never equals a set digest, so clearing it forces a whole read.
        // A stale board also reads the reply whole, even if the bytes are the same.
        if (!m_stale && digest == m_lastListReply) {
            printLine(QStringLiteral("onCallListReceived, result: ") + QString::number(m_lastListResult));
            // Rows, filter and counts stay untouched and no rowsChanged goes out; only the stale
            // mark and the timers are renewed.
            return listRead();
        }
    }
    // Read into the board's one document: its parser and buffers serve the refresh loop.
    replyTo(ReplyRoad{
        .host = &m_host,
        .noReplyText = kNoReplyText,
        .onData = {this, [this, digest](
                             const CommandReply &envelope) { readCallList(envelope, *digest); }},
        .onRefused = {this, [this](const CommandReply &refusal) { callListRefused(refusal); }},
        .onNoReply = {this, [this] { failedListReply(); }},
        .doc = &m_doc})(std::move(reply));
    // Any reply with bytes counts, even one refused or not read, since the document was given to
    // it for parsing.
    m_docHoldsList = m_docHoldsList || digest;
    // Runs after the callbacks above, which still read from the document.
    if (!m_autoSearch || m_paused)
        releaseParser();
}

void DrCallListController::releaseParser()
{
    // Callers need not know whether a parse is held; without one, the costly heap trim is skipped
    // too.
    if (!m_docHoldsList)
        return;
    // The rows copy what they keep. The refresh loop reuses the parser's buffers every 5 s
    // (pages touched afresh cost more than the parse), so they go only when no read is due.
    m_doc.release();
    m_docHoldsList = false;
#if defined(__GLIBC__)
    // glibc keeps the freed megabytes of a whole board's parse resident; give them back.
    malloc_trim(0);
#endif
}

void DrCallListController::callListRefused(const CommandReply &reply)
{
    // The shown rows and the stored digest stay as they were. No timer is started, and
    // onSearchSelect had already stopped the old ones.
    printLine(QStringLiteral("onCallListReceived, result: ") + QString::number(reply.result()));
    m_host.alert(reply.message());
    // The server said no: asking again every 5 s would only stack the same alert.
    m_stale = false;
    emit refreshStateChanged();
}

void DrCallListController::readCallList(const CommandReply &envelope, const ReplyDigest &digest)
{
    printLine(QStringLiteral("onCallListReceived, result: ") + QString::number(envelope.result()));
    // Both lists read whole before either replaces the shown one.
    json::ObjectReader data(envelope.data(), "data");
    std::vector<DrCallItemPtr> rows;
    if (auto list = data.array("list")) {
        rows.reserve(list->size());
        // A row the list repeats keeps its object; only the selected row keeps its loaded
        // call through a list read.
        QHash<int, std::size_t> earlierAt;
        const auto earlierRow = [&](int iddrcall) -> DrCallItemPtr {
            // The row at the same position is tried first, so an unchanged order needs no hash.
            // Otherwise the map is built once: with 12, 11, 10 shown and 13, 12, 11 read, 13
            // misses 12 at index 0 and the map is filled; 12 then meets 11 at index 1 and is found
            // at 0 through the map.
            DrCallItemPtr earlier;
            if (rows.size() < m_callItems.size() && m_callItems[rows.size()]->iddrcall == iddrcall) {
                earlier = m_callItems[rows.size()];
            } else {
                if (earlierAt.isEmpty())
                    for (std::size_t i = 0; i < m_callItems.size(); ++i)
                        earlierAt.insert(m_callItems[i]->iddrcall, i);
                if (const auto at = earlierAt.constFind(iddrcall); at != earlierAt.cend())
                    earlier = m_callItems[*at];
            }
            // Null withholds the old object, and with it a loaded call that belongs to a row no
            // longer selected.
            return earlier && (!earlier->drCall || iddrcall == m_selectedId) ? earlier : nullptr;
        };
        for (json::Element element : *list) {
            auto row = DrCallItem::reread(element, earlierRow);
            if (!row.ok()) {
                // One bad row fails the whole list. rows.size() is its zero-based position, as
                // only good rows were pushed before it.
                data.fail("list", "item " + std::to_string(rows.size()) + ": " + row.error());
                break;
            }
            rows.push_back(std::move(row).value());
        }
    }
    std::vector<CallCustomer> callers;
    if (auto list = data.array("call")) {
        if (auto read = data.adopt("call", json::readList(*list, CallCustomer::fromJson)))
            callers = std::move(*read);
    }
    // No member has changed up to here, so on failure the old rows, callers and digest stand
    // together.
    if (!data.ok()) {
        printLine(QStringLiteral("onCallListReceived, list not read: ") +
                  QString::fromStdString(data.error()));
        m_host.notice(QStringLiteral("호출 목록을 읽을 수 없습니다. 잠시 후 다시 해 주세요"));
        return failedListReply();
    }
    // Must come before the move below, which empties rows.
    noteNewestWritten(rows);
    m_callItems = std::move(rows);
    if (callers != m_callCustomers) {
        m_callCustomers = std::move(callers);
        emit callCustomersChanged();
    }
    // Stored only after a whole read, and before rowsChanged goes out: a slot that patches a row
    // can then still clear it.
    m_lastListReply = digest;
    m_lastListResult = envelope.result();
    // m_filtered still points at the previous row objects until this rebuilds it.
    onFilterChanged();
    listRead();
}

void DrCallListController::noteNewestWritten(const std::vector<DrCallItemPtr> &rows)
{
    // The times the server wrote tell its clock where the reply's Date may be another
    // machine's; one row stamped ahead must not move it, so the newest few rows go, one
    // time a row, of each kind. The texts sort as the times do: only those few are read as
    // times.
    static constexpr std::size_t kNewest = 16;
    // The views borrow the rows' text, so the rows must stay unchanged until the times are read.
    const auto newestOf = [&rows](auto text) {
        std::vector<std::string_view> all;
        all.reserve(rows.size());
        for (const DrCallItemPtr &row : rows)
            all.push_back(text(*row));
        // The cut is clamped to the row count: 40 rows give 16 times, 3 rows give 3, and an empty
        // list gives none.
        const auto top = std::next(all.begin(), std::ptrdiff_t(std::min(kNewest, all.size())));
        std::partial_sort(all.begin(), top, all.end(), std::greater<>());
        std::vector<QDateTime> times;
        for (auto at = all.begin(); at != top; ++at)
            times.push_back(DrCallItem::serverTime(*at));
        return times;
    };
    // A row registered at 10:00 and updated at 10:30 adds 10:30 to the first list and 10:00 to the
    // second.
    m_host.serverClock().noteWritten(
        newestOf([](const DrCallItem &row) { return std::max(row.regdate(), row.updatedate()); }),
        newestOf([](const DrCallItem &row) { return row.regdate(); }), m_host.now());
}

void DrCallListController::listRead()
{
    // Cleared even when no timer starts, as after a manual search with auto refresh off.
    m_stale = false;
    if (m_autoSearch && !m_paused && !isTimerActive(BoardTimer::reserve)) {
        reserveSearchList();
        startCountdown();
    }
    emit refreshStateChanged();
}

void DrCallListController::failedListReply()
{
    // With auto refresh off or the board paused, a failure neither marks the list stale nor
    // retries.
    if (!m_autoSearch || m_paused || isTimerActive(BoardTimer::reserve))
        return;
    m_stale = true;
    reserveSearchList();
    startCountdown();
    emit refreshStateChanged();
}

// ---- timers ----

void DrCallListController::reserveSearchList()
{
    startTimer(BoardTimer::reserve, kReserveMs, false, [this] {
        // Stopped before the search, since other methods take an active reserve timer to mean a
        // refresh is still due, and onSearchSelect may return without stopping it.
        stopTimer(BoardTimer::reserve);
        if (m_autoSearch)
            onSearchSelect();
    });
}

void DrCallListController::startCountdown()
{
    // Started together with the reserve timer. The start value 5 times the 1000 ms tick equals the
    // 5000 ms reserve, so change these constants together or the label drifts from the real
    // refresh.
    startTimer(BoardTimer::countdown, kCountdownMs, true, [this] { onTimer(); });
    m_countdown = kCountdownStart;
}

void DrCallListController::stopRefreshTimers()
{
    // The minute timer is left running, so card payments stay due on their own rhythm during
    // searches.
    stopTimer(BoardTimer::reserve);
    stopTimer(BoardTimer::countdown);
}

void DrCallListController::onTimer()
{
    // There is no floor here: autoRefreshLabel shows a dot for any value below 1.
    --m_countdown;
    emit refreshStateChanged();
}

void DrCallListController::onTimerMin()
{
    emit cardPaymentsDue();
}

void DrCallListController::startMinuteTimer()
{
    startTimer(BoardTimer::minute, kMinuteMs, true, [this] { onTimerMin(); });
}

void DrCallListController::onAutoSearchToggled(bool on)
{
    m_autoSearch = on;
    if (on) {
        // With a request in flight no second one is needed: its reply finds m_autoSearch set and
        // starts the loop in listRead.
        if (!m_isRequesting)
            onSearchSelect();
    } else {
        // A reply still on its way is read later but arms no timer, because m_autoSearch is
        // already false.
        stopRefreshTimers();
        releaseParser();
        m_stale = false;
    }
    emit refreshStateChanged();
}

// ---- filters ----

void DrCallListController::onFilterChanged()
{
    // Filters the full list without a request, so loosening a filter brings rows back at once. The
    // counts come from the same filtered rows.
    FilterResult result = filterCallItems(m_callItems, m_filter);
    m_filtered = std::move(result.rows);
    m_stateCounts = result.counts;
    emit rowsChanged();
}

void DrCallListController::setTelnoFilter(const QString &text)
{
    // Trimmed, so a field holding only spaces filters nothing.
    m_filter.telno = text.trimmed();
    onFilterChanged();
    emit changed();
}

void DrCallListController::setStartFilter(const QString &text)
{
    m_filter.start = text.trimmed();
    onFilterChanged();
    emit changed();
}

void DrCallListController::setOrderNoFilter(const QString &text)
{
    m_filter.orderNo = text.trimmed();
    onFilterChanged();
    emit changed();
}

void DrCallListController::setOnlyMine(bool on)
{
    m_filter.onlyMine = on;
    onFilterChanged();
    emit changed();
}

void DrCallListController::setOnlyCardPay(bool on)
{
    m_filter.onlyCardPay = on;
    onFilterChanged();
    emit changed();
}

void DrCallListController::setDateBeginText(const QString &text)
{
    // Only the text changes: m_dateBegin keeps the value of the last chosen period.
    m_dateBeginText = text;
}

void DrCallListController::setDateEndText(const QString &text)
{
    m_dateEndText = text;
}

void DrCallListController::onStateButtonSelected(int index)
{
    // No search is started; the next one picks up the new states.
    toggleStateButton(m_stateButtons, index);
    emit changed();
}

void DrCallListController::onPeriodSelected(PeriodItem item)
{
    // Overwrites typed date texts as well, so that field and value agree again.
    const DateRange range = periodDateRange(item, m_host.now());
    m_dateBegin = range.begin;
    m_dateEnd = range.end;
    m_dateBeginText = dateFieldText(m_dateBegin);
    m_dateEndText = dateFieldText(m_dateEnd);
    emit changed();
}

// ---- selection ----

void DrCallListController::_onDrCallItemSelected(int iddrcall)
{
    if (m_selectedId != 0 && m_selectedId == iddrcall) {
        if (m_isCallOpen && m_isCallOpen(iddrcall)) {
            m_host.notice(QStringLiteral("수정중인 호출입니다"));
            return;
        }
        // The loaded call stays on the row until the next whole list read, so selecting it again
        // before then needs no request.
        m_selectedId = 0;
        emit selectionChanged();
        return;
    }
    m_selectedId = iddrcall;
    // Only the selected row keeps its loaded call through a list read: the next list is
    // read whole.
    m_lastListReply.reset();
    emit selectionChanged();
    const DrCallItemPtr row = selectedItem();
    // The id stays selected although no row holds it, and nothing is fetched.
    if (!row)
        return;
    if (row->drCall) {
        emit selectCallChanged(row->drCall);
        return;
    }
    fetchCall(iddrcall);
}

void DrCallListController::fetchCall(int iddrcall)
{
    // Several of these can be in flight at once: readCall matches each reply by the id inside it,
    // not by order.
    m_host.commands().getDrCallInfo(iddrcall,
                                    {this, [this](ReplyBytes reply) { onDrCallInfoReceived(std::move(reply)); }});
}

void DrCallListController::onDrCallInfoReceived(ReplyBytes reply)
{
    if (m_disposed)
        return;
    // Chosen anew for each reply, so DataHome's decoder is taken as it stands then.
    const FieldDecoder decoder = m_decoder ? m_decoder : DataHome::fieldDecoder();
    replyTo(m_host, kNoReplyText, [decoder](json::Element data) { return DrCall::fromJson(data, decoder); },
            {this, [this](DrCall call) { readCall(std::move(call)); }})(std::move(reply));
}

void DrCallListController::readCall(DrCall call)
{
    auto loaded = std::make_shared<const DrCall>(std::move(call));
    const auto it = std::find_if(m_callItems.begin(), m_callItems.end(),
                                 [&](const DrCallItemPtr &r) { return r->iddrcall == loaded->iddrcall; });
    // A list read in the meantime may have dropped the row; the loaded call is then discarded.
    if (it == m_callItems.end())
        return;
    // Both lists share the row as const, so the change is made on a copy.
    DrCallItem row = **it;
    row.state = loaded->state;
    row.setText(DrCallItem::Text::updatedate, loaded->updateDate.value_or(std::string()));
    // Without a payment the row keeps its listed amounts. With a card amount of 30000 and 10000
    // paid, unpaidCard becomes 20000.
    if (loaded->payment) {
        row.fee = loaded->payment->fee;
        row.payType = loaded->payment->payType;
        row.card = loaded->payment->card;
        row.unpaidCard = loaded->payment->card - loaded->payment->paidCard;
    }
    row.iddriver = loaded->driver ? loaded->driver->iddriver : 0;
    row.drCall = loaded;
    replaceRow(std::make_shared<const DrCallItem>(std::move(row)));
    // The selection may have moved on while the reply was under way; the row is still updated, but
    // no signal is sent for it.
    if (m_selectedId == loaded->iddrcall)
        emit selectCallChanged(loaded);
}

void DrCallListController::patchLoadedCall(std::shared_ptr<const DrCall> call)
{
    const auto it = std::find_if(m_callItems.begin(), m_callItems.end(),
                                 [&](const DrCallItemPtr &r) { return r->iddrcall == call->iddrcall; });
    if (it == m_callItems.end() || !(*it)->drCall)
        return;
    DrCallItem row = **it;
    // Moved only after the search above, which reads the id through call. The caller must pass a
    // non-null pointer.
    row.drCall = std::move(call);
    replaceRow(std::make_shared<const DrCallItem>(std::move(row)));
}

void DrCallListController::patchRow(int iddrcall, const std::function<void(DrCallItem &)> &edit)
{
    const auto it = std::find_if(m_callItems.begin(), m_callItems.end(),
                                 [&](const DrCallItemPtr &r) { return r->iddrcall == iddrcall; });
    if (it == m_callItems.end())
        return;
    DrCallItem row = **it;
    // The edit must leave iddrcall alone, because replaceRow finds the old row by it.
    edit(row);
    replaceRow(std::make_shared<const DrCallItem>(std::move(row)));
}

void DrCallListController::replaceRow(DrCallItemPtr row)
{
    // The rows no longer stand as the last list gave them: the next list is read whole.
    m_lastListReply.reset();
    // The shown rows stay until the next list or filter run; the counts follow the patch
    // at once, as a reload would count the new state.
    for (auto *list : {&m_callItems, &m_filtered})
        for (DrCallItemPtr &r : *list)
            if (r->iddrcall == row->iddrcall) {
                // Both lists get the same object. A row hidden by the filter is replaced in
                // m_callItems only.
                r = row;
                break;
            }
    m_stateCounts = countStates(m_filtered);
    emit rowsChanged();
}

} // namespace tavlin
