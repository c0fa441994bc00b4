#pragma once

#include <QDir>
#include <QString>

#include <cstdlib>

namespace tavlin::testing {

// Points the user's configuration, data, cache and state folders into `home`, so a run
// started from the tests never reads the user's tavlin.ini nor writes beside their
// preferences, payment journals or registry stand-in. Before anything asks for a folder.
inline void useOwnUserFolders(const QString &home)
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(name, QDir(home).filePath(QString::fromLatin1(name)).toLocal8Bit().constData(), 1);
}

} // namespace tavlin::testing
