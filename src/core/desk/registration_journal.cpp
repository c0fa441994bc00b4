/*
 * Keeps the unknown registrations in a versioned JSON file together with hashes of the entries
 * already taken over from the payment journal. Loading brings those hashes into memory, taking
 * entries out checks and extends them, and writing puts them back on disk beside the entries. So
 * load comes first: without it, takeOut knows no earlier marks and a write drops those on disk.
 * New marks last only once a write succeeds.
 */
#include "core/desk/registration_journal.h"

#include "core/desk/journal_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace tavlin {

namespace {

constexpr int kRegistrationsVersion = 1;
// Marks outlive their entries only while a payment journal may still carry them: a few runs.
constexpr int kTakenOutKept = 200;

const QString kRegistrationsKey = QStringLiteral("registrations");
const QString kRegistrationEntries = QStringLiteral("entries");
const QString kRegistrationsTakenOut = QStringLiteral("takenOut");

// An entry as the payment journal carried it, whole (one that is no object too).
QString takenOutMark(const QJsonValue &entry)
{
    // A JSON document holds an array or object at its root, so the wrapping array lets a bare
    // string or number be hashed too.
    const QByteArray json = QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

} // namespace

QString RegistrationJournal::fileFor(const QString &paymentJournal)
{
    // Only the last suffix is dropped: "a.b.json" gives "a.b-registrations.json".
    const QFileInfo journal(paymentJournal);
    return journal.dir().filePath(journal.completeBaseName() + QStringLiteral("-registrations.json"));
}

RegistrationJournal::RegistrationJournal(QString path) : m_path(std::move(path)) {}

RegistrationJournal::Loaded RegistrationJournal::load()
{
    Loaded loaded;
    QFile file(m_path);
    if (!file.exists())
        return loaded;
    QString why;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        const QJsonObject root = doc.object();
        const QJsonValue entries = root.value(kRegistrationEntries);
        // May be absent, as write leaves the key out when there are no marks; any other non-array
        // value makes the file unreadable.
        const QJsonValue takenOut = root.value(kRegistrationsTakenOut);
        if (error.error != QJsonParseError::NoError)
            why = error.errorString();
        else if (!doc.isObject() || root.value(kRegistrationsKey).toInt() != kRegistrationsVersion || !entries.isArray()
                 || !(takenOut.isUndefined() || takenOut.isArray()))
            why = QStringLiteral("not a registrations journal");
        if (why.isEmpty()) {
            loaded.entries = entries.toArray();
            m_takenOut = takenOut.toArray();
            return loaded;
        }
    } else {
        why = file.errorString();
    }
    // Closed before the move, since Windows can refuse to rename an open file.
    file.close();
    loaded.movedTo = journal_file::keepAside(m_path, why, "registrations journal");
    loaded.ok = !loaded.movedTo.isEmpty();
    return loaded;
}

QJsonArray RegistrationJournal::takeOut(const QJsonArray &carried)
{
    QJsonArray fresh;
    for (const QJsonValue &entry : carried) {
        const QString mark = takenOutMark(entry);
        if (m_takenOut.contains(mark))
            continue;
        // Marked inside the loop, so an identical entry later in the same array is skipped too.
        m_takenOut.append(mark);
        fresh.append(entry);
    }
    // Oldest marks go first: 199 held and 3 fresh make 202, so the first two are dropped.
    while (m_takenOut.size() > kTakenOutKept)
        m_takenOut.removeFirst();
    return fresh;
}

bool RegistrationJournal::write(const QJsonArray &entries)
{
    QJsonObject root{{kRegistrationsKey, kRegistrationsVersion}, {kRegistrationEntries, entries}};
    if (!m_takenOut.isEmpty())
        root.insert(kRegistrationsTakenOut, m_takenOut);
    return journal_file::write(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented), "registrations journal");
}

} // namespace tavlin
