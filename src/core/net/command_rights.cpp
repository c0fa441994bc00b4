#include "core/net/command_rights.h"


#include <algorithm>
#include <array>

namespace tavlin {

namespace {

using Gate = CommandNeed::Gate;

constexpr CommandNeed kOpen{Gate::open};
constexpr CommandNeed kSignedIn{Gate::signedIn};
constexpr CommandNeed kCall{Gate::right, StaffRight::manCall};
constexpr CommandNeed kStaff{Gate::right, StaffRight::manStaff};
constexpr CommandNeed kConf{Gate::right, StaffRight::manConf};

constexpr CommandNeed settles(const char *why)
{
    return {Gate::neverBlocked, StaffRight::none, why};
}

struct Entry
{
    std::string_view command;
    CommandNeed need;
};

// Reads need only a member; a write needs the right of the screens that send it (the board,
// the call editor, the payment and receipt views and the customer screens all sit behind
// man_call).
constexpr std::array kTable{
    Entry{"SIGNIN", kOpen},

    // Calls and hand-over.
    Entry{"CALLLISTGET", kSignedIn},
    Entry{"DRCALLGET", kSignedIn},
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
    Entry{"DRVLISTMLT", kSignedIn},
    Entry{"FEECALDAT", kSignedIn},
    Entry{"EXPLOGREGBEG", kCall},
    Entry{"EXPLOGREGEND", kCall},
    Entry{"IMPLOGREG", kCall},
    Entry{"AUTOCALLCHK", kSignedIn},
    Entry{"AUTOCALLLISTGET", kSignedIn},
    Entry{"AUTOCALLGET", kSignedIn},
    Entry{"UNUSEPAYMLISTGET", kSignedIn},

    // Payments, customers and messages.
    Entry{"PAYCARD", settles("applies a card payment the customer already made to its call; "
                             "refused, the payment would sit unapplied")},
    Entry{"QVRPAYMGET", kSignedIn},
    Entry{"QVRPAYMCNCL", settles("records a cancellation the gateway already made; refused, the "
                                 "server would keep a refunded payment as paid")},
    Entry{"QVRPAYMREG", settles("registers an approval the gateway already gave; refused, the "
                                "charge would be orphaned")},
    Entry{"PAYMCMPSTATE", kSignedIn},
    Entry{"WEBPAYMREG", kCall},
    Entry{"WEBPAYMGET", kSignedIn},
    Entry{"WEBPAYMCNCL", settles("withdraws an open customer-direct payment; refused, the "
                                 "customer could still pay a request nobody follows")},
    Entry{"APPPAYMRES", kSignedIn},
    Entry{"SMSSEND", kCall},
    Entry{"EMAILSEND", kCall},
    Entry{"EMAILGET", kSignedIn},
    Entry{"EMAILSET", kCall},
    Entry{"SELLERGET", kSignedIn},
    Entry{"CARDPAYHIST", kSignedIn},
    Entry{"CALLHIST", kSignedIn},
    Entry{"CALLBYPHONELIST", kSignedIn},
    Entry{"CUSTGET", kSignedIn},
    Entry{"CUSTSRCH", kSignedIn},
    Entry{"CUSTCHG", kCall},
    Entry{"CUSTFCM", kCall},
    Entry{"CUSTMILHIST", kSignedIn},
    Entry{"CUSTMILADD", kCall},
    Entry{"CUSTMILCHG", kCall},
    Entry{"PRVMEMOGET", kSignedIn},
    Entry{"PRVMEMOSET", kCall},

    // Management and configuration.
    Entry{"DRVLIST", kSignedIn},
    Entry{"DRVREG", kSignedIn},
    Entry{"DRVCHG", kSignedIn},
    Entry{"DRVREM", kSignedIn},
    Entry{"STAFFLIST", kSignedIn},
    Entry{"STAFFREG", kStaff},
    Entry{"STAFFCHG", kStaff},
    Entry{"STAFFREM", kStaff},
    Entry{"NOTILISTGET", kSignedIn},
    Entry{"NOTIADD", kConf},
    Entry{"NOTICHG", kConf},
    Entry{"NOTIDEL", kConf},
    Entry{"SUGGLISTGET", kSignedIn},
    Entry{"SUGGADD", kSignedIn},
    Entry{"SUGGCHG", kSignedIn},
    Entry{"SUGGDEL", kSignedIn},
    Entry{"MYINFOCHG", kSignedIn},
    Entry{"MYPWDCHG", kSignedIn},
    Entry{"FCMALL", kCall},
    Entry{"APPSVCCNFGET", kSignedIn},
    Entry{"APPSVCCNFCHG", kConf},
    Entry{"MSGCNFGET", kSignedIn},
    Entry{"MSGCNFCHG", kConf},
    Entry{"PAYMCNFGET", kSignedIn},
    Entry{"PAYMCNFCHG", kConf},
    Entry{"PRCCNFGET", kSignedIn},
    Entry{"PRCCNFCHG", kConf},
    Entry{"MILCNFGET", kSignedIn},
    Entry{"MILCNFCHG", kConf},
    Entry{"FUNCNFCHG", kConf},
};

} // namespace

const CommandNeed *commandNeed(std::string_view command)
{
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [command](const Entry &e) { return e.command == command; });
    return it == kTable.end() ? nullptr : &it->need;
}

bool mayCommand(const CommandNeed &need, const std::optional<StaffRights> &rights)
{
    switch (need.gate) {
    case Gate::open:
    case Gate::neverBlocked:
        return true;
    case Gate::signedIn:
        return rights.has_value();
    case Gate::right:
        return rights && holds(*rights, need.right);
    }
    return false;
}

} // namespace tavlin
