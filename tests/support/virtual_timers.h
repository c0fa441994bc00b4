/*
 * Lets a test decide when timer callbacks run, by counting milliseconds instead of waiting. Both
 * start methods store an entry through add in one map keyed by name, and advance repeatedly takes
 * the earliest due entry, moves the clock to it and calls it.
 */
#pragma once

#include "core/screen_base/named_timers.h"

#include <QString>

#include <functional>
#include <map>
#include <tuple>

namespace tavlin::testing {

// Named timers on a virtual clock: nothing fires until advance(ms), which fires every timer
// due by then in time order (repeating ones as often as they fall due).
class VirtualHostTimers final : public HostTimers
{
public:
    void start(const QString &name, int ms, std::function<void()> fire) override
    {
        add(name, ms, 0, std::move(fire));
    }
    void startRepeating(const QString &name, int ms, std::function<void()> fire) override
    {
        add(name, ms, ms, std::move(fire));
    }
    void stop(const QString &name) override { m_timers.erase(name); }
    void stopAll() override { m_timers.clear(); }
    bool isActive(const QString &name) const override { return m_timers.count(name) > 0; }

    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            auto next = m_timers.end();
            // Searched afresh each round, since a callback may start or stop timers. Equal due
            // times go by starting order.
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.due <= until
                    && (next == m_timers.end()
                        || std::tie(it->second.due, it->second.order)
                               < std::tie(next->second.due, next->second.order)))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            // A timer started inside the callback counts from this moment, not from the end of the
            // advance. With a 40 ms repeating timer, advance(100) from 0 fires at 40 and 80, then
            // ends at 100.
            m_now = next->second.due;
            // Copied, and the entry updated before the call, so the callback may stop or restart
            // its own timer.
            std::function<void()> fire = next->second.fire;
            if (next->second.period > 0)
                next->second.due += next->second.period;
            else
                m_timers.erase(next);
            fire();
        }
        m_now = until;
    }
    qint64 now() const { return m_now; }
    int pending() const { return int(m_timers.size()); }

private:
    void add(const QString &name, int ms, int period, std::function<void()> fire)
    {
        // Starting a name again replaces its pending entry.
        m_timers[name] = Pending{m_now + ms, period, m_order++, std::move(fire)};
    }

    struct Pending
    {
        qint64 due;
        int period;
        quint64 order;
        std::function<void()> fire;
    };
    std::map<QString, Pending> m_timers;
    qint64 m_now = 0;
    quint64 m_order = 0;
};

} // namespace tavlin::testing
