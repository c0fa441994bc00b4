/*
 * Cuts each wheel delta to a whole number, so 0.9 adds nothing, and answers with a zoom step.
 */
#include "map/map_wheel_zoom.h"

namespace tavlin {

int MapWheelZoom::addScroll(double dy)
{
    m_sum += int(dy);
    if (m_sum > kThreshold) {
        m_sum = 0;
        return -1;
    }
    if (m_sum < -kThreshold) {
        m_sum = 0;
        return 1;
    }
    return 0;
}

} // namespace tavlin
