#pragma once

#include <QDateTime>

#include <ctime>

namespace tavlin {

// The date and time of day the app works with. The system's unless a test moved it: tests
// set it once so that the app and the demo office beside it agree on "now" whatever hour
// they run at. A moved clock keeps running from the instant it was set to.
QDateTime wallNow();
std::time_t wallTime();
// Runs the clock from `at` on; an invalid time gives the system's clock back.
void setWallClock(const QDateTime &at);

} // namespace tavlin
