#pragma once

namespace tavlin {

// Turns wheel movement over a map into zoom steps: the vertical deltas add up, and once the
// sum passes 31 either way it is cleared and the map zooms by one level (down = out).
// The view clears the sum 500 ms after every wheel event.
class MapWheelZoom final
{
public:
    static constexpr int kThreshold = 31;
    static constexpr int kResetMs = 500;

    // -1 zoom out, +1 zoom in, 0 nothing yet. dy is the scroll distance, positive downwards.
    int addScroll(double dy);
    void reset() { m_sum = 0; }
    int sum() const { return m_sum; }

private:
    int m_sum = 0;
};

} // namespace tavlin
