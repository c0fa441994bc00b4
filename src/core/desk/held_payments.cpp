/*
 * Keeps a journal on disk in step with the payments DataHome holds, so that a charge left
 * unfinished survives the end of the program. Sign-in claims the journal's lock, loads the entries
 * and puts them back into DataHome as orphans; after that each change of the held map comes
 * through changed(), which writes the full set and records whether that worked. DataHome keeps the
 * payments, while the details (call, step, time, orphan flag) live here under the same holder key.
 * Details must therefore be set before the map is assigned, and callers ask lastWriteOk() right
 * after.
 */
#include "core/desk/held_payments.h"

#include "common/public.h"
#include "core/home/user_folders.h"
#include "core/net/log_mask.h"
#include "core/screen_base/wall_clock.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>

#include <memory>
#include <set>
#include <utility>

namespace tavlin {

namespace {

// The state all the static methods share, from sign-in to close().
struct Holds
{
    // Empty before sign-in and after close(); changes of the holds then count as written.
    std::optional<PaymentJournal> journal;
    bool broken = false; // unreadable and not moved aside, or not ours: never written over
    bool lastWriteOk = true;
    QString alert;
    // Keyed by the holders of DataHome's map; changed() drops the entries whose payment is no
    // longer held.
    std::map<quint64, HeldDetail> details;
    std::unique_ptr<QLockFile> lock;
    QString lockedJournal; // the journal the lock is for
    QString lockWhy;       // why the last claim failed, for the operator
};

Holds &holds()
{
    static Holds h;
    return h;
}

// The holders that are live call editors.
std::set<quint64> &editors()
{
    static std::set<quint64> e;
    return e;
}

// Claiming, asking for the lock's holder, taking over and opening all build the path here, so the
// lock and the journal always belong together.
QString journalFile(const QString &serverRoot, int idstaff)
{
    const QString where = HeldPayments::folder.isEmpty() ? UserFolders::data() : HeldPayments::folder;
    return PaymentJournal::fileFor(where, serverRoot, idstaff);
}

// Takes the lock for path in the manner lockIt gives: the ordinary attempt of claim(), or the
// confirmed one of takeOver(). Only a lock that was obtained is stored; with any other outcome the
// local lock object goes away on return.
template <class Lock> HeldPayments::Claim claimJournal(const QString &path, Lock lockIt)
{
    auto &h = holds();
    // open() claims again after the sign-in may have done so; a lock already kept for the same
    // journal is simply confirmed.
    if (h.lock && h.lockedJournal == path)
        return HeldPayments::Claim::taken;
    // The lock of another journal is let go before the new attempt, so after a failed claim this
    // process keeps none.
    h.lock.reset();
    h.lockedJournal.clear();
    h.lockWhy.clear();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning().noquote() << "payment journal: cannot make the folder of" << path;
        h.lockWhy = QStringLiteral("결제 기록 폴더를 만들 수 없습니다.");
        return HeldPayments::Claim::failed;
    }
    auto lock = std::make_unique<QLockFile>(lockFileOf(path));
    // Held for the whole run: a lock is stale only when its process has ended, never for
    // its age.
    lock->setStaleLockTime(0);
    const LockOutcome outcome = lockIt(*lock);
    switch (outcome.result) {
    case LockResult::locked:
        h.lock = std::move(lock);
        h.lockedJournal = path;
        return HeldPayments::Claim::taken;
    case LockResult::heldElsewhere:
        return HeldPayments::Claim::openElsewhere;
    case LockResult::ask:
        return HeldPayments::Claim::askTakeOver;
    case LockResult::failed:
        break;
    }
    qWarning().noquote() << "payment journal: cannot lock" << path << "-" << outcome.why;
    h.lockWhy = outcome.why;
    return HeldPayments::Claim::failed;
}

// Why the lock of an earlier journal was not taken, in the operator's words.
QString notLockedText(const LockOutcome &locked)
{
    switch (locked.result) {
    case LockResult::heldElsewhere:
        return QStringLiteral("그 파일을 쓰는 타블린이 아직 열려 있습니다.");
    case LockResult::ask:
        return QStringLiteral("다른 컴퓨터의 타블린이 그 파일을 잠가 두었습니다.");
    case LockResult::failed:
        return locked.why;
    case LockResult::locked:
        break;
    }
    return {};
}

// A journal of this name that an earlier build left in its folder (the start moves none
// over one the data folder has, nor one a desk keeps): its holds join this one's, under its
// own lock, so that a desk of that build cannot rewrite it meanwhile. What cannot join is
// named with the reason, and so is a copy taken in that cannot be removed.
QStringList takeInEarlierJournals(PaymentJournal &journal, std::vector<JournalEntry> &open)
{
    using Outcome = PaymentJournal::TakenIn::Outcome;
    QStringList alert;
    // Earlier builds wrote only the user's data folder.
    if (!HeldPayments::folder.isEmpty())
        return alert;
    // The file name is the same in each folder, so only this journal's namesakes are looked at.
    const QString name = QFileInfo(journal.path()).fileName();
    for (const QString &folder : UserFolders::earlierDataFolders()) {
        const QString other = QDir(folder).filePath(name);
        if (!QFileInfo::exists(other))
            continue;
        QLockFile lock(lockFileOf(other));
        lock.setStaleLockTime(0);
        // The earlier file is read only under its own lock; without it taken stays empty and the
        // reason is told below.
        const LockOutcome locked = lockOrTakeOver(lock);
        std::optional<PaymentJournal::TakenIn> taken;
        if (locked.result == LockResult::locked)
            taken = journal.takeIn(other, open);
        // Let go before the folder is removed further down, since a lock file still in it would
        // keep it from being empty.
        lock.unlock();
        const QString file = QDir::toNativeSeparators(other);
        // A file merged in an earlier run counts as a success too, so it raises no alert about a
        // failed merge.
        if (taken && (taken->outcome == Outcome::merged || taken->outcome == Outcome::mergedBefore)) {
            qInfo().noquote() << "payment journal:"
                              << (taken->outcome == Outcome::merged ? "took in" : "taken in before:")
                              << file;
            if (!taken->named.empty()) {
                QStringList names;
                for (const JournalEntry &e : taken->named)
                    names << QStringLiteral("- ") + HeldPayments::nameOf(e);
                alert << QStringLiteral(
                             "이전 폴더의 결제 기록 파일을 합치면서, 이 PC에서 이미 처리했는지 또는 어느 "
                             "기록이 최신인지 알 수 없는 결제를 미처리 결제로 두었습니다.\n%1\n%2\n"
                             "호출 목록의 '미처리 결제'에서 서버의 결제 기록을 조회해 확인하세요.")
                             .arg(file, names.join(u'\n'));
            }
            // rmdir removes only an empty folder, so one that still has other files stays.
            if (taken->stays.isEmpty())
                QDir().rmdir(folder);
            else
                alert << QStringLiteral(
                             "이전 폴더에 남은 결제 기록 파일은 이 직원의 결제 기록에 합쳤으나, 지울 수 "
                             "없어 그대로 남아 있습니다. 다시 합치지 않으며, 이 파일은 지워도 됩니다.\n"
                             "%1\n까닭: %2")
                             .arg(file, taken->stays);
            continue;
        }
        // The reasons go in order: no lock, then an unreadable file, and what remains is that this
        // journal could not be written.
        const QString why = !taken ? notLockedText(locked)
                            : taken->outcome == Outcome::unreadable
                                ? QStringLiteral("파일을 읽을 수 없습니다 (%1).").arg(taken->why)
                                : QStringLiteral("이 직원의 결제 기록 파일에 쓸 수 없습니다.");
        qWarning().noquote() << "payment journal: left" << file << "(" << why << ")";
        alert << QStringLiteral(
                     "이전 폴더에 남은 결제 기록 파일을 이 직원의 결제 기록에 합치지 못해 그대로 "
                     "두었습니다.\n%1\n까닭: %2\n결제사에서 처리를 마치지 못한 결제가 없는지 확인하세요.")
                     .arg(file, why);
    }
    return alert;
}

// Pairs each payment with its detail for writing. The holder keys are left out: they are handed
// out anew when the entries are loaded.
std::vector<JournalEntry> entriesOf(const std::map<quint64, DataHome::PendingCardPayment> &held)
{
    std::vector<JournalEntry> open;
    for (const auto &[holder, p] : held)
        open.push_back({p, HeldPayments::detail(holder)});
    return open;
}

} // namespace

void HeldPayments::describe(quint64 holder, HeldDetail detail)
{
    auto &d = holds().details;
    // Describing a hold again, for its next step, keeps the time it began; only a hold without a
    // valid time takes the one given.
    if (const auto before = d.find(holder); before != d.end() && before->second.since.isValid())
        detail.since = before->second.since;
    d[holder] = std::move(detail);
}

// Looks up without inserting, so asking about an unknown holder gives an empty detail and leaves
// no entry behind.
HeldDetail HeldPayments::detail(quint64 holder)
{
    const auto &d = holds().details;
    const auto it = d.find(holder);
    return it == d.end() ? HeldDetail() : it->second;
}

bool HeldPayments::holdDropped(quint64 holder, int iddrcall, int idpayment, int idpaymentresult)
{
    // Described first, because holding the payment writes the journal at once and the entry must
    // already name its call and step.
    describe(holder, HeldDetail::of(iddrcall, idpayment, held_step::settle));
    DataHome::holdCardPayment(holder, {idpaymentresult, QString(), QString(), 0});
    if (lastWriteOk())
        return true;
    DataHome::releaseCardPayment(holder);
    return false;
}

bool HeldPayments::lastWriteOk()
{
    return holds().lastWriteOk;
}

void HeldPayments::orphan(quint64 holder)
{
    const auto &held = DataHome::pendingCardPayments.value();
    // Without a held payment there is nothing to leave behind, and no stray detail may be made for
    // it.
    if (held.find(holder) == held.end())
        return;
    // Set before the map is assigned, so the write that follows carries the flag.
    holds().details[holder].orphan = true;
    // Screens that list holds follow the change.
    DataHome::pendingCardPayments = std::map(held);
}

bool HeldPayments::handOver(quint64 holder)
{
    auto held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    // Nothing held means nothing to hand over, which counts as success.
    if (it == held.end())
        return true;
    const quint64 desk = DataHome::newPaymentHolder();
    HeldDetail d = detail(holder);
    d.orphan = true;
    // The detail must be under the new key before the map changes; otherwise the write would find
    // an undescribed hold. With holder 3 and new key 9, the map goes from {3} to {9} in one
    // assignment, and changed() then drops the detail of 3.
    holds().details[desk] = d;
    held[desk] = it->second;
    held.erase(holder);
    // One write: the hold is never out of the journal, nor in it twice.
    DataHome::pendingCardPayments = std::move(held);
    if (lastWriteOk())
        return true;
    // Back as it was, which the journal still has.
    auto back = DataHome::pendingCardPayments.value();
    back[holder] = back[desk];
    back.erase(desk);
    // The detail of holder was dropped by the change above, so it is copied back from the desk's
    // key before the map is assigned again. That assignment in turn drops the desk's detail.
    holds().details[holder] = detail(desk);
    holds().details[holder].orphan = false;
    DataHome::pendingCardPayments = std::move(back);
    return false;
}

void HeldPayments::releaseCarried(int idpaymentresult, int iddrcall)
{
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value()) {
        const HeldDetail d = detail(holder);
        // Only an orphan with no call, still at the card step, matches. A hold that knows its call
        // or waits on another step is left alone, even for the same payment.
        if (held.idpaymentresult == idpaymentresult && d.orphan && d.iddrcall == 0 && d.step == held_step::payCard) {
            qInfo().noquote() << "held payment" << idpaymentresult << "is carried by call" << iddrcall;
            DataHome::releaseCardPayment(holder);
            // Must leave the loop here: the release changes the map being walked.
            return;
        }
    }
}

// Writes the journal first and changes the holds in memory only after that succeeded, so a failure
// leaves everything as it was. A holder with nothing held counts as settled.
bool HeldPayments::settleByHand(quint64 holder, const QString &what, const std::optional<JournalEntry> &next)
{
    auto held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    if (it == held.end())
        return true;
    // Copied before the erase, which ends the iterator; the note and the log still need the entry.
    const JournalEntry settled{it->second, detail(holder)};
    held.erase(it);
    std::optional<JournalEntry> following = next;
    if (following)
        following->detail.since = wallNow(); // a new hold, from now
    std::vector<JournalEntry> open = entriesOf(held);
    if (following)
        open.push_back(*following);
    auto &h = holds();
    // A broken journal refuses. With no journal open there is nothing to write, and the settlement
    // goes on in memory alone.
    if (h.broken || (h.journal && !h.journal->noteByHand(settled, what, open)))
        return false;
    qInfo().noquote() << "held payment settled by hand:" << maskForLog(nameOf(settled)) << "-"
                      << what;
    // Written already: the change below writes the same again.
    if (following) {
        // describe() would carry the old hold's start time over to the new one, so the old detail
        // goes first.
        h.details.erase(holder);
        describe(holder, following->detail);
        DataHome::holdCardPayment(holder, following->payment);
    } else {
        DataHome::releaseCardPayment(holder);
    }
    return true;
}

QString HeldPayments::nameOf(quint64 holder)
{
    const auto &held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    return it == held.end() ? QString() : nameOf(JournalEntry{it->second, detail(holder)});
}

// Joins the known parts with commas; zero numbers and empty texts are skipped, and with nothing
// known the name is empty. Call 12 with refund set and payment result 34 gives "호출 12 환불 미완료, 결제번호
// 34".
QString HeldPayments::nameOf(const JournalEntry &e)
{
    QStringList parts;
    if (e.detail.iddrcall != 0)
        parts << QStringLiteral("호출 %1%2")
                     .arg(e.detail.iddrcall)
                     .arg(e.detail.refund ? QStringLiteral(" 환불 미완료") : QString());
    if (!e.payment.authno.isEmpty())
        parts << QStringLiteral("승인번호 ") + e.payment.authno;
    if (e.payment.idpaymentresult != 0)
        parts << QStringLiteral("결제번호 %1").arg(e.payment.idpaymentresult);
    if (!e.payment.orderNo.isEmpty())
        parts << QStringLiteral("주문번호 ") + e.payment.orderNo;
    if (e.payment.amount > 0)
        parts << formatNumber(0, e.payment.amount) + QStringLiteral("원");
    return parts.join(QStringLiteral(", "));
}

QString HeldPayments::takeAlert()
{
    return std::exchange(holds().alert, QString());
}

void HeldPayments::editorWorksOn(quint64 holder)
{
    // Marks the holder itself, whether or not it holds a payment yet.
    editors().insert(holder);
}

void HeldPayments::workerEnded(quint64 holder)
{
    // Taken off before the orphaning, so that screens following that change no longer see the hold
    // as an editor's.
    editors().erase(holder);
    orphan(holder);
}

bool HeldPayments::byEditor(quint64 holder)
{
    return editors().count(holder) != 0;
}

bool HeldPayments::heldByEditor()
{
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
        if (byEditor(holder))
            return true;
    return false;
}

bool HeldPayments::writeAll()
{
    auto &h = holds();
    const auto &held = DataHome::pendingCardPayments.value();
    // Without a writable journal the answer is true only when nothing is held, and lastWriteOk()
    // keeps its earlier value.
    if (h.broken || !h.journal)
        return held.empty();
    h.lastWriteOk = h.journal->write(entriesOf(held));
    return h.lastWriteOk;
}

HeldPayments::Claim HeldPayments::claim(const QString &serverRoot, int idstaff)
{
    return claimJournal(journalFile(serverRoot, idstaff), &lockOrTakeOver);
}

LockHolder HeldPayments::lockHolder(const QString &serverRoot, int idstaff)
{
    return lockHolderOf(lockFileOf(journalFile(serverRoot, idstaff)));
}

HeldPayments::Claim HeldPayments::takeOver(const QString &serverRoot, int idstaff,
                                           const LockHolder &seen)
{
    // Passes on the holder the operator was shown, so the take-over is tied to that lock and not
    // to whichever is there by now.
    return claimJournal(journalFile(serverRoot, idstaff),
                        [&seen](QLockFile &lock) { return takeOverAndLock(lock, seen); });
}

QString HeldPayments::openElsewhereText()
{
    return QStringLiteral("이 직원의 타블린이 이 PC에서 이미 열려 있습니다.\n열려 있는 타블린 창에서 계속하세요.");
}

// Claims the lock, loads the journal, joins earlier copies and brings the open entries back as
// orphans. The journal object is set even when the lock is not ours, since its path is needed for
// the alert and the result; broken then keeps it from being written.
HeldPayments::Opened HeldPayments::open(const QString &serverRoot, int idstaff)
{
    auto &h = holds();
    const Claim claimed = claim(serverRoot, idstaff);
    h.journal.emplace(journalFile(serverRoot, idstaff));
    h.broken = false;
    h.lastWriteOk = true;
    Opened opened{claimed == Claim::taken, h.journal->path(), {}};
    if (claimed != Claim::taken) {
        // Another process keeps this journal, or none can: its holds are not ours to take,
        // and no money moves here.
        h.broken = true;
        h.alert = claimed == Claim::openElsewhere
                      ? openElsewhereText() + QStringLiteral("\n이 창에서는 카드 결제를 할 수 없습니다.")
                      : QStringLiteral("결제 기록 파일을 잠글 수 없습니다.\n잠금 파일: %1\n까닭: %2\n"
                                       "이 문제를 해결하고 타블린을 다시 시작하기 전에는 카드 결제를 "
                                       "할 수 없습니다.")
                            .arg(QDir::toNativeSeparators(lockFileOf(h.journal->path())), h.lockWhy);
        return opened;
    }
    PaymentJournal::Loaded loaded = h.journal->load();
    QStringList alert;
    // An unreadable file that could not be moved aside must stay untouched, so writing is barred
    // for this sign-in.
    if (!loaded.ok) {
        h.broken = true;
        alert << QStringLiteral("결제 기록 파일을 읽을 수 없습니다.\n%1\n"
                                "파일을 확인하기 전에는 카드 결제를 할 수 없습니다.")
                     .arg(QDir::toNativeSeparators(h.journal->path()));
    } else if (!loaded.movedTo.isEmpty()) {
        alert << QStringLiteral("결제 기록 파일을 읽을 수 없어 다른 이름으로 보관하였습니다.\n%1\n"
                                "결제사에서 처리를 마치지 못한 결제가 없는지 확인하세요.")
                     .arg(QDir::toNativeSeparators(loaded.movedTo));
    }
    // Handed to the caller, which moves them to their own file and then calls
    // registrationsTakenOut().
    opened.registrations = loaded.registrations;
    // Joined before the entries are brought back, so holds from earlier folders pass through the
    // same loop below.
    if (loaded.ok)
        alert << takeInEarlierJournals(*h.journal, loaded.open);
    if (!loaded.open.empty()) {
        // The holds are gathered in a copy and assigned once, so the journal is written once, with
        // all of them, rather than after each entry.
        auto held = DataHome::pendingCardPayments.value();
        QStringList names;
        for (auto &e : loaded.open) {
            e.detail.orphan = true;
            names << QStringLiteral("- ") + HeldPayments::nameOf(e);
            const quint64 holder = DataHome::newPaymentHolder();
            // Stored before the map is assigned below, or the write would lose what the journal
            // knew about the entry.
            h.details[holder] = e.detail;
            held[holder] = e.payment;
        }
        DataHome::pendingCardPayments = std::move(held);
        alert << QStringLiteral("지난 실행에서 처리를 마치지 못한 결제가 있습니다.\n%1\n"
                                "호출 목록의 '미처리 결제'에서 확인하세요.")
                     .arg(names.join(u'\n'));
    }
    h.alert = alert.join(QStringLiteral("\n\n"));
    return opened;
}

void HeldPayments::registrationsTakenOut()
{
    auto &h = holds();
    // A journal that is not ours or cannot be read must not be rewritten, not even to drop the
    // registrations.
    if (h.journal && !h.broken)
        h.journal->registrationsTakenOut(entriesOf(DataHome::pendingCardPayments.value()));
}

void HeldPayments::changed(const std::map<quint64, DataHome::PendingCardPayment> &held)
{
    auto &h = holds();
    // Details of released holds go first, so the map does not grow and a holder used again starts
    // with a fresh time.
    for (auto it = h.details.begin(); it != h.details.end();)
        it = held.count(it->first) ? std::next(it) : h.details.erase(it);
    // Runs before the write, so each entry carries a start time. A holder nobody described gets an
    // empty detail here.
    for (const auto &[holder, p] : held)
        if (!h.details[holder].since.isValid())
            h.details[holder].since = wallNow();
    // Before sign-in no journal is open, and no money moves.
    h.lastWriteOk = !h.broken && (!h.journal || h.journal->write(entriesOf(held)));
}

void HeldPayments::close()
{
    // Closed, not cleared: what it holds is for the next sign-in.
    auto &h = holds();
    // The journal is closed before the lock is let go, so nothing here can write to the file once
    // another process may own it.
    h.journal.reset();
    h.broken = false;
    h.lastWriteOk = true;
    h.alert.clear();
    h.details.clear();
    // Destroying the lock object releases the lock file, and another process can then claim the
    // journal.
    h.lock.reset();
    h.lockedJournal.clear();
    h.lockWhy.clear();
    // Back to before any sign-in (tests): no editor is open yet.
    editors().clear();
}

} // namespace tavlin
