/*
 * Answers whether a command may be sent by the member now signed in. commandNeed looks the name up
 * in a fixed table, and mayCommand weighs the need it finds against the member's rights. The table
 * is built at compile time and never changes, so a new command needs an entry here before it can
 * be looked up.
 */
#include "core/net/command_rights.h"


#include <algorithm>
#include <array>

namespace tavlin {

namespace {

using Gate = CommandNeed::Gate;

constexpr CommandNeed kOpen{Gate::open, StaffRight::none, nullptr, false};
// The last false marks a command that stores nothing.
constexpr CommandNeed kRead{Gate::signedIn, StaffRight::none, nullptr, false};
// Same gate as kRead, but writes keeps its default of true, so these commands count as storing
// something. Using kRead for a write would lose that.
constexpr CommandNeed kAnyMember{Gate::signedIn};
constexpr CommandNeed kCall{Gate::right, StaffRight::manCall};
constexpr CommandNeed kStaff{Gate::right, StaffRight::manStaff};
constexpr CommandNeed kConf{Gate::right, StaffRight::manConf};

constexpr CommandNeed settles(const char *why)
{
    // The right is none because this gate never looks at it. writes stays true, as these commands
    // record something on the server.
    return {Gate::neverBlocked, StaffRight::none, why};
}

struct Entry
{
    // A view and not a copy, which holds because the names are string literals that live as long
    // as the program.
    std::string_view command;
    CommandNeed need;
};

// Reads need only a member; a write needs the right of the screens that send it (the board,
// the call editor, the payment and receipt views and the customer screens all sit behind
// man_call), or only a member for what every member keeps (drivers, suggestions, their own
// details).
constexpr std::array kTable{
    Entry{"SIGNIN", kOpen},

    // Calls and hand-over.
    Entry{"CALLLISTGET", kRead},
    Entry{"DRCALLGET", kRead},
    Entry{"DRCALLREG", kCall},
    Entry{"DRCALLMOD", kCall},
    Entry{"DRCALLTONRML", kCall},
    Entry{"DRCALLTOWAIT", kCall},
    Entry{"DRCALLTOINQR", kCall},
    Entry{"DRCALLDONE", kCall},
    Entry{"DRCALLEXPORT", kCall},
    Entry{"DRCALLBAECHA", kCall},
    Entry{"DRCALLBAECHACNCL", kCall},
    Entry{"CALLBAECHAEXT", kCall},
    Entry{"DRCALLCANCEL", kCall},
    Entry{"DRCALLREFUND", kCall},
    Entry{"CALLCPYREG", kCall},
    Entry{"DRVLISTMLT", kRead},
    Entry{"FEECALDAT", kRead},
    Entry{"EXPLOGREGBEG", kCall},
    Entry{"EXPLOGREGEND", kCall},
    Entry{"IMPLOGREG", kCall},
    Entry{"AUTOCALLCHK", kRead},
    Entry{"AUTOCALLLISTGET", kRead},
    Entry{"AUTOCALLGET", kRead},
    Entry{"UNUSEPAYMLISTGET", kRead},

    // Payments, customers and messages.
    Entry{"PAYCARD", settles("applies a card payment the customer already made to its call; "
                             "refused, the payment would sit unapplied")},
    Entry{"QVRPAYMGET", kRead},
    Entry{"QVRPAYMCNCL", settles("records a cancellation the gateway already made; refused, the "
                                 "server would keep a refunded payment as paid")},
    Entry{"QVRPAYMREG", settles("registers an approval the gateway already gave; refused, the "
                                "charge would be orphaned")},
    Entry{"PAYMCMPSTATE", kRead},
    Entry{"WEBPAYMREG", kCall},
    Entry{"WEBPAYMGET", kRead},
    Entry{"WEBPAYMCNCL", settles("withdraws an open customer-direct payment; refused, the "
                                 "customer could still pay a request nobody follows")},
    Entry{"APPPAYMRES", kRead},
    Entry{"SMSSEND", kCall},
    Entry{"EMAILSEND", kCall},
    Entry{"EMAILGET", kRead},
    Entry{"EMAILSET", kCall},
    Entry{"SELLERGET", kRead},
    Entry{"CARDPAYHIST", kRead},
    Entry{"CALLHIST", kRead},
    Entry{"CALLBYPHONELIST", kRead},
    Entry{"CUSTGET", kRead},
    Entry{"CUSTSRCH", kRead},
    Entry{"CUSTCHG", kCall},
    Entry{"CUSTFCM", kCall},
    Entry{"CUSTMILHIST", kRead},
    Entry{"CUSTMILADD", kCall},
    Entry{"CUSTMILCHG", kCall},
    Entry{"PRVMEMOGET", kRead},
    Entry{"PRVMEMOSET", kCall},

    // Management and configuration.
    Entry{"DRVLIST", kRead},
    Entry{"DRVREG", kAnyMember},
    Entry{"DRVCHG", kAnyMember},
    Entry{"DRVREM", kAnyMember},
    Entry{"STAFFLIST", kRead},
    Entry{"STAFFREG", kStaff},
    Entry{"STAFFCHG", kStaff},
    Entry{"STAFFREM", kStaff},
    Entry{"NOTILISTGET", kRead},
    Entry{"NOTIADD", kConf},
    Entry{"NOTICHG", kConf},
    Entry{"NOTIDEL", kConf},
    Entry{"SUGGLISTGET", kRead},
    Entry{"SUGGADD", kAnyMember},
    Entry{"SUGGCHG", kAnyMember},
    Entry{"SUGGDEL", kAnyMember},
    Entry{"MYINFOCHG", kAnyMember},
    Entry{"MYPWDCHG", kAnyMember},
    Entry{"FCMALL", kCall},
    Entry{"APPSVCCNFGET", kRead},
    Entry{"APPSVCCNFCHG", kConf},
    Entry{"MSGCNFGET", kRead},
    Entry{"MSGCNFCHG", kConf},
    Entry{"PAYMCNFGET", kRead},
    Entry{"PAYMCNFCHG", kConf},
    Entry{"PRCCNFGET", kRead},
    Entry{"PRCCNFCHG", kConf},
    Entry{"MILCNFGET", kRead},
    Entry{"MILCNFCHG", kConf},
    Entry{"FUNCNFCHG", kConf},
};

} // namespace

const CommandNeed *commandNeed(std::string_view command)
{
    // The match is exact and case-sensitive: "STAFFCHG" is found, "staffchg" is not. Should a name
    // be listed twice, the first entry wins.
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [command](const Entry &e) { return e.command == command; });
    // The pointer leads into the static table, so callers may keep it and must not free it.
    return it == kTable.end() ? nullptr : &it->need;
}

// With manStaff missing, STAFFLIST still passes because it needs only a member, while STAFFCHG is
// refused. With nobody signed in both are refused, yet SIGNIN and PAYCARD pass.
bool mayCommand(const CommandNeed &need, const std::optional<StaffRights> &rights)
{
    switch (need.gate) {
    case Gate::open:
    case Gate::neverBlocked:
        return true;
    case Gate::signedIn:
        // Asks only whether there is a member: one whose rights are all false passes too.
        return rights.has_value();
    case Gate::right:
        // The presence test has to come first, since reading an empty optional is undefined.
        return rights && holds(*rights, need.right);
    }
    // Reached only by a gate value outside the enum, which is refused.
    return false;
}

} // namespace tavlin
