#pragma once

#include "core/home/data_home.h"
#include "core/payment/journal_lock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tavlin {

inline const QString kJournalFailedText = QStringLiteral(
    "결제 기록 파일에 쓸 수 없어 결제 처리를 멈췄습니다.\n디스크 공간과 폴더 권한을 확인한 뒤 다시 시도하세요.");

// The steps a held payment waits on, as the journal names them; a restart resumes by them.
namespace held_step {
inline const QString refund = QStringLiteral("refund");               // DRCALLREFUND sent
inline const QString settle = QStringLiteral("settle");               // a payment no call pays any more
inline const QString gatewayCancel = QStringLiteral("gatewayCancel"); // cancel sent to the gateway
inline const QString callGatewayCancel = QStringLiteral("callGatewayCancel"); // 취소: cancel sent to the gateway
inline const QString callCancel = QStringLiteral("callCancel");       // cancelled at the gateway, call not yet
inline const QString record = QStringLiteral("record");               // QVRPAYMCNCL sent
inline const QString payCard = QStringLiteral("payCard");             // charged, no call known to pay with it yet
} // namespace held_step

// What the journal keeps of a held payment beside DataHome's record of it.
struct HeldDetail
{
    int iddrcall = 0;  // the call it belongs to, when known
    int idpayment = 0; // that call's payment record
    QString step;      // what it waits on ("" a plain hold)
    // The payment the call held before this one, journaled beside it before the write that
    // drops it from the call, so a crash between that write and its cancel cannot lose it.
    int replaces = 0;
    // Part of a 환불 not yet finished, whichever step it waits on now: named so to the
    // operator before and after a restart.
    bool refund = false;
    bool orphan = false; // no screen works on it (its screen ended, or a restart)
    QDateTime since;   // when it was first held

    static HeldDetail of(int iddrcall, int idpayment, const QString &step = {})
    {
        HeldDetail d;
        d.iddrcall = iddrcall;
        d.idpayment = idpayment;
        d.step = step;
        return d;
    }
};

struct JournalEntry
{
    DataHome::PendingCardPayment payment;
    HeldDetail detail;
};

// The payments a crash must not lose, kept on disk: every held payment (order number,
// amount, call, payment ids, the step it waits on; never card data), rewritten whole and
// atomically at each change, plus the holds the operator settled by hand.
class PaymentJournal final
{
public:
    // One file per server and staff member inside `folder`.
    static QString fileFor(const QString &folder, const QString &serverRoot, int idstaff);

    explicit PaymentJournal(QString path);
    const QString &path() const { return m_path; }

    struct Loaded
    {
        std::vector<JournalEntry> open;
        QJsonArray registrations; // the desk's registrations left unknown, as it wrote them
        QString movedTo; // set when an unreadable file was moved aside there
        bool ok = true;  // false when it could not be read nor moved aside
    };
    // A missing file holds nothing. An unreadable one is kept under another name, never
    // dropped, and reads as empty. The copies an earlier build took in without marking their
    // payments get the payments held now marked as held here.
    Loaded load();
    struct TakenIn
    {
        enum class Outcome { merged, mergedBefore, unreadable, notWritten };
        Outcome outcome = Outcome::merged;
        QString why;   // unreadable: what the reading said
        QString stays; // merged, now or before: why the copy could not be removed ("" gone)
        // merged: holds of a copy taken in before by a build that marked no payments, which
        // its desk held before then and this journal holds no more: settled here by all the
        // PC's dates say, so not held again, but for the operator to hear of.
        std::vector<JournalEntry> notBack = {};
    };
    // Takes in the journal of the same member at `other` (one an earlier build left in
    // another folder): its open entries and its by-hand record, written here with `open`,
    // which then holds them, and with the copy's fingerprint, its entries' marks and the
    // payments it held; `other` is then removed. Entries are taken by the payment they hold
    // (its payment id or order number): one held here keeps one hold, the newer of the two
    // completed with what only the other knows; one held here before and no longer, or
    // settled by hand, is settled here and never comes back, whatever its desk wrote on it
    // since. A copy that stays unchanged
    // is taken in before. An unreadable `other`, or one this journal cannot be written with,
    // stays as it was.
    TakenIn takeIn(const QString &other, std::vector<JournalEntry> &open);

    // False when the file could not be written (the old one stays as it was).
    bool write(const std::vector<JournalEntry> &open);
    // Adds the operator's by-hand settlement to the record, the open entries kept.
    bool noteByHand(const JournalEntry &settled, const QString &what, const std::vector<JournalEntry> &open);

private:
    bool save(const std::vector<JournalEntry> &open);

    QString m_path;
    std::optional<QByteArray> m_byHand; // the settled-by-hand list as last read or written
    QJsonArray m_takenIn;               // the copies taken in, by fingerprint, entry and payment
};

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
    // Writes the journal again after a change beside the holds (the registrations left
    // unknown); true when it was written, or no journal is open yet (before sign-in).
    static bool rewrite();

    // One process per journal: a lock file beside it, held from sign-in to the end of the
    // process. A lock no live process keeps is taken over; one that may be kept where this
    // PC cannot see (another computer's) waits for the operator (askTakeOver).
    enum class Claim { taken, openElsewhere, askTakeOver, failed };
    static Claim claim(const QString &serverRoot, int idstaff);
    // Who the member's journal lock names, for the question before a take-over.
    static LockHolder lockHolder(const QString &serverRoot, int idstaff);
    // The operator confirmed the take-over of the lock `seen` names.
    static Claim takeOver(const QString &serverRoot, int idstaff, const LockHolder &seen);
    // What a second window of the same member says.
    static QString openElsewhereText();

    // DataHome's side: sign-in opens the member's journal (claimed first; its open entries,
    // with those of its copies earlier builds left elsewhere, come back as orphan holds),
    // each change of the holds is written, reset closes it.
    static void open(const QString &serverRoot, int idstaff);
    static void changed(const std::map<quint64, DataHome::PendingCardPayment> &held);
    static void close();
};

} // namespace tavlin
