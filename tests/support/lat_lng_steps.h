#pragma once

namespace tavlin::testing {

// Metres per degree of latitude on the sphere the app measures distances on (radius
// 6378137 m): how far a test moves a point.
inline constexpr double kMetresPerDegreeLat = 6378137.0 * 3.141592653589793 / 180.0;

} // namespace tavlin::testing
