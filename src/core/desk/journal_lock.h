#pragma once

#include <QString>

#include <optional>

class QLockFile;

namespace tavlin {

// A journal's lock file sits beside it, named after it.
inline const QString kLockFileSuffix = QStringLiteral(".lock");
inline QString lockFileOf(const QString &file)
{
    return file + kLockFileSuffix;
}

// Who a payment journal's lock file names, and whether a live process still keeps it.
struct LockHolder
{
    QString file;          // the lock file
    bool readable = false; // its process id, program and host could be read
    qint64 pid = 0;
    QString program;
    QString host;
    bool thisHost = false;
    // The lock is locked by a live process (the lock Qt takes beside the file's content);
    // nothing when this system cannot tell.
    std::optional<bool> held;
};

// What may be done with a lock that tryLock refused: taken over at once (no live process
// can be keeping it), after the operator confirms (it may belong to a live desk this PC
// cannot see), or never (a live desk keeps it).
enum class LockTakeOver { now, ask, never };
LockTakeOver lockTakeOver(const LockHolder &holder);

// What `lockFile` says and whether a live process keeps it locked.
LockHolder lockHolderOf(const QString &lockFile);

// The lock a live desk keeps: whether `lockFile` is locked by a live process right now
// (Linux, BSD, macOS: flock; Windows: opened without sharing writes or deletion), also when
// this user cannot write or read it (left by a run under another account). Nothing when
// the system cannot tell.
std::optional<bool> lockFileHeld(const QString &lockFile);

// The question before a take-over: who holds the lock, the file, and what a take-over risks.
QString lockTakeOverQuestion(const LockHolder &holder);

enum class LockResult { locked, ask, heldElsewhere, failed };
struct LockOutcome
{
    LockResult result = LockResult::failed;
    QString why; // failed: why, in the operator's words (the lock file is not named)
};
// tryLock without waiting, then the take-over lockTakeOver() allows at once. A lock that
// needs the operator is left as it is (ask).
LockOutcome lockOrTakeOver(QLockFile &lock);
// The operator confirmed the take-over of the lock `seen` names: it is removed when it
// still names the same holder and no live process keeps it, then locked. A lock that names
// someone else by now is judged afresh.
LockOutcome takeOverAndLock(QLockFile &lock, const LockHolder &seen);

} // namespace tavlin
