#include "core/desk/journal_lock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavlin {

namespace {

bool sameHolder(const LockHolder &a, const LockHolder &b)
{
    return a.readable == b.readable && a.pid == b.pid && a.program == b.program && a.host == b.host;
}

QString holderText(const LockHolder &h)
{
    return h.readable ? QStringLiteral("process %1 (%2) on %3").arg(h.pid).arg(h.program, h.host)
                      : QStringLiteral("nobody it names (unreadable)");
}

QString cannotRemoveText(const QString &systemText)
{
    return QStringLiteral("잠금 파일을 지울 수 없습니다 (%1).").arg(systemText);
}

#ifndef _WIN32
// Whether a live process keeps the lock file `name` that this user cannot open: the
// kernel's list of locks (Linux) names the file by its inode. Matched by inode number alone:
// a file of another file system with the same number only keeps this lock where it is.
std::optional<bool> heldUnopened(const QByteArray &name)
{
#ifdef __linux__
    struct stat file;
    QFile list(QStringLiteral("/proc/locks"));
    if (::stat(name.constData(), &file) != 0 || !list.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(file.st_ino));
    for (const QByteArray &line : list.readAll().split('\n')) {
        // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF"; a waiter's has "->" second.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "FLOCK" && fields[5].endsWith(inode))
            return true;
    }
    return false;
#else
    Q_UNUSED(name);
    return std::nullopt;
#endif
}
#endif

enum class Removal { removed, kept, refused };

// Takes the lock file out of the way unless a live process keeps it; `why` says why not.
// QLockFile's own removal opens it for writing first, which a lock left by a run under
// another account refuses, though the folder is the user's and the file can go.
Removal removeLockFile(const QString &lockFile, QString &why)
{
#ifdef _WIN32
    // Deletion is refused while its holder keeps it open (sharing reads only).
    const std::wstring path = QDir::toNativeSeparators(lockFile).toStdWString();
    DWORD error = DeleteFileW(path.c_str()) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        // A read-only file goes once it is writable again.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
            error = DeleteFileW(path.c_str()) ? ERROR_SUCCESS : GetLastError();
    }
    switch (error) {
    case ERROR_SUCCESS:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Removal::removed;
    case ERROR_SHARING_VIOLATION:
        return Removal::kept;
    default:
        why = cannotRemoveText(qt_error_string(int(error)));
        return Removal::refused;
    }
#else
    const QByteArray name = QFile::encodeName(lockFile);
    const auto unlinkIt = [&name, &why] {
        if (::unlink(name.constData()) == 0 || errno == ENOENT)
            return Removal::removed;
        why = cannotRemoveText(qt_error_string(errno));
        return Removal::refused;
    };
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT)
            return Removal::removed;
        const std::optional<bool> held = heldUnopened(name);
        if (held == true)
            return Removal::kept;
        if (!held) {
            why = QStringLiteral("잠금 파일을 읽을 수 없어, 열려 있는 타블린이 쓰고 있는지 알 수 없습니다 (%1).")
                      .arg(qt_error_string(openError));
            return Removal::refused;
        }
        return unlinkIt();
    }
    // Locked while it goes, and still the file of that name: no desk can take it meanwhile.
    // A file system without flock keeps only the process id QLockFile wrote, judged already.
    Removal removal = Removal::kept;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        struct stat opened, named;
        const bool same = ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
                          opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        // One that replaced it meanwhile is judged by the tryLock that follows.
        removal = same ? unlinkIt() : Removal::removed;
    }
    ::close(fd);
    return removal;
#endif
}

LockOutcome lockFailure(const QLockFile &lock)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return {LockResult::heldElsewhere, {}};
    case QLockFile::PermissionError:
        return {LockResult::failed, QStringLiteral("폴더에 잠금 파일을 만들 권한이 없습니다.")};
    default:
        return {LockResult::failed, QStringLiteral("잠금 파일을 만들 수 없습니다.")};
    }
}

LockOutcome removeAndLock(QLockFile &lock, const LockHolder &holder)
{
    const QString file = QDir::toNativeSeparators(lock.fileName());
    qWarning().noquote() << "payment journal: taking over the lock" << file << "of" << holderText(holder);
    QString why;
    switch (removeLockFile(lock.fileName(), why)) {
    case Removal::kept:
        qWarning().noquote() << "payment journal: the lock" << file << "is kept by a live process";
        return {LockResult::heldElsewhere, {}};
    case Removal::refused:
        qWarning().noquote() << "payment journal: the lock" << file << "stays:" << why;
        return {LockResult::failed, why};
    case Removal::removed:
        break;
    }
    // Locked by now by someone else: a desk that took it over first.
    return lock.tryLock(0) ? LockOutcome{LockResult::locked, {}} : lockFailure(lock);
}

// tryLock without waiting, then what `judge` says of the holder the lock file names.
template <class Judge> LockOutcome lockAs(QLockFile &lock, Judge judge)
{
    if (lock.tryLock(0))
        return {LockResult::locked, {}};
    if (lock.error() != QLockFile::LockFailedError)
        return lockFailure(lock);
    const LockHolder holder = lockHolderOf(lock.fileName());
    switch (judge(holder)) {
    case LockTakeOver::never:
        qWarning().noquote() << "payment journal: the lock"
                             << QDir::toNativeSeparators(lock.fileName()) << "is kept by"
                             << holderText(holder);
        return {LockResult::heldElsewhere, {}};
    case LockTakeOver::ask:
        return {LockResult::ask, {}};
    case LockTakeOver::now:
        break;
    }
    return removeAndLock(lock, holder);
}

} // namespace

LockTakeOver lockTakeOver(const LockHolder &holder)
{
    if (holder.held == true)
        return LockTakeOver::never;
    // Empty or garbled: a power cut between its creation and its content, or a broken
    // file. No desk can be shown to own it, and a live one still keeps its lock (above).
    if (!holder.readable)
        return LockTakeOver::now;
    // A desk of another PC sharing this folder keeps a lock this PC cannot see.
    if (!holder.thisHost)
        return LockTakeOver::ask;
    // Here the system's own lock is the answer; without it, the process QLockFile found
    // alive under that number may be a desk.
    return holder.held == false ? LockTakeOver::now : LockTakeOver::ask;
}

LockHolder lockHolderOf(const QString &lockFile)
{
    LockHolder h;
    h.file = lockFile;
    h.readable = QLockFile(lockFile).getLockInfo(&h.pid, &h.host, &h.program);
    // As QLockFile judges it: a lock that names no host was written here.
    h.thisHost = h.readable && (h.host.isEmpty() || h.host == QSysInfo::machineHostName());
    h.held = lockFileHeld(lockFile);
    return h;
}

std::optional<bool> lockFileHeld(const QString &lockFile)
{
#ifdef _WIN32
    // QLockFile keeps the file open sharing reads only: asking to write is refused while
    // its process lives.
    const std::wstring path = QDir::toNativeSeparators(lockFile).toStdWString();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        // Not this user's to write (another account left it): asking to delete it, which
        // the user's folder allows, is refused the same way while its process lives.
        const HANDLE forDeletion = CreateFileW(path.c_str(), DELETE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (forDeletion != INVALID_HANDLE_VALUE) {
            CloseHandle(forDeletion);
            return false;
        }
        error = GetLastError();
    }
    if (error == ERROR_SHARING_VIOLATION)
        return true;
    return std::nullopt;
#else
    // QLockFile keeps an exclusive flock on it for as long as it holds it; the kernel drops
    // it when the process ends, however it ends.
    const QByteArray name = QFile::encodeName(lockFile);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : heldUnopened(name);
    const int locked = ::flock(fd, LOCK_SH | LOCK_NB);
    const int error = errno;
    ::close(fd);
    if (locked == 0)
        return false;
    if (error == EWOULDBLOCK)
        return true;
    return std::nullopt;
#endif
}

QString lockTakeOverQuestion(const LockHolder &holder)
{
    const QString where = holder.thisHost ? QStringLiteral("이 PC") : QStringLiteral("다른 컴퓨터");
    return QStringLiteral(
               "이 직원의 결제 기록 파일이 %1의 타블린에 잠겨 있습니다.\n"
               "컴퓨터: %2\n프로세스 번호: %3 (%4)\n잠금 파일: %5\n\n"
               "그 타블린이 아직 열려 있는데 잠금을 풀면 두 창이 같은 결제 기록을 함께 쓰게 되어, "
               "결제가 두 번 처리되거나 기록에서 사라질 수 있습니다.\n"
               "그 타블린이 닫혀 있는 것을 확인하셨으면 잠금을 풀고 로그인하시겠습니까?")
        .arg(where, holder.host)
        .arg(holder.pid)
        .arg(holder.program, QDir::toNativeSeparators(holder.file));
}

LockOutcome lockOrTakeOver(QLockFile &lock)
{
    return lockAs(lock, &lockTakeOver);
}

LockOutcome takeOverAndLock(QLockFile &lock, const LockHolder &seen)
{
    // Confirmed for the holder the operator was shown; one named since is judged afresh.
    return lockAs(lock, [&seen](const LockHolder &holder) {
        const LockTakeOver judged = lockTakeOver(holder);
        return judged == LockTakeOver::ask && sameHolder(holder, seen) ? LockTakeOver::now : judged;
    });
}

} // namespace tavlin
