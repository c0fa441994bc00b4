#pragma once

#include <QString>
#include <QStringList>

namespace tavlin {

// The folders of the user's files, one per kind, named after the application:
//   configuration  ~/.config/Tavlin       (Windows %LOCALAPPDATA%\Tavlin)
//   data           ~/.local/share/Tavlin  (Windows %APPDATA%\Tavlin)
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

    // Builds before the application was named kept their files in folders named after the
    // program's file ("tavlin_app"): an open payment journal or a tavlin.ini left there moves
    // into the named folder. What the named folder has already is kept, the old copy left.
    static void takeOverUnnamedFolders();
    // Moves every entry of `from` that `to` lacks into `to` and removes `from` once empty.
    // Returns the entries left in `from`.
    static QStringList moveInto(const QString &from, const QString &to);
};

} // namespace tavlin
