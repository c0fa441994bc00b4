#pragma once

#include <QDateTime>

#include <optional>
#include <set>
#include <vector>

#include "common/expected.h"
#include "core/net/server_commands.h"
#include "records/call/dr_call.h"
#include "records/call/dr_call_item.h"

namespace tavlin::call_editor {

// How long before its sending a registration may read as stored: the server's clock and
// this PC's differ a little.
constexpr int kRegisteredClockSlackSecs = 60;

// The order number of the call that `sent`, registered at `sentAt` without a reply, became
// on the server, read from the board's list; none when it is not there. A call paid by card
// is the row carrying its payment. Any other is the latest row of the same branch, member,
// phone and call type taken from shortly before the sending on (a row whose time does not
// read is not ruled out by it) and not among `known`, the calls this desk registered itself
// (a second car for the same customer looks just like it).
std::optional<int> registeredCallIn(const std::vector<DrCallItem> &rows, const DrCall &sent,
                                    const QDateTime &sentAt, const std::set<int> &known);

// Asks for every call of the branch, in any state, over the board's window from `sentAt` to
// `now`: a call sent at 23:59 and looked up after midnight is still found.
void askCallsSince(ServerCommands &commands, int idbranch, const QDateTime &sentAt, const QDateTime &now,
                   ReplyCallback callback);

// The rows of a "CALLLISTGET" reply's data; a row that does not read fails the whole list
// (it may be the call looked for, so the list then tells nothing).
Expected<std::vector<DrCallItem>> readCallListRows(json::Element data);

} // namespace tavlin::call_editor
