#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "common/expected.h"
#include "core/net/server_clock.h"
#include "core/net/server_commands.h"
#include "core/screen_base/lost_write.h"
#include "records/call/dr_call.h"
#include "records/call/dr_call_item.h"

namespace tavlin {
class ScreenHost;
}

// A registration whose reply was lost is looked up on the board's list. The list's times
// are the server's clock, which this PC's may be minutes or days off, and the reply's Date
// may be yet another machine's clock than the one the office writes regdate with; so no
// clock is trusted alone: the days around every clock the desk has are read, and a call is
// told not stored only when the days read certainly hold the server's day at the sending.
namespace tavlin::call_editor {

// The days of one read of the branch's list, by the dates of the calls' regdate.
struct CallDays final
{
    QDate first;
    QDate last;
};

// The most days one read of a look-up asks for: clocks far apart are read apart.
constexpr qint64 kMaxDaysPerRead = 5;

// Every clock the desk has at one moment.
struct DeskClocks final
{
    QDate pc;                         // this PC's date
    std::optional<QDate> date;        // the server's, by the Date of its replies
    std::optional<QDateTime> written; // the newest time the server wrote in a reply
    quint64 replies = 0;              // the replies received by then
};
DeskClocks deskClocks(ScreenHost &host);

// The reads covering a day either side of every clock of `clocks`, and the days of `also`:
// days that meet are read together, those far apart separately, none longer than
// kMaxDaysPerRead.
std::vector<CallDays> callDaysAround(const std::vector<DeskClocks> &clocks,
                                     const std::vector<CallDays> &also = {});
bool daysHold(const std::vector<CallDays> &days, QDate day);

// Whether `read` certainly holds the server's day at the sending (`sent`, the clocks then): the
// server's day by the Date of its replies at the sending lies in a day read, and so do the Date
// of a reply received after it, trusted (another clock agrees with it), and the day before it.
bool holdsDayOfSending(const std::vector<CallDays> &read, const DeskClocks &sent,
                       const ServerClock &clock);

// Notes the times the server wrote in `rows` (one reply's) on the desk's server clock.
void noteWrittenTimes(ScreenHost &host, const std::vector<DrCallItem> &rows);

// The server's now for figures counted from the times it wrote (경과): its Date while another
// clock agrees with it, else the time it wrote that is kept (counted on since it came), else
// its Date, else this PC's clock.
QDateTime writtenClockNow(ScreenHost &host);

// What the branch's list held right before an unpaid registration was sent.
struct ListedBefore final
{
    bool read = false;           // false: the list could not be read, no row can be told new
    std::vector<CallDays> days;  // the days it was asked for, read or not
    std::set<int> ids;
    // The row of the call a 재접수 registers again, as it stood (the server may register it
    // again under its own number): as listed, else as the board loaded it.
    std::optional<DrCallItem> own;
    // The server's time before the sending: the newest registration time of the office known
    // then, or the last Date another clock agreed with when earlier; a row registered more
    // than a minute before it is no registration of the call. Nothing: no row is ruled out by
    // its time.
    std::optional<QDateTime> serverAt;
    // No registration time was known: serverAt is a Date alone, another machine's clock that
    // agreed with this PC's within a day only. It keeps old calls out of the chooser but never
    // tells that none of the rows is the call.
    bool serverAtByDateAlone = false;
};

// The rows that may be the registration `sent`, among those listed after its reply was lost.
struct RegistrationCandidates final
{
    std::vector<DrCallItem> rows;
    // One row, new since the sending and with the call's places and fee: it is the call.
    bool toldApart = false;
    // A 재접수's own row was not read, or changed in a way that neither is a registration nor
    // leaves it as it stood: that none of the rows is the call cannot be told.
    bool ownUnclear = false;
    // A look-alike was left out by a Date alone, or a row of the trip (its places, the phone
    // being the same) or one on a day the list before read but did not list by any time: the
    // time may be wrong (a clock that ran ahead, a PC that slept), so that none of the rows is
    // the call cannot be told either.
    bool ruledOutByTime = false;
};

// Whether the bound the list before took (`before.serverAt`) stands no later than the server's
// time at the sending, as the Date trusted now places it `secsSince` back by a clock no hand
// sets. One after it came from a clock that ran ahead, which the desk never had to give up once
// the office's clock passed it: a row it rules out may be the call.
bool boundHoldsSending(const ListedBefore &before, const ServerClock &clock, qint64 secsSince);

// What it tells when none of the candidates is the call (none listed, or the operator says
// none is): not stored only when the days read certainly hold the server's day at the sending
// and a 재접수's own row stands as it was; else unknown.
LostWrite noneOfThem(const RegistrationCandidates &found, bool certain);

// The alert of a registration ("접수", "재접수" in `what`) a look-up could not tell: the call
// may be on the board already, and pressing it again looks again before sending anything.
QString registrationUnknownText(const QString &what);
// Asked when the look pressed for could not tell either: sending again may make it twice.
QString sendAgainUnknownQuestion(const QString &what);
// Told beside a registration left unknown when the journal could not keep it: it is looked
// up only while this run lasts.
QString notJournaledLine();
// Where the approval a tab left to the desk waits, and that its look there tells whether the
// call is on the board already: told first wherever that tab cannot go as it stands.
QString approvalAtDeskLines();
// Asked before a new tab takes a card for a ride whose other sending (`entry`) is left unknown
// with its approval (`hold`) still held: that approval may pay the ride already.
QString rideApprovalHeldQuestion(const QString &entry, const QString &hold);

// What a look-up after a lost reply read: the rows of the days around every clock at the
// sending and now, and whether those days certainly hold the server's day at the sending. A
// bound fixed then from a time since given up never rules the call out alone: a row of its trip
// kept out by a time leaves the look unknown.
struct LookedUp final
{
    std::vector<DrCallItem> rows;
    bool certain = false;
};

// Reads the branch's calls, in any state, on the days around every clock at the sending
// (`sent`) and now and on the days of `also`, one read after another; `read` gets them
// (while `receiver` lives), `lost` runs when one of the reads fails.
void lookUpCallsSince(ScreenHost &host, QObject *receiver, const QString &branches,
                      const DeskClocks &sent, const std::vector<CallDays> &also,
                      std::function<void(LookedUp)> read, std::function<void()> lost);

// The rows of a "CALLLISTGET" reply's data; a row that does not read fails the whole list
// (it may be the call looked for, so the list then tells nothing).
Expected<std::vector<DrCallItem>> readCallListRows(json::Element data);

// Reads the list of `toSend`'s branch under the wait overlay, then runs `send` (while
// `receiver` lives) with what it held; when it cannot be read, `send` runs all the same.
void readListedBefore(ScreenHost &host, QObject *receiver, const DrCall &toSend,
                      std::function<void(ListedBefore)> send);

// The rows that may be `sent`, an unpaid registration: rows of its branch, member, phone and
// call type that were not listed before, not registered before `before.serverAt` (less a
// minute) and are not among `known`, the calls this desk registered itself; for a 재접수 (a
// call id in `sent`) also its own row when it bears the marks of a new registration (see
// ownRowSince).
RegistrationCandidates registrationCandidates(const std::vector<DrCallItem> &rows,
                                              const DrCall &sent, const ListedBefore &before,
                                              const std::set<int> &known);

// What became of the call a 재접수 sent under its own number (`sent`), since it stood as `was`.
enum class OwnRow {
    // Back in a state of a call in progress, a later registration time, or the payment the
    // 재접수 sent in place of its own (a new idpayment, cash of the fee).
    registered,
    // As it stood in every field a registration writes (another desk's memo or staff name
    // changes none of them).
    asBefore,
    // Anything else: it cannot be told.
    unclear,
};
OwnRow ownRowSince(const DrCallItem &row, const DrCallItem &was, const DrCall &sent);

// The call as the board loaded it, as a row of the list.
DrCallItem asLoadedRow(const DrCall &call);

// A registration paid by card is the row carrying its payment.
std::optional<int> paidRegistrationIn(const std::vector<DrCallItem> &rows, int idpaymentresult);

// The operator tells which of `candidates` is the call just registered ("접수", "재접수"
// in `what`): picked gets its order number; none: none of them; later: not now.
void askWhichRegistered(ScreenHost &host, const QString &what,
                        const std::vector<DrCallItem> &candidates, Callback<int> picked,
                        Callback<> none, Callback<> later);

} // namespace tavlin::call_editor
