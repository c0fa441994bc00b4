#pragma once

#include "core/net/server_commands.h"

namespace tavlin {

// Requests whose reply decides what a write did: the writes themselves, the look-up after a
// lost reply, and the reads right before a send, a resend or a charge. The window does not
// close while one is out: its outcome would never be told or looked up after the restart.
int outcomeRequestsInFlight();

// `callback` of a read that tells a write's outcome, counted as such a request until it is
// answered, dropped unanswered (the request ended without one) or its receiver is gone
// (nobody is left to tell). An empty callback or one whose receiver is already gone hears
// nothing, and is not counted.
ReplyCallback awaitingOutcome(ReplyCallback callback);

// `callback` of a write, counted from its send until its request ends (answered, or dropped
// by the link), whatever the callback: the server may store it whether anybody is left to
// hear the answer or not, and a window closed meanwhile cuts it off half-way. Its answer
// reaches `callback` as before, while its receiver lives.
ReplyCallback writeInFlight(ReplyCallback callback);

} // namespace tavlin
