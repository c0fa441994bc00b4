#pragma once

#include <chrono>

namespace tavlin {

// The time since this PC started, the time it slept counted in. The steady clock stops while
// the PC sleeps, so a sending before a night's sleep would look minutes old; the PC's date may
// be set by hand. Neither may say how long ago the desk sent something.
struct UptimeClock final
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<UptimeClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

} // namespace tavlin
