#include "core/payment/payment_journal.h"

#include "common/public.h"
#include "core/desk/unknown_registrations.h"
#include "core/home/user_folders.h"
#include "core/net/log_mask.h"
#include "core/screen_base/wall_clock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace tavlin {

namespace {

constexpr int kVersion = 1;
// The by-hand record is for the office to look back on, not an archive.
constexpr int kByHandKept = 200;
// Copies taken in: a member has a few earlier folders at most.
constexpr int kTakenInKept = 50;

QJsonObject entryJson(const JournalEntry &e)
{
    return QJsonObject{
        {QStringLiteral("step"), e.detail.step.isEmpty() ? QStringLiteral("hold") : e.detail.step},
        {QStringLiteral("orderNo"), e.payment.orderNo},
        {QStringLiteral("amount"), e.payment.amount},
        {QStringLiteral("iddrcall"), e.detail.iddrcall},
        {QStringLiteral("idpayment"), e.detail.idpayment},
        {QStringLiteral("idpaymentresult"), e.payment.idpaymentresult},
        {QStringLiteral("replaces"), e.detail.replaces},
        {QStringLiteral("refund"), e.detail.refund},
        {QStringLiteral("authno"), e.payment.authno},
        {QStringLiteral("since"), e.detail.since.toString(Qt::ISODate)},
    };
}

std::optional<JournalEntry> entryFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto integer = [&o](const char *key, int &out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble() || v.toDouble() != double(v.toInt()))
            return false;
        out = v.toInt();
        return true;
    };
    const auto text = [&o](const char *key, QString &out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return false;
        out = v.toString();
        return true;
    };
    JournalEntry e;
    QString since;
    if (!integer("amount", e.payment.amount) || !integer("iddrcall", e.detail.iddrcall)
        || !integer("idpayment", e.detail.idpayment) || !integer("idpaymentresult", e.payment.idpaymentresult)
        || !text("step", e.detail.step) || !text("orderNo", e.payment.orderNo) || !text("authno", e.payment.authno)
        || !text("since", since))
        return std::nullopt;
    // Written only by newer builds: an older file reads without it.
    if (o.contains(QLatin1String("replaces")) && !integer("replaces", e.detail.replaces))
        return std::nullopt;
    // Likewise; before it, only a refund's first step told that it was one.
    const QJsonValue refund = o.value(QLatin1String("refund"));
    if (!refund.isUndefined() && !refund.isBool())
        return std::nullopt;
    e.detail.refund = refund.isBool() ? refund.toBool() : e.detail.step == held_step::refund;
    e.detail.since = QDateTime::fromString(since, Qt::ISODate);
    return e;
}

// An entry as taken in from a copy: its whole content, so the same hold written on
// unchanged by the copy's desk is known again, and one that desk changed since is not.
QString entryMark(const JournalEntry &e)
{
    const QByteArray json = QJsonDocument(entryJson(e)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

// The payment an entry holds, by every name it goes by: its payment id, and its order number
// (the only one while an authorisation is unregistered). Entries that share a name hold the
// same payment, whatever else their texts say; one with neither is known by its text alone.
QStringList paymentKeys(const JournalEntry &e)
{
    QStringList keys;
    if (e.payment.idpaymentresult != 0)
        keys << QStringLiteral("id:%1").arg(e.payment.idpaymentresult);
    if (!e.payment.orderNo.isEmpty())
        keys << QStringLiteral("order:") + e.payment.orderNo;
    return keys;
}

bool sharesKey(const QStringList &a, const QStringList &b)
{
    return std::any_of(a.begin(), a.end(), [&b](const QString &k) { return b.contains(k); });
}

// Of two entries of one payment, the newer, completed with what only the other knows (an
// approval number, a payment id). The copy's is newer when its desk changed it since it was
// taken in and this one is as taken in; this one, when the copy's is as taken in; else the
// later hold (its desk held the payment anew at a later step), this one when that is unknown.
JournalEntry newerOf(const JournalEntry &here, const JournalEntry &copy, const std::set<QString> &asTakenIn)
{
    const bool copyAsTaken = asTakenIn.count(entryMark(copy)) != 0;
    const bool hereAsTaken = asTakenIn.count(entryMark(here)) != 0;
    const bool laterHold = copy.detail.since.isValid() && here.detail.since.isValid()
                           && copy.detail.since > here.detail.since;
    const bool copyNewer = !copyAsTaken && (hereAsTaken || laterHold);
    JournalEntry newer = copyNewer ? copy : here;
    const JournalEntry &other = copyNewer ? here : copy;
    const auto fill = [](auto &field, const auto &from, const auto &none) {
        if (field == none)
            field = from;
    };
    fill(newer.payment.idpaymentresult, other.payment.idpaymentresult, 0);
    fill(newer.payment.authno, other.payment.authno, QString());
    fill(newer.payment.orderNo, other.payment.orderNo, QString());
    fill(newer.payment.amount, other.payment.amount, 0);
    fill(newer.detail.iddrcall, other.detail.iddrcall, 0);
    fill(newer.detail.idpayment, other.detail.idpayment, 0);
    fill(newer.detail.replaces, other.detail.replaces, 0);
    newer.detail.refund = newer.detail.refund || other.detail.refund;
    // First held at the earlier of the two.
    if (!newer.detail.since.isValid() || (other.detail.since.isValid() && other.detail.since < newer.detail.since))
        newer.detail.since = other.detail.since;
    return newer;
}

// The payments of the entries of `list` (a by-hand record).
void addKeysOf(const QJsonArray &list, std::set<QString> &keys)
{
    for (const QJsonValue &v : list)
        if (const auto e = entryFrom(v))
            for (const QString &k : paymentKeys(*e))
                keys.insert(k);
}

// A copy taken in by a build that marked no payments: what this journal held when a build
// that marks them first read it, any of which may have come from that copy, is marked as
// held here.
void markHeldHere(QJsonArray &takenIn, const std::vector<JournalEntry> &open)
{
    QJsonArray held;
    for (const JournalEntry &e : open)
        for (const QString &k : paymentKeys(e))
            held.append(k);
    for (qsizetype i = 0; i < takenIn.size(); ++i) {
        QJsonObject copy = takenIn[i].toObject();
        if (copy.contains(QLatin1String("payments")) || copy.contains(QLatin1String("heldHere")))
            continue;
        copy.insert(QStringLiteral("heldHere"), held);
        takenIn[i] = copy;
    }
}

struct JournalRead
{
    std::vector<JournalEntry> open;
    QJsonArray registrations;
    QJsonArray byHand;
    QJsonArray takenIn;
    QString fingerprint; // of the bytes read, whether they read as a journal or not
    QString why;         // "" when it reads
};

JournalRead readJournal(const QString &path)
{
    JournalRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.why = file.errorString();
        return read;
    }
    const QByteArray bytes = file.readAll();
    read.fingerprint = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = doc.object();
    const QJsonValue open = root.value(QStringLiteral("open"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        root.value(QStringLiteral("journal")).toInt() != kVersion || !open.isArray()) {
        read.why = error.error != QJsonParseError::NoError ? error.errorString()
                                                           : QStringLiteral("not a journal");
        return read;
    }
    for (const QJsonValue &v : open.toArray()) {
        auto entry = entryFrom(v);
        if (!entry) {
            read.why = QStringLiteral("an entry does not read");
            read.open.clear();
            return read;
        }
        read.open.push_back(std::move(*entry));
    }
    read.registrations = root.value(QStringLiteral("registrations")).toArray();
    read.byHand = root.value(QStringLiteral("byHand")).toArray();
    read.takenIn = root.value(QStringLiteral("takenIn")).toArray();
    return read;
}

// A copy taken in goes: "" once it is gone, else why it stays.
QString removeCopy(const QString &path)
{
    QFile copy(path);
    if (copy.remove() || !copy.exists())
        return {};
    qWarning().noquote() << "payment journal: taken in, but cannot remove"
                         << QDir::toNativeSeparators(path) << "(" << copy.errorString() << ")";
    return copy.errorString();
}

} // namespace

QString PaymentJournal::fileFor(const QString &folder, const QString &serverRoot, int idstaff)
{
    // The server as a short hash: a file name must not carry a host's punctuation.
    const QByteArray server = QCryptographicHash::hash(serverRoot.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return QDir(folder).filePath(
        QStringLiteral("payment-journal-%1-%2.json").arg(QString::fromLatin1(server)).arg(idstaff));
}

PaymentJournal::PaymentJournal(QString path) : m_path(std::move(path)) {}

PaymentJournal::Loaded PaymentJournal::load()
{
    Loaded loaded;
    if (!QFile::exists(m_path))
        return loaded;
    JournalRead read = readJournal(m_path);
    if (read.why.isEmpty()) {
        loaded.open = std::move(read.open);
        loaded.registrations = std::move(read.registrations);
        m_byHand = QJsonDocument(read.byHand).toJson(QJsonDocument::Compact);
        m_takenIn = read.takenIn;
        markHeldHere(m_takenIn, loaded.open);
        return loaded;
    }
    // Kept aside whole: it may name a charge nobody else knows of.
    const QString aside = m_path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    qWarning().noquote() << "payment journal" << m_path << "does not read (" << read.why
                         << "), kept as" << aside;
    if (QFile::rename(m_path, aside))
        loaded.movedTo = aside;
    else
        loaded.ok = false;
    return loaded;
}

PaymentJournal::TakenIn PaymentJournal::takeIn(const QString &other, std::vector<JournalEntry> &open)
{
    using Outcome = TakenIn::Outcome;
    JournalRead theirs = readJournal(other);
    const auto fingerprint = QLatin1String("sha256");
    const auto entries = QLatin1String("entries");
    const auto payments = QLatin1String("payments");
    const auto takenBefore = [&](const QJsonValue &v) { return v[fingerprint].toString() == theirs.fingerprint; };
    if (!theirs.fingerprint.isEmpty() && std::any_of(m_takenIn.begin(), m_takenIn.end(), takenBefore))
        return {Outcome::mergedBefore, {}, removeCopy(other)};
    if (!theirs.why.isEmpty())
        return {Outcome::unreadable, theirs.why, {}};
    // What the copies taken in before say: the entries' texts and the payments they held then
    // (a payment held here once and no longer is settled here), and when this copy was taken
    // in by a build that marked no payments.
    const QString file = QDir::toNativeSeparators(other);
    std::set<QString> asTakenIn;
    std::set<QString> heldBefore; // or settled by hand
    bool payMarked = false;
    QDateTime unmarkedAt;
    for (const QJsonValue &copy : std::as_const(m_takenIn)) {
        for (const QJsonValue &mark : copy[entries].toArray())
            asTakenIn.insert(mark.toString());
        for (const QLatin1String list : {payments, QLatin1String("heldHere")})
            for (const QJsonValue &key : copy[list].toArray())
                heldBefore.insert(key.toString());
        if (copy[QLatin1String("file")].toString() != file)
            continue;
        if (copy.toObject().contains(payments)) {
            payMarked = true;
            continue;
        }
        const QDateTime at = QDateTime::fromString(copy[QLatin1String("at")].toString(), Qt::ISODate);
        if (at.isValid() && (!unmarkedAt.isValid() || at > unmarkedAt))
            unmarkedAt = at;
    }
    if (m_byHand)
        addKeysOf(QJsonDocument::fromJson(*m_byHand).array(), heldBefore);
    addKeysOf(theirs.byHand, heldBefore);
    if (payMarked)
        unmarkedAt = QDateTime();

    QJsonArray marks;
    QJsonArray keys;
    std::vector<JournalEntry> both = open;
    std::vector<JournalEntry> notBack;
    for (JournalEntry &e : theirs.open) {
        const QString mark = entryMark(e);
        const QStringList named = paymentKeys(e);
        marks.append(mark);
        for (const QString &k : named)
            keys.append(k);
        // Held here: one hold of it, the newer.
        const auto here = std::find_if(both.begin(), both.end(),
                                       [&named](const JournalEntry &b) { return sharesKey(paymentKeys(b), named); });
        if (here != both.end()) {
            *here = newerOf(*here, e, asTakenIn);
            marks.append(entryMark(*here)); // as it stands here now
            continue;
        }
        // Held here before and no longer, or settled by hand: settled here, whatever the
        // copy's desk wrote on it since.
        if (asTakenIn.count(mark) != 0 || std::any_of(named.begin(), named.end(),
                                                      [&heldBefore](const QString &k) { return heldBefore.count(k) != 0; }))
            continue;
        // The same hold in both (a copied file) comes back once.
        const QJsonObject json = entryJson(e);
        if (std::any_of(both.begin(), both.end(), [&json](const JournalEntry &b) { return entryJson(b) == json; }))
            continue;
        // Its desk held it before this copy was taken in unmarked: it came here then, and is
        // settled here by all that is known. Told, not held again: only the PC's dates say so.
        if (unmarkedAt.isValid() && e.detail.since.isValid() && e.detail.since <= unmarkedAt) {
            notBack.push_back(std::move(e));
            continue;
        }
        both.push_back(std::move(e));
    }
    std::vector<QJsonValue> byHand;
    for (const QJsonArray &list :
         {m_byHand ? QJsonDocument::fromJson(*m_byHand).array() : QJsonArray(), theirs.byHand})
        for (const QJsonValue &v : list)
            if (std::find(byHand.begin(), byHand.end(), v) == byHand.end())
                byHand.push_back(v);
    // Kept in the order they were confirmed, so the oldest go first.
    std::stable_sort(byHand.begin(), byHand.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a[QLatin1String("confirmed")].toString() < b[QLatin1String("confirmed")].toString();
    });
    if (byHand.size() > size_t(kByHandKept))
        byHand.erase(byHand.begin(), byHand.end() - kByHandKept);
    QJsonArray kept;
    for (const QJsonValue &v : byHand)
        kept.append(v);
    const std::optional<QByteArray> byHandBefore = m_byHand;
    const QJsonArray takenInBefore = m_takenIn;
    m_byHand = QJsonDocument(kept).toJson(QJsonDocument::Compact);
    // Marked in the same write that takes its holds: a copy that stays is never taken twice.
    // Its entries are marked with it; a build that knows only the whole file's mark reads past them.
    m_takenIn.append(QJsonObject{{fingerprint, theirs.fingerprint},
                                 {QStringLiteral("file"), file},
                                 {QStringLiteral("at"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                                 {entries, marks},
                                 {payments, keys}});
    while (m_takenIn.size() > kTakenInKept)
        m_takenIn.removeFirst();
    if (!save(both)) {
        m_byHand = byHandBefore;
        m_takenIn = takenInBefore;
        return {Outcome::notWritten, {}, {}};
    }
    open = std::move(both);
    return {Outcome::merged, {}, removeCopy(other), std::move(notBack)};
}

bool PaymentJournal::write(const std::vector<JournalEntry> &open)
{
    return save(open);
}

bool PaymentJournal::noteByHand(const JournalEntry &held, const QString &what, const std::vector<JournalEntry> &open)
{
    QJsonArray list = m_byHand ? QJsonDocument::fromJson(*m_byHand).array() : QJsonArray();
    QJsonObject entry = entryJson(held);
    entry.insert(QStringLiteral("confirmed"), QDateTime::currentDateTime().toString(Qt::ISODate));
    entry.insert(QStringLiteral("what"), what);
    list.append(entry);
    while (list.size() > kByHandKept)
        list.removeFirst();
    const std::optional<QByteArray> before = m_byHand;
    m_byHand = QJsonDocument(list).toJson(QJsonDocument::Compact);
    if (save(open))
        return true;
    m_byHand = before;
    return false;
}

bool PaymentJournal::save(const std::vector<JournalEntry> &open)
{
    QJsonArray entries;
    for (const auto &e : open)
        entries.append(entryJson(e));
    QJsonObject root{{QStringLiteral("journal"), kVersion}, {QStringLiteral("open"), entries}};
    // The desk's registrations left unknown: an older build reads past them.
    if (const QJsonArray registrations = UnknownRegistrations::toJournal(); !registrations.isEmpty())
        root.insert(QStringLiteral("registrations"), registrations);
    if (m_byHand)
        root.insert(QStringLiteral("byHand"), QJsonDocument::fromJson(*m_byHand).array());
    if (!m_takenIn.isEmpty())
        root.insert(QStringLiteral("takenIn"), m_takenIn);

    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        qWarning().noquote() << "payment journal: cannot make the folder of" << m_path;
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "payment journal: cannot write" << m_path << file.errorString();
        return false;
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // commit() syncs the new file to disk before it takes the old one's name.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        qWarning().noquote() << "payment journal: cannot write" << m_path << file.errorString();
        return false;
    }
    return true;
}

namespace {

struct Holds
{
    std::optional<PaymentJournal> journal;
    bool broken = false; // unreadable and not moved aside, or not ours: never written over
    bool lastWriteOk = true;
    QString alert;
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

QString journalFile(const QString &serverRoot, int idstaff)
{
    const QString where = HeldPayments::folder.isEmpty() ? UserFolders::data() : HeldPayments::folder;
    return PaymentJournal::fileFor(where, serverRoot, idstaff);
}

template <class Lock> HeldPayments::Claim claimJournal(const QString &path, Lock lockIt)
{
    auto &h = holds();
    if (h.lock && h.lockedJournal == path)
        return HeldPayments::Claim::taken;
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
    const QString name = QFileInfo(journal.path()).fileName();
    for (const QString &folder : UserFolders::earlierDataFolders()) {
        const QString other = QDir(folder).filePath(name);
        if (!QFileInfo::exists(other))
            continue;
        QLockFile lock(lockFileOf(other));
        lock.setStaleLockTime(0);
        const LockOutcome locked = lockOrTakeOver(lock);
        std::optional<PaymentJournal::TakenIn> taken;
        if (locked.result == LockResult::locked)
            taken = journal.takeIn(other, open);
        lock.unlock();
        const QString file = QDir::toNativeSeparators(other);
        if (taken && (taken->outcome == Outcome::merged || taken->outcome == Outcome::mergedBefore)) {
            qInfo().noquote() << "payment journal:"
                              << (taken->outcome == Outcome::merged ? "took in" : "taken in before:")
                              << file;
            if (!taken->notBack.empty()) {
                QStringList names;
                for (const JournalEntry &e : taken->notBack)
                    names << QStringLiteral("- ") + HeldPayments::nameOf(e);
                alert << QStringLiteral(
                             "이전 폴더의 결제 기록 파일을 합치면서, 예전에 이 직원의 결제 기록으로 "
                             "가져와 처리한 것으로 보이는 결제는 다시 가져오지 않았습니다.\n%1\n%2\n"
                             "결제사에서 처리를 마치지 못한 결제가 아닌지 확인하세요.")
                             .arg(file, names.join(u'\n'));
            }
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
    if (const auto before = d.find(holder); before != d.end() && before->second.since.isValid())
        detail.since = before->second.since;
    d[holder] = std::move(detail);
}

HeldDetail HeldPayments::detail(quint64 holder)
{
    const auto &d = holds().details;
    const auto it = d.find(holder);
    return it == d.end() ? HeldDetail() : it->second;
}

bool HeldPayments::holdDropped(quint64 holder, int iddrcall, int idpayment, int idpaymentresult)
{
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
    if (held.find(holder) == held.end())
        return;
    holds().details[holder].orphan = true;
    // Screens that list holds follow the change.
    DataHome::pendingCardPayments = std::map(held);
}

bool HeldPayments::handOver(quint64 holder)
{
    auto held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    if (it == held.end())
        return true;
    const quint64 desk = DataHome::newPaymentHolder();
    HeldDetail d = detail(holder);
    d.orphan = true;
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
    holds().details[holder] = detail(desk);
    holds().details[holder].orphan = false;
    DataHome::pendingCardPayments = std::move(back);
    return false;
}

void HeldPayments::releaseCarried(int idpaymentresult, int iddrcall)
{
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value()) {
        const HeldDetail d = detail(holder);
        if (held.idpaymentresult == idpaymentresult && d.orphan && d.iddrcall == 0 && d.step == held_step::payCard) {
            qInfo().noquote() << "held payment" << idpaymentresult << "is carried by call" << iddrcall;
            DataHome::releaseCardPayment(holder);
            return;
        }
    }
}

bool HeldPayments::settleByHand(quint64 holder, const QString &what, const std::optional<JournalEntry> &next)
{
    auto held = DataHome::pendingCardPayments.value();
    const auto it = held.find(holder);
    if (it == held.end())
        return true;
    const JournalEntry settled{it->second, detail(holder)};
    held.erase(it);
    std::optional<JournalEntry> following = next;
    if (following)
        following->detail.since = wallNow(); // a new hold, from now
    std::vector<JournalEntry> open = entriesOf(held);
    if (following)
        open.push_back(*following);
    auto &h = holds();
    if (h.broken || (h.journal && !h.journal->noteByHand(settled, what, open)))
        return false;
    qInfo().noquote() << "held payment settled by hand:" << maskForLog(nameOf(settled)) << "-"
                      << what;
    // Written already: the change below writes the same again.
    if (following) {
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
    editors().insert(holder);
}

void HeldPayments::workerEnded(quint64 holder)
{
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

bool HeldPayments::rewrite()
{
    auto &h = holds();
    return !h.broken && (!h.journal || h.journal->write(entriesOf(DataHome::pendingCardPayments.value())));
}

bool HeldPayments::writeAll()
{
    auto &h = holds();
    const auto &held = DataHome::pendingCardPayments.value();
    if (h.broken || !h.journal)
        return held.empty() && !UnknownRegistrations::any();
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
    return claimJournal(journalFile(serverRoot, idstaff),
                        [&seen](QLockFile &lock) { return takeOverAndLock(lock, seen); });
}

QString HeldPayments::openElsewhereText()
{
    return QStringLiteral("이 직원의 타블린이 이 PC에서 이미 열려 있습니다.\n열려 있는 타블린 창에서 계속하세요.");
}

void HeldPayments::open(const QString &serverRoot, int idstaff)
{
    auto &h = holds();
    const Claim claimed = claim(serverRoot, idstaff);
    h.journal.emplace(journalFile(serverRoot, idstaff));
    h.broken = false;
    h.lastWriteOk = true;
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
        return;
    }
    PaymentJournal::Loaded loaded = h.journal->load();
    QStringList alert;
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
    // Back before anything writes the journal again; the sign-in names them and offers their
    // look-up.
    if (const QStringList unread = UnknownRegistrations::restore(loaded.registrations); !unread.isEmpty())
        alert << QStringLiteral("결제 기록 파일의 접수 확인 기록 중 읽을 수 없는 것이 있습니다.\n%1\n"
                                "호출 목록에서 이 호출이 접수되었는지 확인하세요.")
                     .arg(unread.join(u'\n'));
    if (loaded.ok)
        alert << takeInEarlierJournals(*h.journal, loaded.open);
    if (!loaded.open.empty()) {
        auto held = DataHome::pendingCardPayments.value();
        QStringList names;
        for (auto &e : loaded.open) {
            e.detail.orphan = true;
            names << QStringLiteral("- ") + HeldPayments::nameOf(e);
            const quint64 holder = DataHome::newPaymentHolder();
            h.details[holder] = e.detail;
            held[holder] = e.payment;
        }
        DataHome::pendingCardPayments = std::move(held);
        alert << QStringLiteral("지난 실행에서 처리를 마치지 못한 결제가 있습니다.\n%1\n"
                                "호출 목록의 '미처리 결제'에서 확인하세요.")
                     .arg(names.join(u'\n'));
    }
    h.alert = alert.join(QStringLiteral("\n\n"));
}

void HeldPayments::changed(const std::map<quint64, DataHome::PendingCardPayment> &held)
{
    auto &h = holds();
    for (auto it = h.details.begin(); it != h.details.end();)
        it = held.count(it->first) ? std::next(it) : h.details.erase(it);
    for (const auto &[holder, p] : held)
        if (!h.details[holder].since.isValid())
            h.details[holder].since = wallNow();
    // Before sign-in no journal is open, and no money moves.
    h.lastWriteOk = !h.broken && (!h.journal || h.journal->write(entriesOf(held)));
}

void HeldPayments::close()
{
    // Closed, not cleared: what it holds is for the next sign-in.
    UnknownRegistrations::clear();
    auto &h = holds();
    h.journal.reset();
    h.broken = false;
    h.lastWriteOk = true;
    h.alert.clear();
    h.details.clear();
    h.lock.reset();
    h.lockedJournal.clear();
    h.lockWhy.clear();
    // Back to before any sign-in (tests): no editor is open yet.
    editors().clear();
}

} // namespace tavlin
