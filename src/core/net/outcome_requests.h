#pragma once

#include "core/net/server_commands.h"

namespace tavlin {

// Requests whose reply decides what a write did: the writes themselves, the look-up after a
// lost reply, and the reads right before a send, a resend or a charge. The window does not
// close while one is out: its outcome would never be told or looked up after the restart.
int outcomeRequestsInFlight();

// `callback`, counted as such a request until it is answered, dropped unanswered (the
// request ended without one) or its receiver is gone (nobody is left to tell). An empty
// callback or one whose receiver is already gone hears nothing, and is not counted.
ReplyCallback awaitingOutcome(ReplyCallback callback);

} // namespace tavlin
