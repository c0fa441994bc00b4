/*
 * Checks how the lock file beside a payment journal is judged and claimed. One table feeds
 * lockTakeOver made-up holders; the fixture's tests put real lock files in a temporary folder, or
 * have a child desk process make them, then call HeldPayments::claim and look at both its answer
 * and the file left behind. Where the answer is askTakeOver, the holder read by lockHolder is
 * handed to takeOver, as after an operator's confirmation. HeldPayments::folder and the open
 * journal are shared by the whole process, so the looping tests close the journal before each row
 * and TearDown closes it last.
 */
#include "core/home/data_home.h"
#include "core/desk/journal_lock.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "desk_child.h"
#include "plain_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <sys/stat.h>

namespace tavlin {

// GoogleTest finds this overload through the enum's own namespace, so it has to stand in tavlin
// and not in the unnamed namespace below. A failed comparison then shows a word instead of a raw
// value.
void PrintTo(LockTakeOver verdict, std::ostream *os)
{
    *os << (verdict == LockTakeOver::now ? "now" : verdict == LockTakeOver::ask ? "ask" : "never");
}

void PrintTo(HeldPayments::Claim claim, std::ostream *os)
{
    // Indexed by the enumerator's number, so the names must keep the order of HeldPayments::Claim,
    // and a new enumerator needs its name here too, or the index runs past the end.
    const char *names[] = {"taken", "openElsewhere", "askTakeOver", "failed"};
    *os << names[int(claim)];
}

namespace {

TEST(JournalLock, ALockIsTakenOverAtOnceAfterAQuestionOrNeverByWhatItSaysAndWhoKeepsIt)
{
    // The rows cover each readable and host pairing used with the three states of held. A lock
    // that is held gives never, whatever else it says. Otherwise an unreadable one gives now,
    // another computer's gives ask even when nobody here holds it, and this PC's gives now only
    // when it is known to be free.
    const struct
    {
        const char *what;
        bool readable, thisHost;
        // Three states: true is kept by a process, false is kept by none, and nullopt means that
        // could not be seen, which for this PC's readable lock turns now into ask.
        std::optional<bool> held;
        LockTakeOver expected;
    } cases[] = {
        {"unreadable, kept by nobody", false, false, false, LockTakeOver::now},
        {"unreadable, keeping not seen here", false, false, std::nullopt, LockTakeOver::now},
        {"unreadable, kept by a desk writing it", false, false, true, LockTakeOver::never},
        {"this PC's, kept by nobody", true, true, false, LockTakeOver::now},
        {"this PC's, keeping not seen here", true, true, std::nullopt, LockTakeOver::ask},
        {"this PC's, kept by a desk", true, true, true, LockTakeOver::never},
        {"another computer's, kept by nobody here", true, false, false, LockTakeOver::ask},
        {"another computer's, keeping not seen here", true, false, std::nullopt, LockTakeOver::ask},
        {"another computer's, kept through a shared folder", true, false, true,
         LockTakeOver::never},
    };
    for (const auto &c : cases) {
        // Host and process id stay at their defaults: the verdict has to follow from the three
        // fields set here.
        LockHolder holder;
        holder.readable = c.readable;
        holder.thisHost = c.thisHost;
        holder.held = c.held;
        EXPECT_EQ(lockTakeOver(holder), c.expected) << c.what;
    }
}

// The member's journal lock as earlier runs, crashes and power cuts leave it, claimed by a
// sign-in: real lock files and real processes.
class JournalLockFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // claim takes a server and a member but no folder, so this static is what points it at the
        // temporary one.
        HeldPayments::folder = m_dir.path();
        QDir().mkpath(m_dir.path());
    }
    // Runs before m_dir is destroyed, so the journal is closed by the time its folder is deleted.
    void TearDown() override { DeskJournals::close(); }

    // The member's number is part of the path, so desks of members 101 and 102 have separate locks
    // in one folder.
    QString lockFile(int idstaff = 101) const
    {
        return PaymentJournal::fileFor(m_dir.path(), DataHome::serverRoot(), idstaff) +
               QStringLiteral(".lock");
    }
    void writeLock(const QByteArray &text) const
    {
        QFile f(lockFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // As QLockFile writes one: process id, program, host.
    static QByteArray lockOf(qint64 pid, const QString &program,
                             const QString &host = QSysInfo::machineHostName())
    {
        // For example, 4242, tavlin_desk_child and front-desk-2 give
        // "4242\ntavlin_desk_child\nfront-desk-2\n".
        return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n';
    }
    // Empty both for an empty lock and for one that cannot be opened.
    QByteArray lockText() const
    {
        QFile f(lockFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool lockNamesThisProcess() const { return lockNamesThisProcess(lockFile()); }
    static bool lockNamesThisProcess(const QString &lock)
    {
        QFile f(lock);
        // The newline belongs to the match: without it process 123 would also be found in a lock
        // that names 1234.
        return f.open(QIODevice::ReadOnly) &&
               f.readAll().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    }

    QTemporaryDir m_dir;
};

TEST_F(JournalLockFiles, ASignInTakesOverEveryLockNoDeskKeepsAndAsksForAnotherComputers)
{
    // A desk of another member, on a number a crashed desk of this member once had.
    testing::DeskChild otherMember(TAVLIN_DESK_CHILD,
                                   {m_dir.path(), DataHome::serverRoot(), QStringLiteral("102")});
    // Waiting for this line makes sure the child is running and has claimed member 102 before its
    // process id is written into member 101's lock.
    ASSERT_EQ(otherMember.waitForLine(QStringLiteral("claim")), QStringLiteral("claim taken"));
    const qint64 endedPid = testing::endedProcessId();
    ASSERT_NE(endedPid, 0);
    QProcess otherProgram;
    // Sleeps far longer than the rows take, so its process id stays that of a live program that is
    // no desk.
    otherProgram.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(otherProgram.waitForStarted(10000));
    const QString desk = QStringLiteral("tavlin_desk_child");

    const struct
    {
        const char *what;
        QByteArray lock;
        HeldPayments::Claim claimed;
    } cases[] = {
        {"empty: a power cut before its content", "", HeldPayments::Claim::taken},
        {"garbled", "\x01\xffnot a lock\n", HeldPayments::Claim::taken},
        {"a process here that has ended", lockOf(endedPid, desk), HeldPayments::Claim::taken},
        {"a live process here of another program", lockOf(otherProgram.processId(), desk),
         HeldPayments::Claim::taken},
        {"a live desk here that does not keep it", lockOf(otherMember.processId(), desk),
         HeldPayments::Claim::taken},
        {"another computer's", lockOf(4242, desk, QStringLiteral("front-desk-2")),
         HeldPayments::Claim::askTakeOver},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A row that ended in taken leaves this process holding the lock; it is let go so that the
        // next claim starts from the planted file alone.
        DeskJournals::close();
        writeLock(c.lock);
        EXPECT_EQ(HeldPayments::claim(DataHome::serverRoot(), 101), c.claimed);
        if (c.claimed == HeldPayments::Claim::taken) {
            EXPECT_TRUE(lockNamesThisProcess()) << lockText().toStdString();
            continue;
        }
        EXPECT_EQ(lockText(), c.lock) << "left as it was until the operator confirms";
        const LockHolder seen = HeldPayments::lockHolder(DataHome::serverRoot(), 101);
        EXPECT_EQ(seen.host, QStringLiteral("front-desk-2"));
        EXPECT_EQ(seen.pid, 4242);
        // The holder just read goes along, so the confirmation is for that holder and not for
        // whichever one is there later.
        EXPECT_EQ(HeldPayments::takeOver(DataHome::serverRoot(), 101, seen),
                  HeldPayments::Claim::taken);
        EXPECT_TRUE(lockNamesThisProcess()) << lockText().toStdString();
    }
    otherProgram.kill();
    otherProgram.waitForFinished(10000);
}

// The lock a live desk of the same member keeps is never taken over, not even after a
// confirmation given for another holder.
TEST_F(JournalLockFiles, ADeskOfTheSameMemberKeepsItsLock)
{
    testing::DeskChild first(TAVLIN_DESK_CHILD,
                             {m_dir.path(), DataHome::serverRoot(), QStringLiteral("101")});
    ASSERT_EQ(first.waitForLine(QStringLiteral("claim")), QStringLiteral("claim taken"));
    const QByteArray kept = lockText();

    EXPECT_EQ(HeldPayments::claim(DataHome::serverRoot(), 101), HeldPayments::Claim::openElsewhere);
    LockHolder seen = HeldPayments::lockHolder(DataHome::serverRoot(), 101);
    EXPECT_EQ(seen.pid, first.processId());
    EXPECT_EQ(seen.held, std::optional<bool>(true));
    EXPECT_EQ(HeldPayments::takeOver(DataHome::serverRoot(), 101, seen),
              HeldPayments::Claim::openElsewhere);
    // The holder is altered to describe another computer's lock that nobody keeps, which the table
    // above would answer with ask. The refusal must therefore come from the lock as it stands, not
    // from what the caller passes in.
    seen.held = false;
    seen.thisHost = false;
    EXPECT_EQ(HeldPayments::takeOver(DataHome::serverRoot(), 101, seen),
              HeldPayments::Claim::openElsewhere);
    EXPECT_EQ(lockText(), kept);

    // The child gets no chance to clean up, so its lock file stays while no process keeps it any
    // more; the claim then needs no question.
    ASSERT_TRUE(first.kill());
    EXPECT_EQ(HeldPayments::claim(DataHome::serverRoot(), 101), HeldPayments::Claim::taken)
        << "the lock a crash leaves is taken over";
}

// A lock left by a run of the app under another account (sudo keeping the home folder):
// this user cannot write it, nor even read it, yet the folder is theirs and the file can go.
// One no live process keeps is taken over; one a live desk keeps stays as it is; one that
// truly cannot be removed fails the claim, and the sign-in names the file and says why,
// never that a desk is open. As root, the claims run with a plain user's file permissions.
TEST_F(JournalLockFiles, ALockThisUserCannotWriteIsTakenOverUnlessADeskKeepsIt)
{
    const qint64 endedPid = testing::endedProcessId();
    ASSERT_NE(endedPid, 0);

    const struct
    {
        const char *what;
        mode_t lockMode;
        bool keptByADesk;
        // Removing a file takes write permission on its folder, not on the file. That is why modes
        // 0444 and 0 still end in taken, while a folder that cannot be written ends in failed.
        bool folderWritable;
        HeldPayments::Claim claimed;
    } cases[] = {
        {"cannot be written, its process ended", 0444, false, true, HeldPayments::Claim::taken},
        {"cannot be read, its process ended", 0, false, true, HeldPayments::Claim::taken},
        {"cannot be written, kept by a live desk", 0444, true, true, HeldPayments::Claim::openElsewhere},
        {"cannot be read, kept by a live desk", 0, true, true, HeldPayments::Claim::openElsewhere},
        {"in a folder this user cannot write, its process ended", 0444, false, false,
         HeldPayments::Claim::failed},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeskJournals::close();
        // Each row has its own folder, 1 to 5, so no lock or file mode carries over from the row
        // before.
        const QString folder = m_dir.filePath(QString::number(++row));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testing::PlainUser::own(folder));
        HeldPayments::folder = folder;
        const QString lock = lockFileOf(PaymentJournal::fileFor(folder, DataHome::serverRoot(), 101));
        const QByteArray lockPath = QFile::encodeName(lock);
        // Lives to the end of the row, so the desk still keeps its lock during the checks after
        // the claim.
        std::optional<testing::DeskChild> desk;
        if (c.keptByADesk) {
            desk.emplace(TAVLIN_DESK_CHILD, QStringList{folder, DataHome::serverRoot(), QStringLiteral("101")});
            ASSERT_EQ(desk->waitForLine(QStringLiteral("claim")), QStringLiteral("claim taken"));
        } else {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(lockOf(endedPid, QStringLiteral("tavlin_app")));
        }
        // Taken before the claim: the inode number tells later whether the lock is still the same
        // file or a new one under the same name.
        struct stat planted;
        ASSERT_EQ(::stat(lockPath.constData(), &planted), 0);
        // Only after the lock is written or claimed, since a plain user could not open it for
        // writing in these modes. A desk that already has the file open is not affected by the
        // change.
        ASSERT_EQ(::chmod(lockPath.constData(), c.lockMode), 0);
        if (!c.folderWritable) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }

        QString alert;
        {
            // The scope limits the plain user to the claim and the alert; putting the folder's
            // mode back and the checks after it run as the test's own user.
            testing::PlainUser user;
            ASSERT_TRUE(user.checked());
            EXPECT_EQ(HeldPayments::claim(DataHome::serverRoot(), 101), c.claimed);
            if (c.claimed == HeldPayments::Claim::failed) {
                // claim returns only a verdict, so the text for the operator comes from opening
                // the journals, done while the folder still cannot be written.
                DeskJournals::open(DataHome::serverRoot(), 101);
                alert = DeskJournals::takeAlert();
            }
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        if (c.claimed == HeldPayments::Claim::taken) {
            EXPECT_TRUE(lockNamesThisProcess(lock));
            continue;
        }
        struct stat after;
        ASSERT_EQ(::stat(lockPath.constData(), &after), 0) << "the lock stays";
        // A lock removed and made again could carry the same mode, so the mode alone would not
        // show that it was left untouched.
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode & 0777, c.lockMode);
        if (desk) {
            EXPECT_EQ(lockFileHeld(lock), std::optional<bool>(true)) << "the desk keeps its lock";
        }
        if (c.claimed == HeldPayments::Claim::failed) {
            EXPECT_TRUE(alert.contains(QDir::toNativeSeparators(lock))) << alert.toStdString();
            EXPECT_TRUE(alert.contains(QStringLiteral("잠금 파일을 지울 수 없습니다"))) << alert.toStdString();
            EXPECT_FALSE(alert.contains(HeldPayments::openElsewhereText())) << alert.toStdString();
        }
    }
}

} // namespace
} // namespace tavlin
