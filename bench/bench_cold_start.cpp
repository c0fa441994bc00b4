// Cold start to the shown home screen: the real app (this program, linked like tavlin_app)
// vs a plain Qt Widgets program whose QMainWindow holds as many widgets, each a fresh child
// process (exec, dynamic loading, QApplication, first show). Each program runs from a copy
// whose code is read from disk, as at a start after boot.
#include "bench_results.h"
#include "start_child.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tavlin::bench {
namespace {

// A program started for its resident memory, as a copy beside it whose pages are left on
// disk. The one the linker just wrote sits in the page cache in whatever folios its writes
// left, and Linux maps a whole large folio at the first touch of its code: the same code read
// up to 0.8 MB more or less resident from one link to the next. Read from disk, each start
// pages in only the code it runs and what lies around it.
class ProgramFromDisk final
{
public:
    explicit ProgramFromDisk(const std::string &program) : m_path(program)
    {
        std::string copy = program + ".from-disk-XXXXXX";
        const int out = mkostemp(copy.data(), O_CLOEXEC);
        if (out < 0)
            return;
        const int in = open(program.c_str(), O_RDONLY | O_CLOEXEC);
        bool copied = in >= 0;
        char buf[1 << 16];
        for (ssize_t n; copied && (n = read(in, buf, sizeof buf)) != 0;)
            copied = n > 0 && write(out, buf, static_cast<std::size_t>(n)) == n;
        if (in >= 0)
            close(in);
        // Written back first: only clean pages leave the cache.
        copied = copied && fchmod(out, 0755) == 0 && fdatasync(out) == 0 &&
                 posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED) == 0;
        // No descriptor open for writing may stay: the copy would not start.
        close(out);
        if (!copied) {
            unlink(copy.c_str());
            return;
        }
        m_copy = copy;
        m_path = copy;
        m_fromDisk = nothingCached(copy);
    }
    ~ProgramFromDisk()
    {
        if (!m_copy.empty())
            unlink(m_copy.c_str());
    }
    ProgramFromDisk(const ProgramFromDisk &) = delete;
    ProgramFromDisk &operator=(const ProgramFromDisk &) = delete;

    // The copy, or the program itself when no copy could be made.
    const std::string &path() const { return m_path; }
    // Whether the copy's first start read all of it from disk.
    bool fromDisk() const { return m_fromDisk; }

private:
    static bool nothingCached(const std::string &file)
    {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        void *map = fstat(fd, &st) == 0 && st.st_size > 0
                        ? mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
        close(fd);
        if (map == MAP_FAILED)
            return false;
        const long page = sysconf(_SC_PAGESIZE);
        std::vector<unsigned char> cached(static_cast<std::size_t>((st.st_size + page - 1) / page));
        bool none = mincore(map, static_cast<std::size_t>(st.st_size), cached.data()) == 0;
        for (std::size_t i = 0; none && i < cached.size(); ++i)
            none = (cached[i] & 1) == 0;
        munmap(map, static_cast<std::size_t>(st.st_size));
        return none;
    }

    std::string m_path;
    std::string m_copy;
    bool m_fromDisk = false;
};

const ProgramFromDisk &app()
{
    static const ProgramFromDisk program(selfPath());
    return program;
}

const ProgramFromDisk &bareWindow()
{
    static const ProgramFromDisk program(TAVLIN_BARE_WINDOW_PATH);
    return program;
}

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

void timeStarts(benchmark::State &state, const ProgramFromDisk &program, const std::string &arg)
{
    // Its first start reads the code from disk; the timed ones find it in the page cache.
    ChildReport last = runChild(program.path(), arg);
    for (auto _ : state) {
        last = runChild(program.path(), arg);
        if (last.widgets < 0) {
            state.SkipWithError("child did not show its window");
            return;
        }
    }
    state.counters["widgets"] = static_cast<double>(last.widgets);
    state.counters["rss_kb"] = static_cast<double>(last.rssKb);
    state.counters["code_from_disk"] = program.fromDisk() ? 1 : 0;
}

void BM_ColdStartApp(benchmark::State &state)
{
    timeStarts(state, app(), kStartApp);
}
BENCHMARK(BM_ColdStartApp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ColdStartBare(benchmark::State &state)
{
    // As many widgets as the app's home screen has.
    static const long widgets = runChild(app().path(), kStartApp).widgets;
    timeStarts(state, bareWindow(), std::to_string(widgets));
}
BENCHMARK(BM_ColdStartBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Resident memory of the app with the call board open on 5,000 calls.
void BM_BoardResident(benchmark::State &state)
{
    timeStarts(state, app(), kStartBoard);
}
BENCHMARK(BM_BoardResident)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BoardResidentRefreshing(benchmark::State &state)
{
    timeStarts(state, app(), kStartBoardRefreshing);
}
BENCHMARK(BM_BoardResidentRefreshing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tavlin::bench
