// Runs the benchmarks, then prints each measured ratio against its budget.
#include "bench_results.h"
#include "board_reply.h"
#include "start_child.h"

#include "app/app_navigator.h"
#include "app/my_app.h"
#include "core/home/user_folders.h"
#include "map/google_map_windows.h"
#include "own_user_folders.h"
#include "scenes/board/scene_dr_call_list.h"
#include "screens.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tavlin::bench {
namespace {

// A local static, so it exists from the first use on, whichever of record() and results() comes
// first.
std::map<std::string, Measured> &store()
{
    static std::map<std::string, Measured> measured;
    return measured;
}

// Keeps the console output and remembers each result for the ratios.
class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class prints the table; without this call the results would be remembered but
        // not shown.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // A failed run is left out, so find() returns null for it and its ratio is not
            // printed, rather than being worked out from a meaningless time.
            if (run.error_occurred)
                continue;
            Measured m;
            // The adjusted time is per iteration and in the benchmark's own unit; 2.5 in
            // milliseconds is stored as 2500000 ns. For a benchmark with manual time it is the
            // time the benchmark set itself.
            m.realNs = run.GetAdjustedRealTime() * multiplier(run.time_unit);
            for (const auto &[name, counter] : run.counters)
                m.counters[name] = counter.value;
            // The full name includes the suffixes the library adds, such as
            // "/iterations:20/real_time" or "/manual_time". printRatios() has to look results up
            // under exactly that name.
            record(run.benchmark_name(), m);
        }
    }

private:
    static double multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
};

// Null when the benchmark failed or was filtered out. The pointer stays valid while other results
// are added, as a std::map does not move its entries.
const Measured *find(const std::string &name)
{
    const auto it = results().find(name);
    return it == results().end() ? nullptr : &it->second;
}

// Said after a resident figure whose program could not be started with its code read from
// disk: the figure then moves with the page cache the linker's writes left.
const char *codeRead(const Measured &m)
{
    // Only a counter that is present and 0 adds the remark; a result without the counter gets the
    // empty text as well.
    const auto it = m.counters.find("code_from_disk");
    return it != m.counters.end() && it->second == 0
               ? " (code pages as the page cache held them: no copy could be left on disk)"
               : "";
}

// Each line needs all the figures it compares, so a filtered run prints fewer lines instead of
// failing. Times are stored in nanoseconds and divided by 1e6 to print milliseconds.
void printRatios()
{
    std::printf("\nRATIOS\n");
    const Measured *records = find("BM_CallListRecords");
    const Measured *qt = find("BM_CallListQtParse");
    const Measured *parse = find("BM_CallListParseOnly");
    if (records && qt && parse)
        std::printf("full call records (5,000 calls): %.2fx Qt's QJsonDocument parse alone -- a new parser per "
                    "reply + DrCall::fromJsonNoDecode for every call (%.1f ms, of which parse %.1f ms, vs Qt "
                    "%.1f ms); the board reads the lighter row record below\n",
                    records->realNs / qt->realNs, records->realNs / 1e6, parse->realNs / 1e6, qt->realNs / 1e6);

    const Measured *boardQt = find("BM_BoardQtParse");
    // The first pair is spelled out so that the list's element type can be deduced; the braced
    // ones after it take that type.
    for (const auto &[name, what] : {std::pair{"BM_BoardRefreshChanged", "1% of rows changed"},
                                     {"BM_BoardRefreshUnchanged", "nothing changed"},
                                     {"BM_BoardRefreshUnchangedReread", "nothing changed, read whole after a selection"}}) {
        const Measured *refresh = find(name);
        if (refresh && boardQt)
            std::printf("board refresh (5,000 calls, %s): %.2fx Qt's QJsonDocument parse alone of the same "
                        "reply (budget 0.3x) -- parse with the board's one parser, row records, filter, diff "
                        "and model patch (%.2f ms vs Qt %.2f ms)\n",
                        what, refresh->realNs / boardQt->realNs, refresh->realNs / 1e6, boardQt->realNs / 1e6);
    }
    // Changing Iterations() or UseRealTime() where the benchmark is registered changes this name
    // too, and the line then vanishes without an error. The at() below holds because timeStarts
    // sets rss_kb on each run that did not fail.
    if (const Measured *board = find("BM_BoardResident/iterations:3/real_time"))
        std::printf("resident memory with the 5,000-call board open: %.1f MB (budget 60 MB; map page not "
                    "opened) -- home shown, board opened, one search read and painted%s\n",
                    board->counters.at("rss_kb") / 1024.0, codeRead(*board));
    if (const Measured *board = find("BM_BoardResidentRefreshing/iterations:3/real_time"))
        std::printf("resident memory with the 5,000-call board on auto refresh: %.1f MB -- as above after three "
                    "reads; the parser's buffers stay for the next read while the loop runs%s\n",
                    board->counters.at("rss_kb") / 1024.0, codeRead(*board));

    const Measured *app = find("BM_ColdStartApp/iterations:20/real_time");
    const Measured *bare = find("BM_ColdStartBare/iterations:20/real_time");
    if (app && bare) {
        std::printf("cold start: %.2fx bare window with %.0f widgets (budget 3x) -- process start to "
                    "home screen shown, offscreen (%.1f ms vs %.1f ms)\n",
                    app->realNs / bare->realNs, bare->counters.at("widgets"), app->realNs / 1e6,
                    bare->realNs / 1e6);
        std::printf("resident memory at the home screen: %.1f MB (bare window %.1f MB)%s\n",
                    app->counters.at("rss_kb") / 1024.0, bare->counters.at("rss_kb") / 1024.0, codeRead(*app));
    }

    for (const char *kind : {"D2", "D5"}) {
        const Measured *job = find(std::string("BM_BridgeJobLogi") + kind + "/manual_time");
        if (!job)
            continue;
        // The measured work is set against this virtual time: 2 ms of work over 400 ms of pauses
        // and polling prints as 0.50%.
        const double pausesMs = job->counters.at("virtual_ms");
        std::printf("bridge job (Logi %s hand-over, simulated desktop): %.2f%% over its pauses and polling "
                    "(budget 5%%) -- %.2f ms of work vs %.0f ms of pauses and polling on the virtual clock\n",
                    kind, 100.0 * job->realNs / 1e6 / pausesMs, job->realNs / 1e6, pausesMs);
    }
}

// The app's side of the cold start: the real main window on its home screen.
int startApp(int argc, char **argv)
{
    // Comes before the QApplication because Qt WebEngine needs some settings, such as shared
    // OpenGL contexts, made before one exists.
    prepareMapWebEngine();
    QApplication qapp(argc, argv);
    applyAppTheme(qapp);
    installScreens();
    MyApp window;
    return showAndReport(window);
}

// The board as a user meets it: the home screen shown, the board opened from it, its search
// answered with 5,000 calls and painted. With `refreshing`, auto refresh is on and the list
// has come in three times, a row in a hundred moving on between them (a board left open).
int startBoard(int argc, char **argv, bool refreshing)
{
    prepareMapWebEngine();
    QApplication qapp(argc, argv);
    applyAppTheme(qapp);
    installScreens();
    MyApp window;
    window.show();
    // Lets the home screen paint before the board is opened, so its memory is part of the figure.
    QCoreApplication::processEvents();
    auto *board = dynamic_cast<DrCallListSceneState *>(window.navigator()->pushNamed(QStringLiteral("/DrCallList")));
    // The cast gives null for a missing scene as well as for one of another type. Exit codes 3, 4
    // below and 2 from showAndReport all count as a failed start in runChild, which then leaves
    // the widget count at -1.
    if (!board)
        return 3;
    QCoreApplication::processEvents();
    if (refreshing)
        board->controller().onAutoSearchToggled(true);
    // The reads 0, 1 and 2 bring generations that alternate, so 50 rows change at the second read
    // and change back at the third.
    for (int read = 0; read < (refreshing ? 3 : 1); ++read) {
        // The reply's bytes go once read, as a network reply's do.
        board->controller().onCallListReceived(makeBoardReply(read));
        QCoreApplication::processEvents();
    }
    if (board->model().rowCount() != kBoardCalls)
        return 4;
    return showAndReport(window);
}

} // namespace

const std::map<std::string, Measured> &results()
{
    return store();
}

void record(const std::string &name, Measured measured)
{
    // A later run under the same name replaces the earlier one.
    store()[name] = std::move(measured);
}

std::string selfPath()
{
    // The link names the running binary whatever argv[0] or the working directory is. It exists on
    // Linux; read_symlink throws if it cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace tavlin::bench

int main(int argc, char **argv)
{
    // The last argument 0 leaves a platform already set in the environment in force. Child
    // processes inherit the value.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tavlin::UserFolders::nameApplication();
    // The child modes are handled before the benchmark library sees the arguments, which would
    // reject them as unrecognised.
    if (argc >= 2 && std::strcmp(argv[1], tavlin::bench::kStartApp) == 0)
        return tavlin::bench::startApp(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], tavlin::bench::kStartBoard) == 0)
        return tavlin::bench::startBoard(argc, argv, false);
    if (argc >= 2 && std::strcmp(argv[1], tavlin::bench::kStartBoardRefreshing) == 0)
        return tavlin::bench::startBoard(argc, argv, true);
    // The started apps inherit a home of their own: the user's tavlin.ini names real servers.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Has to come before the benchmarks run, since a child takes over the environment as it is
    // when spawned. `home` lives to the end of main because its destructor deletes the folder.
    tavlin::testing::useOwnUserFolders(home.path());
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows from argv, so whatever is left is a mistyped or
    // unknown one.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    tavlin::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    tavlin::bench::printRatios();
    return 0;
}
