// The group script's bounded Wine start, run without Wine on stand-ins of Wine and Xvfb
// (wine_stand_in.sh).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tavlin::win32_cases {
namespace {

namespace fs = std::filesystem;
const fs::path kHere = TAVLIN_WIN32_CASES_DIR;

struct Ran {
    std::string output; // standard output and error
    int status = -1;
};

Ran run(const std::string &command)
{
    Ran ran;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return ran;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        ran.output.append(buffer, n);
    const int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string quoted(const fs::path &path)
{
    return "'" + path.string() + "'";
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string contents(const fs::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The process is gone (or a zombie no one has reaped yet).
bool gone(const std::string &pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string all;
    if (!std::getline(stat, all))
        return true;
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'Z';
}

// Processes still started with this WINEPREFIX.
std::vector<std::string> processesOf(const std::string &prefix)
{
    std::vector<std::string> found;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string environment = contents(entry.path() / "environ");
        std::size_t from = 0;
        for (std::size_t end; (end = environment.find('\0', from)) != std::string::npos; from = end + 1)
            if (environment.compare(from, end - from, "WINEPREFIX=" + prefix) == 0 && !gone(pid))
                found.push_back(pid);
    }
    return found;
}

// A folder of its own: the stand-ins on PATH, a template prefix, the groups' root.
class WineStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/wine_start_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        fs::create_directories(m_dir / "bin");
        for (const char *program : {"wine", "wineserver", "Xvfb"})
            fs::create_symlink(kHere / "wine_stand_in.sh", m_dir / "bin" / program);
        fs::create_directories(m_dir / "template");
        std::ofstream(m_dir / "template" / "system.reg") << "WINE REGISTRY Version 2\n";
        fs::create_directories(m_dir / "root");
        std::ofstream(m_dir / "calls.log");
    }
    void TearDown() override
    {
        // What a group script without its bound left behind, so a failing run leaves nothing.
        for (const std::string &pid : m_left)
            if (!gone(pid))
                kill(std::stoi(pid), SIGKILL);
        fs::remove_all(m_dir);
    }

    // The group script as ctest runs it, its first Wine calls hanging `hangs` times. Bounded
    // from outside too: a bound that never fires shows as status 124.
    Ran runGroup(int hangs)
    {
        return run("env PATH=" + quoted(m_dir / "bin") + ":\"$PATH\" TAVLIN_WINE_ROOT=" + quoted(m_dir / "root")
                   + " TAVLIN_WINE_TEMPLATE=" + quoted(m_dir / "template") + " TAVLIN_WINE_START_SECONDS=2"
                   + " TAVLIN_STAND_IN_LOG=" + quoted(m_dir / "calls.log") + " TAVLIN_STAND_IN_HANGS="
                   + std::to_string(hangs) + " timeout 120 sh " + quoted(kHere / "wine_group.sh")
                   + " wine Z:/cases/win32_bridge_cases.exe startup");
    }
    std::vector<std::string> calls() const { return lines(contents(m_dir / "calls.log")); }

    fs::path m_dir;
    std::vector<std::string> m_left; // processes the stand-in's hung starts left
};

TEST_F(WineStart, AHungFirstCallIsEndedAndTriedOnceMoreOnAFreshCopyBeforeTheHarness)
{
    const struct {
        int hangs;
        int status;
        std::vector<std::string> starts; // Wine's first calls, in order
        bool harness;
    } cases[] = {
        {0, 0, {"start 1 returns in (a fresh copy)"}, true},
        {1, 0, {"start 1 hangs in (a fresh copy)", "start 2 returns in (a fresh copy)"}, true},
        {2, 2, {"start 1 hangs in (a fresh copy)", "start 2 hangs in (a fresh copy)"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("first calls that hang: " + std::to_string(c.hangs));
        std::ofstream(m_dir / "calls.log", std::ios::trunc);
        const Ran ran = runGroup(c.hangs);
        ASSERT_NE(ran.status, 124) << "the group did not end: Wine's start is not bounded\n" << ran.output;
        EXPECT_EQ(ran.status, c.status) << ran.output;

        std::vector<std::string> starts;
        std::vector<std::string> prefixes;
        std::vector<std::string> left;
        bool harnessRan = false;
        bool endedBeforeRetry = c.hangs == 0;
        for (const std::string &call : calls()) {
            if (call.rfind("start ", 0) == 0) {
                // "start N hangs|returns in <prefix> (<which prefix>)": the prefix put apart
                const std::size_t in = call.find(" in ") + 4;
                const std::size_t open = call.rfind(" (");
                prefixes.push_back(call.substr(in, open - in));
                starts.push_back(call.substr(0, in) + call.substr(open + 1));
            } else if (call.rfind("left ", 0) == 0) {
                left.push_back(call.substr(5));
                m_left.push_back(left.back());
            } else if (call.rfind("harness ", 0) == 0) {
                harnessRan = true;
                EXPECT_TRUE(has(call, "startup --wine-errors Z:")) << call;
            } else if (call.rfind("wineserver -k", 0) == 0 && starts.size() == 1) {
                endedBeforeRetry = true;
            }
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(harnessRan, c.harness);
        EXPECT_EQ(has(ran.output, "harness started: stand-in"), c.harness) << ran.output;
        EXPECT_TRUE(endedBeforeRetry) << "the hung start's wineserver was not ended before the next try";
        EXPECT_EQ(has(ran.output, "Wine's first call (cmd /c exit 0) did not return within 2 s"), c.hangs > 0)
            << ran.output;
        const std::string outcome = c.harness ? "Wine started ("
                                              : "Wine did not start: its first call (cmd /c exit 0) did not return "
                                                "within 2 s on two fresh copies of the prefix";
        EXPECT_TRUE(has(ran.output, outcome)) << ran.output;
        // A hung start leaves its own process and one outside its process group: both ended.
        EXPECT_EQ(left.size(), 2u * static_cast<std::size_t>(c.hangs));
        for (const std::string &pid : left)
            EXPECT_TRUE(gone(pid)) << "process " << pid << " of a hung start still runs";
        for (const std::string &prefix : prefixes)
            EXPECT_EQ(processesOf(prefix), std::vector<std::string>{}) << prefix;
        EXPECT_TRUE(fs::is_empty(m_dir / "root")) << "the group's folder was left";
    }
}

} // namespace
} // namespace tavlin::win32_cases
