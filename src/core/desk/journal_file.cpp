/*
 * Replaces a journal file as a whole, or renames one that cannot be read so its content survives.
 */
#include "core/desk/journal_file.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavlin::journal_file {

bool write(const QString &path, const QByteArray &bytes, const char *what)
{
    // QSaveFile does not create missing folders, so open() would fail in a new one.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning().noquote() << what << ": cannot make the folder of" << path;
        return false;
    }
    // The bytes go to a temporary file first; returning before commit() succeeds discards it and
    // leaves the old content at path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << what << ": cannot write" << path << file.errorString();
        return false;
    }
    // commit() syncs the new file to disk before it takes the old one's name.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        qWarning().noquote() << what << ": cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

QString keepAside(const QString &path, const QString &why, const char *what)
{
    const QString aside = path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    qWarning().noquote() << what << path << "does not read (" << why << "), kept as" << aside;
    // QFile::rename does not overwrite: if the target name exists, the file stays at path and the
    // result is empty.
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace tavlin::journal_file
