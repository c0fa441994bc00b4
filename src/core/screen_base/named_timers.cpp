/*
 * Runs delayed actions on the Qt event loop, either unnamed and tied to a receiver, or under a
 * name that can be stopped, replaced or queried. Both named starts go through startTimer, which
 * keeps one QTimer per name in a map; a name is in that map exactly as long as its timer counts as
 * active.
 */
#include "core/screen_base/named_timers.h"

#include <QTimer>

namespace tavlin {

void runAfter(QObject *receiver, int ms, std::function<void()> run)
{
    QTimer::singleShot(ms, receiver, std::move(run));
}

QtNamedTimers::~QtNamedTimers()
{
    stopAll();
}

void QtNamedTimers::start(const QString &name, int ms, std::function<void()> fire)
{
    startTimer(name, ms, false, std::move(fire));
}

void QtNamedTimers::startRepeating(const QString &name, int ms, std::function<void()> fire)
{
    startTimer(name, ms, true, std::move(fire));
}

void QtNamedTimers::startTimer(const QString &name, int ms, bool repeating, std::function<void()> fire)
{
    // Stopping first keeps one timer per name: starting "poll" at 500 ms and again at 200 ms
    // leaves just the 200 ms one.
    stop(name);
    auto *timer = new QTimer(this);
    timer->setSingleShot(!repeating);
    m_timers[name] = timer;
    connect(timer, &QTimer::timeout, this, [this, name, timer, repeating, fire = std::move(fire)] {
        // A one-shot is forgotten before it runs, so `fire` may start the same name again.
        if (!repeating) {
            m_timers.erase(name);
            timer->deleteLater();
        }
        fire();
    });
    timer->start(ms);
}

void QtNamedTimers::stop(const QString &name)
{
    const auto it = m_timers.find(name);
    if (it == m_timers.end())
        return;
    // Deletion is deferred, so the timeout is halted here to keep it from firing in between.
    it->second->stop();
    // Later: the timer may be the one whose action is running now.
    it->second->deleteLater();
    m_timers.erase(it);
}

void QtNamedTimers::stopAll()
{
    for (auto &[name, timer] : m_timers) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.clear();
}

bool QtNamedTimers::isActive(const QString &name) const
{
    return m_timers.count(name) > 0;
}

} // namespace tavlin
