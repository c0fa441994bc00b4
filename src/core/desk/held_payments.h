#pragma once

#include "core/desk/journal_lock.h"
#include "core/desk/payment_journal.h"

#include <QJsonArray>
#include <QString>

#include <map>
#include <optional>

namespace tavlin {

// DataHome's held payments as the journal of the signed-in member keeps them. DataHome
// writes every change of its holds here; a holder says first what its hold waits on.
class HeldPayments final
{
public:
    HeldPayments() = delete;

    // Where sign-in opens the journal; "" = the app's data folder.
    static inline QString folder;

    // Before DataHome::holdCardPayment: the call, payment and step of the hold.
    static void describe(quint64 holder, HeldDetail detail);
    static HeldDetail detail(quint64 holder);
    // Before a write that may take a call's payment off it: that payment held under
    // `holder`, waiting to be settled (step "settle"); false, and nothing held, when the
    // journal could not take it (the write must not go).
    static bool holdDropped(quint64 holder, int iddrcall, int idpayment, int idpaymentresult);
    // False when the last change of the holds could not be written: the caller that just
    // held a payment stops its money action (no charge without an entry).
    static bool lastWriteOk();
    // Its screen ended with the payment held: any money screen now offers its ways out.
    static void orphan(quint64 holder);
    // The hold of `holder`, which goes on working, is left to the desk under a key of its own
    // (an orphan, as it stands): false, and nothing moved, when the journal could not take it.
    static bool handOver(quint64 holder);
    // A call was found carrying the payment: an orphan hold of it that waited on the
    // registration's outcome (a charge with no call known) is settled.
    static void releaseCarried(int idpaymentresult, int iddrcall);
    // The operator says what the gateway shows: logged, written to the journal, released;
    // or, given `next`, the holder holds that in the same write. False (still held as it
    // was) when the journal cannot be written.
    static bool settleByHand(quint64 holder, const QString &what, const std::optional<JournalEntry> &next = {});
    // "호출 N, 승인번호 X, 결제번호 N, 주문번호 X, N원", whichever are known ("호출 N 환불
    // 미완료, ..." for a refund's): the one name of a hold, live, brought back or settled.
    static QString nameOf(quint64 holder);
    static QString nameOf(const JournalEntry &entry);
    // What opening the journal left to tell the operator, once; then "".
    static QString takeAlert();

    // Who works on a hold. A call editor's (its payment panel's included) keeps the window,
    // the menu, the board's tabs and its customer roads where they are: the call it pays
    // lives only in that editor. Any other screen's hold becomes an orphan when its screen
    // ends, and the journal's come back as orphans; an orphan keeps the operator nowhere,
    // the board offers its ways out.
    static void editorWorksOn(quint64 holder);
    // The editor, or any other worker, ends: what it still holds becomes an orphan.
    static void workerEnded(quint64 holder);
    static bool byEditor(quint64 holder);
    // A call editor of this run holds a payment.
    static bool heldByEditor();
    // Writes every hold again; false when they are not all safely in the journal.
    static bool writeAll();

    // One process per journal: a lock file beside it, held from sign-in to the end of the
    // process; it covers the member's other files beside the journal (the registrations
    // left unknown) too. A lock no live process keeps is taken over; one that may be kept where this
    // PC cannot see (another computer's) waits for the operator (askTakeOver).
    enum class Claim { taken, openElsewhere, askTakeOver, failed };
    static Claim claim(const QString &serverRoot, int idstaff);
    // Who the member's journal lock names, for the question before a take-over.
    static LockHolder lockHolder(const QString &serverRoot, int idstaff);
    // The operator confirmed the take-over of the lock `seen` names.
    static Claim takeOver(const QString &serverRoot, int idstaff, const LockHolder &seen);
    // What a second window of the same member says.
    static QString openElsewhereText();

    // The sign-in's side: it opens the member's journal (claimed first; its open entries,
    // with those of its copies earlier builds left elsewhere, come back as orphan holds),
    // each change of the holds is written, reset closes it.
    struct Opened
    {
        bool locked = false; // the member's lock is this process's: its other files are too
        QString journal;     // the journal's file
        // The registrations left unknown an earlier build wrote into it, carried in each write
        // until registrationsTakenOut().
        QJsonArray registrations;
    };
    static Opened open(const QString &serverRoot, int idstaff);
    // The registrations it carried are safely in their own file: written without them.
    static void registrationsTakenOut();
    static void changed(const std::map<quint64, DataHome::PendingCardPayment> &held);
    static void close();
};

} // namespace tavlin
