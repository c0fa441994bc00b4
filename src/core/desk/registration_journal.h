#pragma once

#include <QJsonArray>
#include <QString>

namespace tavlin {

// The file of the desk's registrations left unknown, beside the member's payment journal and
// under its lock: its own file, so that a build that knows only the payment journal never
// rewrites them away. Rewritten whole and atomically at each change; the entries are kept as
// their keeper wrote them (the phone encrypted).
class RegistrationJournal final
{
public:
    // Beside `paymentJournal`, named after it.
    static QString fileFor(const QString &paymentJournal);

    explicit RegistrationJournal(QString path);
    const QString &path() const { return m_path; }

    struct Loaded
    {
        QJsonArray entries;
        QString movedTo; // set when an unreadable file was moved aside there
        bool ok = true;  // false when it could not be read nor moved aside
    };
    // A missing file holds nothing. An unreadable one is kept under another name, never
    // dropped, and reads as empty.
    Loaded load();
    // Of the registrations an earlier build wrote into the payment journal, those not taken
    // out of it before: all of them are marked taken out with the next write, so that a
    // payment journal that still carries them (its rewrite failed, or a build that wrote them
    // there ran again) never brings them back twice, nor once they ended.
    QJsonArray takeOut(const QJsonArray &carried);
    // False when the file could not be written (the old one stays as it was).
    bool write(const QJsonArray &entries);

private:
    QString m_path;
    QJsonArray m_takenOut; // the marks of the entries taken out of the payment journal
};

} // namespace tavlin
