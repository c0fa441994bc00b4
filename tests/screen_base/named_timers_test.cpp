/*
 * Runs named timers on the real event loop and records each firing in one list. Starting a name
 * again replaces the timer that ran under it, even from inside that timer's own callback, and
 * stopAll silences whatever is left. The second half starts two timers and cancels both before
 * control returns to the event loop, so neither may add to the list.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "core/screen_base/named_timers.h"
#include "qt_test_helpers.h"

namespace tavlin {
namespace {

using testing::settle;
using testing::waitFor;

TEST(QtNamedTimers, ARestartReplacesTheRunningTimerAndStopAllEndsEveryOne)
{
    QtNamedTimers timers;
    QStringList fired;
    timers.start(QStringLiteral("lookup"), 30, [&] { fired << QStringLiteral("first"); });
    timers.start(QStringLiteral("lookup"), 30, [&] { fired << QStringLiteral("second"); });
    timers.start(QStringLiteral("other"), 10, [&] {
        fired << QStringLiteral("other");
        // Started again from its own callback.
        timers.start(QStringLiteral("other"), 10, [&] { fired << QStringLiteral("again"); });
    });
    EXPECT_TRUE(timers.isActive(QStringLiteral("lookup")));
    ASSERT_TRUE(waitFor([&] { return fired.size() == 3; }));
    // The wait ends at the third entry, so 60 ms more, twice the longest delay, gives a surplus
    // firing time to show up.
    settle(60);
    EXPECT_EQ(fired.count(), 3) << fired.join(u' ').toStdString();
    EXPECT_FALSE(fired.contains(QStringLiteral("first"))) << "replaced";
    EXPECT_TRUE(fired.contains(QStringLiteral("second")));
    EXPECT_LT(fired.indexOf(QStringLiteral("other")), fired.indexOf(QStringLiteral("again")));
    EXPECT_FALSE(timers.isActive(QStringLiteral("lookup")));

    timers.start(QStringLiteral("a"), 10, [&] { fired << QStringLiteral("a"); });
    timers.start(QStringLiteral("b"), 10, [&] { fired << QStringLiteral("b"); });
    timers.stop(QStringLiteral("a"));
    EXPECT_FALSE(timers.isActive(QStringLiteral("a")));
    timers.stopAll();
    settle(60);
    EXPECT_EQ(fired.size(), 3);
}

} // namespace
} // namespace tavlin
