#pragma once

#include "core/desk/unknown_registrations.h"
#include "core/screen_base/callback.h"

#include <QString>

#include <vector>

namespace tavlin {

class ScreenHost;

// Looks the registration left unknown `key` up on the branch's list: an unpaid one is a row
// new since its list before with its places and fee, or the operator's pick among the rows
// that could be it, or a 재접수's own row registered again; a card-paid one is the row that
// carries its payment, and certainly none while the branches' unused payments list it.
// Stored, or certainly not stored, ends it (an earlier run's is never certainly not stored by
// the days read: they are the days near the clocks of this run). `told` runs while
// `receiver` lives.
void lookUpRegistration(ScreenHost &host, QObject *receiver, quint64 key, Callback<RegistrationTold> told);

// The entries the operator's 네 let a send go on over, each named as it was asked about: each
// ends only once that send is out (its own entry kept), never before; a send that does not go
// leaves them as they were.
struct SentOverEntry final
{
    quint64 key = 0;
    QString name;
};
using SentOver = std::vector<SentOverEntry>;
void endSentOver(const SentOver &over);
// Right before a send (`what`) leaves, after every read since the 네: each entry it goes over
// still stands. One told meanwhile (a look found it, or it went elsewhere) keeps the send home:
// the operator is told why, and false.
bool sentOverStands(ScreenHost &host, const QString &what, const SentOver &over);

// What happens before 접수 or 재접수 sends a call that a registration left unknown may be.
struct SendGate final
{
    // None of them stands for the call (any more), or the operator said 네 (those it said 네
    // over, for the caller to end once it sends).
    Callback<SentOver> send;
    // A resend of the very sending left unknown (the same call registered again) found stored
    // (`iddrcall`), or certainly not stored: nothing is sent; the caller tells the operator.
    Callback<int> stored{};
    Callback<> notStored{};
    // Nothing sent, nothing told: still unknown (아니오, 나중에), or its reply still out.
    Callback<> stays;
};

// Before 접수 or 재접수 (`what`) sends `toSend`: the orders looks found for its trip (see
// askAboutOrdersFound), then each registration left unknown that may be the same call, one
// after another, each by its own values (never another call's phone):
// - the same sending: found, `stored`; certainly not stored, `notStored`;
// - the same trip (phone and places): looked up; an order found ends the entry and stands for
//   the call only while it is still served (here, or handed over to another program: 이관),
//   and then only if the operator says 아니오 to a question naming it; certainly not stored,
//   it goes on;
// - the same places, one phone unknown: not looked up and not changed; the operator is asked,
//   naming both calls, and 네 goes on;
// - still unknown: it goes on only on the operator's 네 to a question that says the call may
//   already be on the board (the entry is handed to `send`, to end once the call goes).
// 아니오, or the chooser's 나중에, sends nothing (`stays`). None left: `send`. One still out
// (its reply not in) is never looked up meanwhile: nothing is sent.
void lookBeforeSending(ScreenHost &host, QObject *receiver, const DrCall &toSend, const QString &what,
                       SendGate gate);

// Before a send (`what`) of `toSend`, after the operator's 네 over its own entry too: each
// order a look found in this run for an entry of its trip (its phone and places) or of its
// call, still served or its row not read, is asked about as a live order of the trip, naming
// it with its state and registration time, whichever tab sends it; 아니오 is `stays`, nothing
// sent. None left: `onward`. The operator's 재접수 of the very order is not asked about.
void askAboutOrdersFound(ScreenHost &host, QObject *receiver, const DrCall &toSend, const QString &what,
                         Callback<> onward, Callback<> stays);

// "010-5555-1001 강남역 → 서울역", "번호 없음 강남역 → 서울역": whose call it is, as far as it
// tells.
QString tripName(const DrCall &call);

// Told when a look before sending found the call already registered ("접수", "재접수" in
// `what`): nothing was sent.
QString alreadyRegisteredText(const QString &what, int iddrcall);
// Told when a 네 answered a question over a call left unknown that another look told
// meanwhile (`name` as asked): `notDone`, nothing was done.
QString toldWhileAskedText(const QString &what, const QString &name, const QString &notDone);

// Registrations no screen keeps any more (an earlier run's, or their screen left) looked up
// one after another, what each told named in one alert at the end. Still unknown, the
// operator may let one go on 네 to a question saying it may already be on the board
// (`offerLetGo`); otherwise it stays, and its next 접수 or 재접수 looks again.
void lookUpLeftOver(ScreenHost &host, QObject *receiver, std::vector<quint64> keys, bool offerLetGo);

} // namespace tavlin
