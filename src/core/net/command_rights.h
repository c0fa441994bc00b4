#pragma once

#include "core/screen_base/menu_rules.h"

#include <string_view>

namespace tavlin {

// What the signed-in member must hold for the app to send a command. The server takes the
// acting staff id in the body on trust, so this table is the one place a right is enforced:
// ServerCommands refuses a command whose need the member does not meet.
struct CommandNeed
{
    enum class Gate {
        open,         // sent before anyone signs in
        signedIn,     // any signed-in member
        right,        // the signed-in member holds `right`
        neverBlocked, // settles money that already moved: refusing it would strand it
    };
    Gate gate = Gate::signedIn;
    StaffRight right = StaffRight::none;
    // For neverBlocked: why it must go out whatever the member's rights.
    const char *why = nullptr;
    // Whether the server stores something: until its reply is in, nobody knows what it did.
    // The one send counts it in flight until its request ends, with or without a callback.
    bool writes = true;
};

// The need of a command by its name ("STAFFCHG"); null for a command the table lacks, which
// is then never sent.
const CommandNeed *commandNeed(std::string_view command);

// Whether a member with these rights (nothing: nobody signed in) may send it.
bool mayCommand(const CommandNeed &need, const std::optional<StaffRights> &rights);

} // namespace tavlin
