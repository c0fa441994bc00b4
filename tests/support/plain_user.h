#pragma once

// File permissions as a user without root's rights meets them. Root's rights pass over a
// file's own, so a read-only lock file or folder planted by a test run as root (as CI runs)
// would stop nothing: while a PlainUser lives, the calling thread's file access is checked
// as `nobody` (setfsuid; the capabilities that pass over file permissions drop with it),
// and a read-only file stops the code under test as it stops a user. Run as anyone else it
// changes nothing. The code under test must do its file work on the calling thread.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlin::testing {

class PlainUser final
{
public:
    PlainUser()
    {
        if (::geteuid() != 0)
            return;
        ::setfsgid(nobody().pw_gid);
        ::setfsuid(nobody().pw_uid);
        // setfsuid answers with the id in force before the call.
        m_switched = ::setfsuid(nobody().pw_uid) == int(nobody().pw_uid);
    }
    ~PlainUser()
    {
        if (::geteuid() != 0)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    PlainUser(const PlainUser &) = delete;
    PlainUser &operator=(const PlainUser &) = delete;

    // File permissions stop this thread now.
    bool checked() const { return ::geteuid() != 0 || m_switched; }

    // Makes `folder` the plain user's own, as the user's folders are theirs, and the folders
    // above it passable. Before a PlainUser is made.
    static bool own(const QString &folder)
    {
        if (::geteuid() != 0)
            return true;
        for (QDir up(QFileInfo(folder).absolutePath()); !up.isRoot(); up.cdUp()) {
            struct stat st;
            const QByteArray path = QFile::encodeName(up.absolutePath());
            if (::stat(path.constData(), &st) != 0 ||
                ((st.st_mode & S_IXOTH) == 0 && ::chmod(path.constData(), st.st_mode | S_IXOTH) != 0))
                return false;
        }
        return ::chown(QFile::encodeName(folder).constData(), nobody().pw_uid, nobody().pw_gid) == 0;
    }

    // Files of another account can be planted (the tests run as root): a folder everyone may
    // write keeps the plain user from removing them when it is sticky.
    static bool anotherAccountAtHand() { return ::geteuid() == 0; }

private:
    static const passwd &nobody()
    {
        static const passwd user = [] {
            const passwd *found = ::getpwnam("nobody");
            passwd p{};
            p.pw_uid = found ? found->pw_uid : 65534;
            p.pw_gid = found ? found->pw_gid : 65534;
            return p;
        }();
        return user;
    }

    bool m_switched = false;
};

} // namespace tavlin::testing
