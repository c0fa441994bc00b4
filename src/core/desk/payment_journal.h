#pragma once

#include "core/home/data_home.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>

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
// atomically at each change, plus the holds the operator settled by hand and the payments
// settled here.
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
        // The registrations left unknown an earlier build wrote here, as it wrote them: carried
        // in every write until they are taken out (they now have a file of their own).
        QJsonArray registrations;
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
        // merged: holds whose side nothing the payments carry tells, for the operator to hear
        // of; each held, so that its own look (the server's payment record) settles it. One
        // of a copy that only a build that marked no payments took in before, which may have
        // come here then and been settled since; one held in both whose two versions neither
        // follow in one chain nor differ only where one of them says nothing.
        std::vector<JournalEntry> named = {};
    };
    // Takes in the journal of the same member at `other` (one an earlier build left in
    // another folder): its open entries and its by-hand record, written here with `open`,
    // which then holds them, and with the copy's fingerprint, its entries' marks and the
    // payments it held; `other` is then removed. Entries are taken by the payment they hold
    // (its payment id or order number), never by a PC's date: one held here keeps one hold,
    // the newer of the two (the later step of its chain) completed with what only the other
    // knows; one held here before and no longer, marked settled, or settled by hand, is
    // settled here and never comes back, whatever its desk wrote on it since. A copy that
    // stays unchanged is taken in before. An unreadable `other`, or one this journal cannot
    // be written with, stays as it was.
    TakenIn takeIn(const QString &other, std::vector<JournalEntry> &open);

    // False when the file could not be written (the old one stays as it was).
    bool write(const std::vector<JournalEntry> &open);
    // Adds the operator's by-hand settlement to the record, the open entries kept.
    bool noteByHand(const JournalEntry &settled, const QString &what, const std::vector<JournalEntry> &open);

    // The registrations carried are safely in their own file: written without them.
    bool registrationsTakenOut(const std::vector<JournalEntry> &open);

private:
    bool save(const std::vector<JournalEntry> &open);

    QString m_path;
    QJsonArray m_registrations;         // as an earlier build wrote them, until taken out
    std::optional<QByteArray> m_byHand; // the settled-by-hand list as last read or written
    QJsonArray m_takenIn;               // the copies taken in, by fingerprint, entry and payment
    QStringList m_settled;                   // the payments settled here, by every name and last step
    std::map<QString, QString> m_heldKeys;   // the payments held as last read or written, and their steps
};

} // namespace tavlin
