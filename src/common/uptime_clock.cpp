#include "common/uptime_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace tavlin {

UptimeClock::time_point UptimeClock::now() noexcept
{
#if defined(_WIN32)
    // The tick count runs on through sleep and hibernation.
    return time_point(std::chrono::milliseconds(GetTickCount64()));
#else
#if defined(CLOCK_BOOTTIME)
    constexpr clockid_t kClock = CLOCK_BOOTTIME;
#else
    constexpr clockid_t kClock = CLOCK_MONOTONIC; // no other clock here runs through sleep
#endif
    timespec at{};
    clock_gettime(kClock, &at);
    return time_point(std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec));
#endif
}

} // namespace tavlin
