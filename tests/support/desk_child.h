#pragma once

// The other desk of a test: tavlin_desk_child (desk_child_main.cpp) as a real process, its
// lines read as it says them.

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace tavlin::testing {

class DeskChild final
{
public:
    DeskChild(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~DeskChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    DeskChild(const DeskChild &) = delete;
    DeskChild &operator=(const DeskChild &) = delete;

    // The first line it said that starts with `start`, waited for; "" when none came.
    QString waitForLine(const QString &start, int limitMs = 20000)
    {
        QDeadlineTimer deadline(limitMs);
        for (;;) {
            for (const QString &line : std::as_const(m_lines))
                if (line.startsWith(start))
                    return line;
            if (deadline.hasExpired() || (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable()))
                return {};
            m_process.waitForReadyRead(50);
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        }
    }
    const QStringList &lines() const { return m_lines; }
    qint64 processId() const { return m_process.processId(); }

    // Its window closed: the process ends by itself. True when it ended well.
    bool endCleanly()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }
    // SIGKILL, as a crash or the task manager ends it: nothing of it runs after.
    bool kill()
    {
        m_process.kill();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit;
    }
    // It ended by itself: its exit code, else -1.
    int waitForExit()
    {
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
                   ? m_process.exitCode()
                   : -1;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The id of a process that has just ended, as a lock a crashed desk left names; 0 when none
// could be started.
inline qint64 endedProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!ended.waitForStarted(10000))
        return 0;
    const qint64 pid = ended.processId();
    ended.kill();
    return ended.waitForFinished(10000) ? pid : 0;
}

} // namespace tavlin::testing
