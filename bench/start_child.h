#pragma once

class QMainWindow;

// A cold start is timed in a child process that shows its window, prints
// "widgets=<count> rss_kb=<resident>" and exits at once. The app's child is this program
// run with kStartApp; the yardstick is tavlin_bench_bare_window <widgets>.
namespace tavlin::bench {

inline constexpr const char *kStartApp = "--start-app";
// The app with the call board open on a 5,000-call reply (the map page not opened).
inline constexpr const char *kStartBoard = "--start-board";
// The same with auto refresh on, after three replies.
inline constexpr const char *kStartBoardRefreshing = "--start-board-refreshing";

// Shows the window, lets it paint once, reports and leaves without teardown (not part of a
// start). Returns only when the window did not show.
int showAndReport(QMainWindow &window);

} // namespace tavlin::bench
