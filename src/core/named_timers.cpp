/*
 * Keeps at most one pending single-shot callback per name. An entry stays in the map from start
 * until it fires or is stopped, so being in the map is what active means.
 */
#include "core/named_timers.h"

#include <QTimer>

namespace tavlin {

QtNamedTimers::~QtNamedTimers()
{
    stopAll();
}

void QtNamedTimers::start(const QString &name, int ms, std::function<void()> fire)
{
    // A second start replaces the first: the old callback is dropped and the delay counts anew.
    stop(name);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    m_timers[name] = timer;
    connect(timer, &QTimer::timeout, this, [this, name, timer, fire = std::move(fire)] {
        // Forgotten before it runs, so `fire` may start the same name again.
        m_timers.erase(name);
        // Deleted later, because the timer is still emitting the signal that runs this lambda.
        timer->deleteLater();
        fire();
    });
    timer->start(ms);
}

void QtNamedTimers::stop(const QString &name)
{
    const auto it = m_timers.find(name);
    if (it == m_timers.end())
        return;
    it->second->stop();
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
