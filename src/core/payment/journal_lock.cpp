#include "core/payment/journal_lock.h"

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

// QLockFile removes a lock only when no live process keeps it locked (Unix: it must take
// the flock first; Windows: the holder's handle refuses the deletion).
LockResult removeAndLock(QLockFile &lock, const LockHolder &holder)
{
    qWarning().noquote() << "payment journal: taking over the lock"
                         << QDir::toNativeSeparators(lock.fileName()) << "of" << holderText(holder);
    lock.removeStaleLockFile();
    if (lock.tryLock(0))
        return LockResult::locked;
    return lock.error() == QLockFile::LockFailedError ? LockResult::heldElsewhere
                                                      : LockResult::failed;
}

// tryLock without waiting, then what `judge` says of the holder the lock file names.
template <class Judge> LockResult lockAs(QLockFile &lock, Judge judge)
{
    if (lock.tryLock(0))
        return LockResult::locked;
    if (lock.error() != QLockFile::LockFailedError)
        return LockResult::failed;
    const LockHolder holder = lockHolderOf(lock.fileName());
    switch (judge(holder)) {
    case LockTakeOver::never:
        qWarning().noquote() << "payment journal: the lock"
                             << QDir::toNativeSeparators(lock.fileName()) << "is kept by"
                             << holderText(holder);
        return LockResult::heldElsewhere;
    case LockTakeOver::ask:
        return LockResult::ask;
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
    if (GetLastError() == ERROR_SHARING_VIOLATION)
        return true;
    return std::nullopt;
#else
    // QLockFile keeps an exclusive flock on it for as long as it holds it; the kernel drops
    // it when the process ends, however it ends.
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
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

LockResult lockOrTakeOver(QLockFile &lock)
{
    return lockAs(lock, &lockTakeOver);
}

LockResult takeOverAndLock(QLockFile &lock, const LockHolder &seen)
{
    // Confirmed for the holder the operator was shown; one named since is judged afresh.
    return lockAs(lock, [&seen](const LockHolder &holder) {
        const LockTakeOver judged = lockTakeOver(holder);
        return judged == LockTakeOver::ask && sameHolder(holder, seen) ? LockTakeOver::now : judged;
    });
}

} // namespace tavlin
