#include "core/desk/payment_journal.h"

#include "core/desk/journal_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <set>
#include <utility>

namespace tavlin {

namespace {

constexpr int kVersion = 1;
// The by-hand record is for the office to look back on, not an archive.
constexpr int kByHandKept = 200;
// Copies taken in: a member has a few earlier folders at most.
constexpr int kTakenInKept = 50;
// Payments settled here, by each of their names: more than a member's desk settles in months.
constexpr int kSettledKept = 2000;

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

// The steps of each chain a hold goes through, in the order its chain takes them: a charge
// no call pays any more is settled, cancelled at the gateway, then on the server's record;
// a 환불 goes the same way once DRCALLREFUND is sent; a 취소 cancels the call's payment at the
// gateway, then the call, or records the cancel when the call is given up. A plain hold
// ("hold") comes before any step.
const std::vector<QStringList> &chains()
{
    static const QString plain = QStringLiteral("hold");
    static const std::vector<QStringList> all{
        {plain, held_step::payCard, held_step::settle, held_step::gatewayCancel, held_step::record},
        {held_step::refund, held_step::settle, held_step::gatewayCancel, held_step::record},
        {plain, held_step::payCard, held_step::callGatewayCancel, held_step::callCancel, held_step::record},
    };
    return all;
}

// Negative when `a` comes before `b` in a chain, positive after, 0 the same step; none when
// no chain takes both.
std::optional<int> stepOrder(QString a, QString b)
{
    if (a.isEmpty())
        a = QStringLiteral("hold");
    if (b.isEmpty())
        b = QStringLiteral("hold");
    if (a == b)
        return 0;
    for (const QStringList &chain : chains())
        if (const qsizetype i = chain.indexOf(a), j = chain.indexOf(b); i >= 0 && j >= 0)
            return int(i - j);
    return std::nullopt;
}

// Two entries of one payment that say different things where both say something.
bool disagree(const JournalEntry &a, const JournalEntry &b)
{
    const auto differ = [](const auto &x, const auto &y, const auto &none) { return x != none && y != none && x != y; };
    return differ(a.payment.idpaymentresult, b.payment.idpaymentresult, 0)
           || differ(a.payment.authno, b.payment.authno, QString())
           || differ(a.payment.orderNo, b.payment.orderNo, QString())
           || differ(a.payment.amount, b.payment.amount, 0) || differ(a.detail.iddrcall, b.detail.iddrcall, 0)
           || differ(a.detail.idpayment, b.detail.idpayment, 0);
}

struct Newer
{
    JournalEntry entry;
    bool told = true; // false: nothing the payments carry tells which is newer
};

// Of two entries of one payment, the newer, completed with what only the other knows (an
// approval number, a payment id, an amount). Told by what the entries carry, never by a PC's
// date: the later step of their chain; at one step, the one its desk changed since it was
// taken in while the other stands as taken in. Where that cannot tell (no chain takes both
// steps, or both changed what they say at one step), this one, not told.
Newer newerOf(const JournalEntry &here, const JournalEntry &copy, const std::set<QString> &asTakenIn)
{
    const bool copyAsTaken = asTakenIn.count(entryMark(copy)) != 0;
    const bool hereAsTaken = asTakenIn.count(entryMark(here)) != 0;
    const std::optional<int> order = stepOrder(here.detail.step, copy.detail.step);
    bool copyNewer = false;
    bool told = true;
    if (order && *order != 0)
        copyNewer = *order < 0;
    else if (copyAsTaken != hereAsTaken)
        copyNewer = hereAsTaken;
    else
        told = order && !disagree(here, copy);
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
    // First held at the earlier of the two: a look that goes by it looks further back, never less.
    if (!newer.detail.since.isValid() || (other.detail.since.isValid() && other.detail.since < newer.detail.since))
        newer.detail.since = other.detail.since;
    return {std::move(newer), told};
}

// The payments `open` holds, by every name, each with the step its hold waits on.
std::map<QString, QString> stepsOf(const std::vector<JournalEntry> &open)
{
    std::map<QString, QString> steps;
    for (const JournalEntry &e : open)
        for (const QString &k : paymentKeys(e))
            steps[k] = e.detail.step;
    return steps;
}

// A payment's name marked with the step it is held at: "id:7@payCard".
QString stepMark(const QString &key, const QString &step)
{
    return key + u'@' + (step.isEmpty() ? QStringLiteral("hold") : step);
}

// A settled mark: a payment's name and the step it was last held at here ("id:7@payCard"; an
// earlier mark names no step).
QString settledKey(const QString &mark)
{
    const qsizetype at = mark.lastIndexOf(u'@');
    return at < 0 ? mark : mark.left(at);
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
// held here, at the step it was held at (as a payment taken in is marked).
void markHeldHere(QJsonArray &takenIn, const std::vector<JournalEntry> &open)
{
    QJsonArray held;
    for (const auto &[k, step] : stepsOf(open))
        held.append(stepMark(k, step));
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
    QStringList settled;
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
    // Written only as an array: anything else is a file that does not read.
    const QJsonValue registrations = root.value(QStringLiteral("registrations"));
    if (!registrations.isUndefined() && !registrations.isArray()) {
        read.why = QStringLiteral("its registrations do not read");
        read.open.clear();
        return read;
    }
    read.registrations = registrations.toArray();
    read.byHand = root.value(QStringLiteral("byHand")).toArray();
    read.takenIn = root.value(QStringLiteral("takenIn")).toArray();
    // Only marks: one that does not read marks nothing, and its hold is held if it comes back.
    for (const QJsonValue &v : root.value(QStringLiteral("settled")).toArray())
        if (v.isString())
            read.settled << v.toString();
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
        m_registrations = read.registrations;
        loaded.registrations = std::move(read.registrations);
        m_byHand = QJsonDocument(read.byHand).toJson(QJsonDocument::Compact);
        m_takenIn = read.takenIn;
        m_settled = read.settled;
        m_heldKeys = stepsOf(loaded.open);
        markHeldHere(m_takenIn, loaded.open);
        return loaded;
    }
    // Kept aside whole: it may name a charge nobody else knows of.
    loaded.movedTo = journal_file::keepAside(m_path, read.why, "payment journal");
    loaded.ok = !loaded.movedTo.isEmpty();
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
    // (a payment held here once and no longer is settled here), with the payments settled
    // here and by hand; and whether only a build that marked no payments took this copy in.
    const QString file = QDir::toNativeSeparators(other);
    std::set<QString> asTakenIn;
    std::set<QString> settled;
    std::map<QString, std::optional<QString>> settledHere; // the step last held here, if marked
    for (const QString &m : std::as_const(m_settled))
        settledHere[settledKey(m)] = m.contains(u'@') ? std::optional(m.mid(m.lastIndexOf(u'@') + 1)) : std::nullopt;
    bool takenMarked = false;
    bool takenUnmarked = false;
    std::map<QString, QString> takenAt; // the step a copy held it at when taken in, where marked
    for (const QJsonValue &copy : std::as_const(m_takenIn)) {
        for (const QJsonValue &mark : copy[entries].toArray())
            asTakenIn.insert(mark.toString());
        // A payment taken in before and held here no more is settled here: at the step its
        // copy held it at where the mark says, else whatever its desk wrote on it since.
        for (const QLatin1String list : {payments, QLatin1String("heldHere")})
            for (const QJsonValue &key : copy[list].toArray()) {
                const QString mark = key.toString();
                if (mark.contains(u'@'))
                    takenAt[settledKey(mark)] = mark.mid(mark.lastIndexOf(u'@') + 1);
                else
                    settled.insert(mark);
            }
        if (copy[QLatin1String("file")].toString() == file)
            (copy.toObject().contains(payments) ? takenMarked : takenUnmarked) = true;
    }
    takenUnmarked = takenUnmarked && !takenMarked;
    for (const auto &[k, step] : takenAt)
        if (std::optional<QString> &here = settledHere[k]; !here)
            here = step;
    if (m_byHand)
        addKeysOf(QJsonDocument::fromJson(*m_byHand).array(), settled);
    addKeysOf(theirs.byHand, settled);

    QJsonArray marks;
    QJsonArray keys;
    std::vector<JournalEntry> both = open;
    std::vector<JournalEntry> named;
    for (JournalEntry &e : theirs.open) {
        const QString mark = entryMark(e);
        const QStringList paymentNames = paymentKeys(e);
        marks.append(mark);
        for (const QString &k : paymentNames)
            keys.append(stepMark(k, e.detail.step));
        // Held here: one hold of it, the newer.
        const auto here = std::find_if(both.begin(), both.end(), [&paymentNames](const JournalEntry &b) {
            return sharesKey(paymentKeys(b), paymentNames);
        });
        if (here != both.end()) {
            Newer newer = newerOf(*here, e, asTakenIn);
            if (!newer.told)
                named.push_back(newer.entry);
            *here = std::move(newer.entry);
            marks.append(entryMark(*here)); // as it stands here now
            continue;
        }
        // Held here before and no longer, or by hand: settled, whatever the copy's desk wrote
        // on it since.
        if (asTakenIn.count(mark) != 0 || std::any_of(paymentNames.begin(), paymentNames.end(),
                                                      [&settled](const QString &k) { return settled.count(k) != 0; }))
            continue;
        // Settled here: so it stays, unless its desk holds it at a later step of its chain than
        // the one it left here at (a 취소 of the call it paid): a hold of its own then, named.
        bool further = false;
        if (const auto here = std::find_if(settledHere.begin(), settledHere.end(),
                                           [&paymentNames](const auto &s) { return paymentNames.contains(s.first); });
            here != settledHere.end()) {
            const std::optional<int> order = here->second ? stepOrder(*here->second, e.detail.step) : std::nullopt;
            if (!order || *order >= 0)
                continue;
            further = true;
        }
        // The same hold in both (a copied file) comes back once.
        const QJsonObject json = entryJson(e);
        if (std::any_of(both.begin(), both.end(), [&json](const JournalEntry &b) { return entryJson(b) == json; }))
            continue;
        // Nothing here marks it: held. A copy a build that marked no payments took in may
        // have brought it here then and this desk settled it since; only its look tells.
        if (takenUnmarked || further)
            named.push_back(e);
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
    return {Outcome::merged, {}, removeCopy(other), std::move(named)};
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

bool PaymentJournal::registrationsTakenOut(const std::vector<JournalEntry> &open)
{
    m_registrations = QJsonArray();
    return save(open);
}

bool PaymentJournal::save(const std::vector<JournalEntry> &open)
{
    QJsonArray entries;
    for (const auto &e : open)
        entries.append(entryJson(e));
    QJsonObject root{{QStringLiteral("journal"), kVersion}, {QStringLiteral("open"), entries}};
    // Carried as read until they are taken out: no write of the holds drops them.
    if (!m_registrations.isEmpty())
        root.insert(QStringLiteral("registrations"), m_registrations);
    if (m_byHand)
        root.insert(QStringLiteral("byHand"), QJsonDocument::fromJson(*m_byHand).array());
    if (!m_takenIn.isEmpty())
        root.insert(QStringLiteral("takenIn"), m_takenIn);
    // A payment held here and no more is settled here: marked so in the file, whatever copy of
    // it is taken in later. Held again, it is no longer.
    const std::map<QString, QString> held = stepsOf(open);
    QStringList settled = m_settled;
    for (const auto &[k, step] : m_heldKeys)
        if (held.count(k) == 0) {
            settled.removeIf([&k](const QString &m) { return settledKey(m) == k; });
            settled << k + u'@' + step;
        }
    settled.removeIf([&held](const QString &m) { return held.count(settledKey(m)) != 0; });
    if (settled.size() > kSettledKept)
        settled.remove(0, settled.size() - kSettledKept);
    if (!settled.isEmpty())
        root.insert(QStringLiteral("settled"), QJsonArray::fromStringList(settled));

    if (!journal_file::write(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented), "payment journal"))
        return false;
    m_settled = std::move(settled);
    m_heldKeys = held;
    return true;
}

} // namespace tavlin
