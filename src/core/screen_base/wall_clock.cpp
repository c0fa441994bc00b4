#include "core/screen_base/wall_clock.h"

#include <atomic>

namespace tavlin {

namespace {

// Read from the stand-in's server threads as well: one atomic offset, no function to swap.
std::atomic<qint64> g_offsetMs{0};

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch() + g_offsetMs.load(std::memory_order_relaxed);
}

} // namespace

QDateTime wallNow()
{
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

std::time_t wallTime()
{
    return std::time_t(nowMs() / 1000);
}

void setWallClock(const QDateTime &at)
{
    g_offsetMs.store(at.isValid() ? at.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch() : 0,
                     std::memory_order_relaxed);
}

} // namespace tavlin
