// Cold start to the shown home screen: the real app (this program, linked like tavlin_app)
// vs a plain Qt Widgets program whose QMainWindow holds as many widgets, each a fresh child
// process (exec, dynamic loading, QApplication, first show).
#include "bench_results.h"
#include "start_child.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tavlin::bench {
namespace {

struct ChildReport {
    long widgets = -1;
    long rssKb = -1;
};

ChildReport runChild(std::string program, const std::string &arg)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Qt's warnings about the offscreen platform are noise here.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args{program.data(), const_cast<char *>(arg.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ChildReport report;
    if (spawned == 0) {
        std::string text;
        char buf[256];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            std::sscanf(text.c_str(), "widgets=%ld rss_kb=%ld", &report.widgets, &report.rssKb);
    }
    close(out[0]);
    return report;
}

void timeStarts(benchmark::State &state, const std::string &program, const std::string &arg)
{
    ChildReport last;
    for (auto _ : state) {
        last = runChild(program, arg);
        if (last.widgets < 0) {
            state.SkipWithError("child did not show its window");
            return;
        }
    }
    state.counters["widgets"] = static_cast<double>(last.widgets);
    state.counters["rss_kb"] = static_cast<double>(last.rssKb);
}

void BM_ColdStartApp(benchmark::State &state)
{
    timeStarts(state, selfPath(), kStartApp);
}
BENCHMARK(BM_ColdStartApp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ColdStartBare(benchmark::State &state)
{
    // As many widgets as the app's home screen has.
    static const long widgets = runChild(selfPath(), kStartApp).widgets;
    timeStarts(state, TAVLIN_BARE_WINDOW_PATH, std::to_string(widgets));
}
BENCHMARK(BM_ColdStartBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Resident memory of the app with the call board open on 5,000 calls.
void BM_BoardResident(benchmark::State &state)
{
    timeStarts(state, selfPath(), kStartBoard);
}
BENCHMARK(BM_BoardResident)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BoardResidentRefreshing(benchmark::State &state)
{
    timeStarts(state, selfPath(), kStartBoardRefreshing);
}
BENCHMARK(BM_BoardResidentRefreshing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tavlin::bench
