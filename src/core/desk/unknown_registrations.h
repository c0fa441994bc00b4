#pragma once

#include "common/uptime_clock.h"
#include "core/editor/call_view_lookup.h"
#include "records/call/dr_call.h"

#include <QDateTime>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavlin {

// A registration sent whose reply was lost and whose look-up has not told whether the server
// stored it: sent again, it could send a second driver.
struct UnknownRegistration final
{
    // As it went: a 재접수 carries the call's own id. Only what a look-up and the operator's
    // question need is kept across a restart: branch, member, phone, call type, places, fee
    // and payment.
    DrCall sent;
    call_editor::ListedBefore before; // the branch's list right before it
    // A copy registered from a customer's call history (대기로 재접수): looked up on that
    // customer's calls, those listed before the sending ruled out.
    int idcustomer = 0;
    std::set<int> historyBefore;
    call_editor::DeskClocks clocks;   // the desk's clocks at the sending
    // Its reply is still awaited: kept from before the sending, so that a crash or a screen
    // ended meanwhile leaves it unknown rather than forgotten.
    bool inFlight = false;
    // Taken from the journal of an earlier run: its clocks counted another run's replies.
    bool earlierRun = false;
    // When it was kept, by the PC's uptime (no setting of the PC's clock moves it, and a
    // sleep does not stop it).
    UptimeClock::time_point kept;
    QDateTime since;    // this PC's clock when it was first kept
    quint64 keptBy = 0; // the screen that sent it, while that screen lives
};

// What a look-up told of a registration left unknown.
struct RegistrationTold final
{
    // operatorsWord: the operator had it sent again, or let it go, told it may be on the board.
    enum class Kind { stored, notStored, unknown, later, operatorsWord };
    Kind kind = Kind::unknown;
    int iddrcall = 0; // stored: the order it is
    // unknown because a read failed: looking again soon may tell, unlike a list read that
    // cannot.
    bool unread = false;
    // stored: its row as the look read it (its state and registration time), where it read one.
    std::optional<DrCallItem> row{};
    // Another look told it while this one read: this is what that look told.
    bool toldElsewhere = false;
    // stored: a look found the order by its values on the list (not the sending's own reply):
    // it stands for every tab of the trip.
    bool byLook = false;
};

// Emits what became of a registration left unknown, whoever looked it up: the screen that
// sent it follows its own.
class UnknownRegistrationEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnknownRegistrationEvents)

public:
    UnknownRegistrationEvents() = default;

signals:
    void changed();
    // It ended: stored as an order, or certainly not stored.
    void told(quint64 key, const tavlin::RegistrationTold &told);
};

// The desk's registrations left unknown, journaled in a file of their own beside the held
// payments' journal: they outlive the tab, the screen and the run that sent them. No screen owns one; the one
// that sent it keeps it only while it lives, so that leaving it asks first.
class UnknownRegistrations final
{
public:
    UnknownRegistrations() = delete;

    static UnknownRegistrationEvents &events();

    // The clock entries are kept by (tests move it on).
    static inline std::function<UptimeClock::time_point()> uptimeNow = &UptimeClock::now;
    // The days a look-up reads tell "not stored" only for a sending of this run, less than this
    // long ago: they are the days near the clocks now and at the sending, the day before the
    // server's now among them.
    static constexpr std::chrono::hours kCertainWithin{20};
    // Whether a look-up of it may conclude "not stored" from the days it read.
    static bool daysMayTell(const UnknownRegistration &entry);

    // Kept and journaled; its key. lastWriteOk() tells whether the journal took it.
    static quint64 keep(UnknownRegistration entry);
    static bool lastWriteOk();
    // Writes them again now (the window's close, before it promises the next sign-in).
    static bool writeAll();
    // Its reply was lost: no longer out, still unknown.
    static void landed(quint64 key);
    // A look-up told (`told` stored or not stored), or the operator chose to send again: it
    // ends.
    static void end(quint64 key, const RegistrationTold &told = {RegistrationTold::Kind::notStored});
    // A look found the call `iddrcall` (its row as read, where it read one) carrying the card
    // payment a registration was sent with (its reply in): that registration is stored as that
    // call, and ends.
    static void endCarrying(int idpaymentresult, int iddrcall, std::optional<DrCallItem> row = std::nullopt);
    static const UnknownRegistration *find(quint64 key);
    // What ended it, in this run: a look still reading when another told follows that.
    static std::optional<RegistrationTold> toldOf(quint64 key);
    // The screen that kept it as it ended (0: none), in this run: that screen tells what ended it.
    static quint64 keptByWhenEnded(quint64 key);
    // A look found the call of an entry stored after something else ended it (the operator's
    // word, a send over it): the order stands for its trip all the same, and is what told.
    static void foundOnceEnded(quint64 key, const RegistrationTold &told);
    // The orders looks found (`byLook`) in this run for entries of `toSend`'s trip (its phone and places,
    // none on both sides counting as the same) or of its call (재접수), newest first, each
    // once: a live order the next 접수 of that trip is asked about, whichever tab it is.
    static std::vector<RegistrationTold> ordersFoundFor(const DrCall &toSend);
    static bool any();

    // How an entry may be the call about to be sent. sending: the same call registered again
    // (its own row, 재접수); trip: the same places and phone (no phone on both sides counts as
    // the same); places: the same places, one side's phone unknown (withheld, or no longer read):
    // nothing tells it is the same customer.
    enum class SameAs { sending, trip, places };
    struct MayBe final
    {
        quint64 key = 0;
        SameAs as = SameAs::places;
    };
    // The entries that may be the call `toSend` is.
    static std::vector<MayBe> mayBe(const DrCall &toSend);
    // Those the screen `keeper` sent.
    static std::vector<quint64> keptBy(quint64 keeper);
    // Those no live screen keeps any more (their screen ended, or an earlier run).
    static std::vector<quint64> leftOver();
    // Those whose reply is in (lost): a look-up may tell them.
    static std::vector<quint64> lookable();
    // Those a live screen keeps.
    static std::vector<quint64> keptByLiveScreens();
    // Its screen ends: what it kept stays, kept by none (a reply still out is then heard by
    // nobody: unknown).
    static void leftBy(quint64 keeper);
    // The operator left every screen that keeps some (the menu replaces the page stack): none
    // keeps them from now on, before those screens are gone.
    static void leftByEveryScreen();

    // "010-5555-1001 강남역 → 서울역" for a new call, "호출 12" for a 재접수.
    static QString nameOf(quint64 key);
    // As short as still tells it on a chip whose name is `width` wide (as `advance` measures a
    // text): "010-5555-1001", "호출 12"; without a phone both places, each cut short
    // (shortPlaces).
    static QString shortNameOf(quint64 key, int width, const std::function<int(const QString &)> &advance);
    static QStringList names(const std::vector<quint64> &keys);
    static QStringList allNames();

    // The file's side: the entries as it writes them, and those an earlier run left (read back
    // as kept by none; a line that does not read is named in the returned list and skipped).
    static QJsonArray toJournal();
    static QStringList restore(const QJsonArray &journaled);
    // Every entry, and what looks told, dropped (tests): the journal keeps the entries for the
    // next sign-in.
    static void clear();

    // Sign-in: the member's file of them (beside the payment journal, under its lock) is read
    // back with those `carried` (what an earlier build wrote into the payment journal) not
    // taken from it before; each change is written there. `file` "" when the member's lock is
    // not this process's: none are read, and none can be written.
    struct Opened
    {
        QStringList alert; // for the sign-in: a file kept aside, lines that do not read
        bool carriedTaken = false; // `carried` are safely in the file: the payment journal may drop them
    };
    static Opened open(const QString &file, const QJsonArray &carried);
    // Sign-out: every entry dropped, the file kept for the next sign-in.
    static void close();
};

} // namespace tavlin
