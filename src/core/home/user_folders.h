#pragma once

#include <QString>
#include <QStringList>

namespace tavlin {

// The folders of the user's files, one per kind, named after the application:
//   configuration  ~/.config/Tavlin       (Windows %LOCALAPPDATA%\Tavlin)
//   data           ~/.local/share/Tavlin  (Windows %LOCALAPPDATA%\Tavlin)
// Data stays on this PC, never in Windows' roaming %APPDATA%: a payment journal there would
// be carried to other PCs with its lock, and a roaming profile written back from two PCs
// keeps one copy, dropping the other's held payments.
// Qt names them after the application, which is the program's file name until set: every
// start (the app, the test programs, the tour, the benchmarks) calls nameApplication() first.
class UserFolders final
{
public:
    UserFolders() = delete;

    static inline const QString kApplicationName = QStringLiteral("Tavlin");

    static void nameApplication();
    static QString configuration();
    static QString data();

    // Earlier builds kept their files in folders named after the program's file
    // ("tavlin_app"), and their data in the roaming folder: a payment journal or a tavlin.ini
    // left there moves into the named folder. What the named folder has already is kept, the
    // old copy left (a journal's is taken in when its member signs in).
    static void takeOverEarlierFolders();
    // The folders earlier builds kept data in, given the roaming and the local data folder.
    static QStringList earlierDataFolders(const QString &roamingData, const QString &data);
    static QStringList earlierDataFolders();
    // Moves every entry of `from` that `to` lacks into `to` and removes `from` once empty;
    // a file a live process keeps locked stays with its lock. Returns the entries left in
    // `from`.
    static QStringList moveInto(const QString &from, const QString &to);
};

} // namespace tavlin
