#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavlin::testing {

// Runs the event loop until `done` holds or the (generous) limit passes.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 20000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs what is posted now, deferred deletes included, without waiting for more.
inline void runPosted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Lets events run for a short while, to see that nothing more arrives.
inline void settle(int ms = 150)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Collects every console line (qDebug/qInfo/qWarning) while it lives.
class ConsoleCapture final
{
public:
    ConsoleCapture() { s_active = this; m_previous = qInstallMessageHandler(&ConsoleCapture::handle); }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); s_active = nullptr; }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    QStringList lines() const { QMutexLocker lock(&m_mutex); return m_lines; }
    QString all() const { return lines().join(QLatin1Char('\n')); }
    void clear() { QMutexLocker lock(&m_mutex); m_lines.clear(); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (ConsoleCapture *self = s_active) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines << text;
        }
    }
    static inline ConsoleCapture *s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace tavlin::testing
