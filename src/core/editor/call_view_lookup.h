#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "common/expected.h"
#include "core/net/server_commands.h"
#include "records/call/dr_call.h"
#include "records/call/dr_call_item.h"

namespace tavlin {
class ScreenHost;
}

// A registration whose reply was lost is looked up on the board's list. The list's times
// are the server's clock, which this PC's may be minutes or days off, so no time of it is
// compared with this PC's: a call is new when it was not listed right before the sending,
// and the days listed are the server's.
namespace tavlin::call_editor {

// The days of the branch's list a look-up reads, by the dates of the calls' regdate.
struct CallDays final
{
    QDate first;
    QDate last;
};

// The days around now: the server's date (ScreenHost::serverNow) and the days either side of
// it. This PC's date joins when it lies within a few days of the server's (the server's Date
// may be the wrong clock too), and stands for it, two days either side, only while no reply
// has told the server's clock.
CallDays callDaysAround(const ScreenHost &host);

// What the branch's list held right before an unpaid registration was sent.
struct ListedBefore final
{
    bool read = false; // false: the list could not be read, no row can be told new
    CallDays days;     // the days it was asked for, read or not
    std::set<int> ids;
    // The row of the call a 재접수 registers again, as it stood (the server may register it
    // again under its own number).
    std::optional<DrCallItem> own;
};

// The rows that may be the registration `sent`, among those listed after its reply was lost.
struct RegistrationCandidates final
{
    std::vector<DrCallItem> rows;
    // One row, new since the sending and with the call's places and fee: it is the call.
    bool toldApart = false;
};

// Asks for every call of the branch, in any state, from the first of the days `sent` (the
// days around the sending) to the last of them or of the days around now, whichever is
// later: a call registered since the sending lies there by the server's dates.
void askCallsAround(ScreenHost &host, int idbranch, const CallDays &sent, ReplyCallback callback);

// The rows of a "CALLLISTGET" reply's data; a row that does not read fails the whole list
// (it may be the call looked for, so the list then tells nothing).
Expected<std::vector<DrCallItem>> readCallListRows(json::Element data);

// Reads the list of `toSend`'s branch under the wait overlay, then runs `send` (while
// `receiver` lives) with what it held; when it cannot be read, `send` runs all the same.
void readListedBefore(ScreenHost &host, QObject *receiver, const DrCall &toSend,
                      std::function<void(ListedBefore)> send);

// The rows that may be `sent`, an unpaid registration: rows of its branch, member, phone and
// call type that were not listed before and are not among `known`, the calls this desk
// registered itself; for a 재접수 (a call id in `sent`) also its own row when it bears the
// marks of a new registration (see registeredAgain).
RegistrationCandidates registrationCandidates(const std::vector<DrCallItem> &rows,
                                              const DrCall &sent, const ListedBefore &before,
                                              const std::set<int> &known);

// Whether `row`, the call a 재접수 sent under its own number, was registered again since it
// stood as `was` (its row listed before, else the call as the board loaded it): it is back in
// a state of a call in progress, or bears a later registration time. Both are the server's
// values; another desk's memo, staff name or other change leaves them as they were.
bool registeredAgain(const DrCallItem &row, const DrCallItem &was);

// A registration paid by card is the row carrying its payment.
std::optional<int> paidRegistrationIn(const std::vector<DrCallItem> &rows, int idpaymentresult);

// The operator tells which of `candidates` is the call just registered ("접수", "재접수"
// in `what`): picked gets its order number; none: none of them; later: not now.
void askWhichRegistered(ScreenHost &host, const QString &what,
                        const std::vector<DrCallItem> &candidates, Callback<int> picked,
                        Callback<> none, Callback<> later);

} // namespace tavlin::call_editor
