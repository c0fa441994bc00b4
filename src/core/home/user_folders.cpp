#include "core/home/user_folders.h"

#include "core/desk/journal_lock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace tavlin {

namespace {

// The program's file name, which named the folders before the application had a name.
const QString kUnnamedFolder = QStringLiteral("tavlin_app");

QString named(QStandardPaths::StandardLocation kind)
{
    Q_ASSERT_X(QCoreApplication::applicationName() == UserFolders::kApplicationName, "UserFolders",
               "UserFolders::nameApplication() was not called at start");
    return QStandardPaths::writableLocation(kind);
}

QString unnamedBeside(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("../") + kUnnamedFolder));
}

} // namespace

void UserFolders::nameApplication()
{
    // No organisation: Qt would put a folder of its name between the base and the app's.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(kApplicationName);
}

QString UserFolders::configuration()
{
    return named(QStandardPaths::AppConfigLocation);
}

QString UserFolders::data()
{
    return named(QStandardPaths::AppLocalDataLocation);
}

void UserFolders::takeOverEarlierFolders()
{
    std::vector<std::pair<QString, QString>> moves{
        {unnamedBeside(configuration()), configuration()}};
    for (const QString &old : earlierDataFolders())
        moves.emplace_back(old, data());
    for (const auto &[old, folder] : moves) {
        const QStringList left = moveInto(old, folder);
        if (!left.isEmpty())
            qWarning().noquote() << "left in" << QDir::toNativeSeparators(old) << "(not moved to"
                                 << QDir::toNativeSeparators(folder) + "):" << left.join(QStringLiteral(", "));
    }
}

QStringList UserFolders::earlierDataFolders(const QString &roamingData, const QString &data)
{
    QStringList folders{unnamedBeside(roamingData)};
    if (QDir::cleanPath(roamingData) != QDir::cleanPath(data))
        folders << QDir::cleanPath(roamingData);
    return folders;
}

QStringList UserFolders::earlierDataFolders()
{
    return earlierDataFolders(named(QStandardPaths::AppDataLocation), data());
}

QStringList UserFolders::moveInto(const QString &from, const QString &to)
{
    QDir source(from);
    if (!source.exists())
        return {};
    const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList names = source.entryList(entries);
    // A file a live process keeps locked (a desk of an earlier build still open) stays
    // beside its lock, and the lock with it.
    const auto keptLocked = [&source](const QString &name) {
        const QString lock = name.endsWith(kLockFileSuffix) ? name : lockFileOf(name);
        return lockFileHeld(source.filePath(lock)) == true;
    };
    // The whole folder in one step, unless that would move a kept file from under its desk.
    if (!QFileInfo::exists(to) && std::none_of(names.begin(), names.end(), keptLocked) &&
        QDir().mkpath(QFileInfo(to).absolutePath()) && QDir().rename(from, to))
        return {};
    QDir().mkpath(to);
    const QDir target(to);
    QStringList left;
    for (const QString &name : names) {
        if (QFileInfo::exists(target.filePath(name)) || keptLocked(name) ||
            !source.rename(name, target.filePath(name)))
            left << name;
    }
    if (left.isEmpty())
        QDir().rmdir(from);
    return left;
}

} // namespace tavlin
