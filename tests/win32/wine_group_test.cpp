// The Wine step's shell parts without Wine: the group script's bounded Wine start (run on
// stand-ins of Wine and Xvfb, wine_stand_in.sh) and the summary lines repeated after ctest's.
#include "case_tally.h"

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
// The scripts these tests run (wine_stand_in.sh, wine_group.sh and wine_summary.awk) are looked up
// in this folder, which the build passes in as a macro.
const fs::path kHere = TAVLIN_WIN32_CASES_DIR;

struct Ran {
    std::string output; // standard output and error
    // Stays -1 when the command could not be started or its shell did not exit normally, so it
    // cannot be mistaken for an exit code, which is 0 to 255.
    int status = -1;
};

// The redirection is appended to the command text, so it covers one simple command. In a list or a
// pipeline it would apply to the last part alone.
Ran run(const std::string &command)
{
    Ran ran;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return ran;
    char buffer[4096];
    // Reading goes on until every process holding the pipe's write end has closed it, which can be
    // later than the command's own exit. Draining it before pclose also keeps a command with much
    // output from blocking on a full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        ran.output.append(buffer, n);
    const int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string quoted(const fs::path &path)
{
    // Single quotes keep the shell from splitting at spaces or expanding a dollar sign. The path
    // itself must not contain a single quote.
    return "'" + path.string() + "'";
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final newline adds no empty element: "a\nb\n" gives a and b, and an empty text gives no
    // lines. Blank lines in between are kept, so comparisons see them.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string contents(const fs::path &path)
{
    // A file that cannot be opened gives an empty string, not an error. processesOf relies on this
    // for processes that end during its scan or whose environment may not be read.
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
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so the last closing one is sought. In "123 (wine) Z 1" it stands at index 9,
    // and the state letter two places on, at 11.
    const std::size_t close = all.rfind(')');
    return close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'Z';
}

// Processes still started with this WINEPREFIX.
std::vector<std::string> processesOf(const std::string &prefix)
{
    std::vector<std::string> found;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        // /proc also holds entries that are not processes, and a process folder's name is digits
        // only.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // This is the environment the process was started with, as NUL-terminated entries, which
        // is why a process can still be tied to its prefix after its parent has gone.
        const std::string environment = contents(entry.path() / "environ");
        std::size_t from = 0;
        // Whole entries are compared, not parts of them: with the prefix /tmp/a, an entry
        // WINEPREFIX=/tmp/ab differs in length and does not match. The gone() check then drops a
        // process that ended after its environment was read.
        for (std::size_t end; (end = environment.find('\0', from)) != std::string::npos; from = end + 1)
            if (environment.compare(from, end - from, "WINEPREFIX=" + prefix) == 0 && !gone(pid))
                found.push_back(pid);
    }
    return found;
}

// A folder of the test's own, removed after it.
class InFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/wine_step_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
    }
    // Symbolic links are removed themselves and not followed, so the script that WineStart links
    // into bin survives this.
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// The stand-ins on PATH, a template prefix, the groups' root.
class WineStart : public InFolder {
protected:
    void SetUp() override
    {
        InFolder::SetUp();
        fs::create_directories(m_dir / "bin");
        // One script answers to all three program names through links, so a call to any of them
        // ends up in the same file.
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
        // The folder goes last, once the processes that may still be using it have been killed.
        InFolder::TearDown();
    }

    // The group script as ctest runs it, its first Wine calls hanging `hangs` times. Wine's
    // start gets 5 s (a start that returns takes the stand-ins a few forks, a loaded machine
    // included). Bounded from outside too: a bound that never fires shows as status 124.
    Ran runGroup(int hangs)
    {
        // The bin folder comes first on PATH, so wine, wineserver and Xvfb resolve to the links,
        // while sh, timeout and the other tools still come from the real PATH. Two tries of 5 s
        // fit well within the outer 120 s, so status 124 points to a start that was not ended and
        // not to a slow one.
        return run("env PATH=" + quoted(m_dir / "bin") + ":\"$PATH\" TAVLIN_WINE_ROOT=" + quoted(m_dir / "root")
                   + " TAVLIN_WINE_TEMPLATE=" + quoted(m_dir / "template") + " TAVLIN_WINE_START_SECONDS=5"
                   + " TAVLIN_STAND_IN_LOG=" + quoted(m_dir / "calls.log") + " TAVLIN_STAND_IN_HANGS="
                   + std::to_string(hangs) + " timeout 120 sh " + quoted(kHere / "wine_group.sh")
                   + " wine Z:/cases/win32_bridge_cases.exe startup");
    }
    std::vector<std::string> calls() const { return lines(contents(m_dir / "calls.log")); }

    // Collects over all cases of a test, unlike the test's local list, which starts empty for each
    // case.
    std::vector<std::string> m_left; // processes the stand-in's hung starts left
};

TEST_F(WineStart, AHungFirstCallIsEndedAndTriedOnceMoreOnAFreshCopyBeforeTheHarness)
{
    // The table covers both sides of the limit of two tries. One hang is recovered from and gives
    // status 0; two hangs give status 2, with no third start and no harness.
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
        // The log is emptied for each case. Otherwise the starts of the case before would be
        // counted again and the check for a single start so far would fail.
        std::ofstream(m_dir / "calls.log", std::ios::trunc);
        const Ran ran = runGroup(c.hangs);
        // An assertion and not an expectation, because the log of a group cut off from outside
        // says nothing useful to the checks below.
        ASSERT_NE(ran.status, 124) << "the group did not end: Wine's start is not bounded\n" << ran.output;
        EXPECT_EQ(ran.status, c.status) << ran.output;

        std::vector<std::string> starts;
        std::vector<std::string> prefixes;
        std::vector<std::string> left;
        bool harnessRan = false;
        // With no hang there is nothing to end, so the check below holds from the outset.
        bool endedBeforeRetry = c.hangs == 0;
        for (const std::string &call : calls()) {
            // Searching backwards from position 0 can match only there, which makes this a test
            // for how the line begins.
            if (call.rfind("start ", 0) == 0) {
                // "start N hangs|returns in <prefix> (<which prefix>)": the prefix put apart
                const std::size_t in = call.find(" in ") + 4;
                const std::size_t open = call.rfind(" (");
                prefixes.push_back(call.substr(in, open - in));
                // The prefix's path is not known to the table, so it is cut out. "start 1 hangs in
                // /tmp/p (a fresh copy)" becomes "start 1 hangs in (a fresh copy)", and /tmp/p is
                // kept for the search for leftover processes.
                starts.push_back(call.substr(0, in) + call.substr(open + 1));
            } else if (call.rfind("left ", 0) == 0) {
                left.push_back(call.substr(5));
                m_left.push_back(left.back());
            } else if (call.rfind("harness ", 0) == 0) {
                harnessRan = true;
                EXPECT_TRUE(has(call, "startup --wine-errors Z:")) << call;
            } else if (call.rfind("wineserver -k", 0) == 0 && starts.size() == 1) {
                // Counts only when exactly one start has been logged, that is, after the first try
                // and before the second. A wineserver ended after the second start does not
                // satisfy it.
                endedBeforeRetry = true;
            }
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(harnessRan, c.harness);
        EXPECT_EQ(has(ran.output, "harness started: stand-in"), c.harness) << ran.output;
        EXPECT_TRUE(endedBeforeRetry) << "the hung start's wineserver was not ended before the next try";
        // Compared with a bool so that the message must also be absent when nothing hung. The 5 s
        // is the limit that runGroup sets.
        EXPECT_EQ(has(ran.output, "Wine's first call (cmd /c exit 0) did not return within 5 s"), c.hangs > 0)
            << ran.output;
        // The text for success stops at the parenthesis because the seconds that follow vary from
        // run to run.
        const std::string outcome = c.harness ? "Wine started ("
                                              : "Wine did not start: its first call (cmd /c exit 0) did not return "
                                                "within 5 s on two fresh copies of the prefix";
        EXPECT_TRUE(has(ran.output, outcome)) << ran.output;
        // A hung start leaves its own process and one outside its process group: both ended.
        EXPECT_EQ(left.size(), 2u * static_cast<std::size_t>(c.hangs));
        for (const std::string &pid : left)
            EXPECT_TRUE(gone(pid)) << "process " << pid << " of a hung start still runs";
        // A second check that does not depend on the log: it finds any process started with the
        // prefix, including one the log did not name.
        for (const std::string &prefix : prefixes)
            EXPECT_EQ(processesOf(prefix), std::vector<std::string>{}) << prefix;
        EXPECT_TRUE(fs::is_empty(m_dir / "root")) << "the group's folder was left";
    }
}

// ---- the summary lines ---------------------------------------------------------------------

struct Group {
    std::string name;
    std::string ctestEnd; // how ctest's line ends: "   Passed   62.97 sec", "***Timeout 240.01 sec"
    // Empty when the group printed nothing before it ended.
    std::vector<std::string> output;
};

// wine_summary.awk over ctest's own lines and its LastTest.log for these groups.
std::vector<std::string> summary(const std::vector<Group> &groups, const fs::path &dir)
{
    std::ofstream ctest(dir / "ctest.log");
    std::ofstream log(dir / "LastTest.log");
    ctest << "Test project /build/win32\n";
    log << "Start testing: Dec 17 03:29 UTC\n----------------------------------------------------------\n";
    int n = 0;
    for (const Group &g : groups) {
        ++n;
        const std::string count = std::to_string(n) + "/" + std::to_string(groups.size());
        ctest << "    Start " << n << ": " << g.name << "\n";
        // ctestEnd follows the dots directly, so it must bring its own leading spaces or
        // asterisks, as in ".............***Timeout 240.01 sec".
        ctest << count << " Test #" << n << ": " << g.name << " ............." << g.ctestEnd << "\n";
        log << count << " Testing: " << g.name << "\n" << count << " Test: " << g.name << "\n";
        log << "Command: \"/usr/bin/sh\" \"wine_group.sh\"\nOutput:\n"
               "----------------------------------------------------------\n";
        for (const std::string &line : g.output)
            log << line << "\n";
        // Each group gets the same time and "Test Passed." here, even one that timed out. The
        // outcomes and seconds the tests expect can therefore come only from the ctest.log line.
        log << "<end of output>\nTest time = 1.00 sec\n----------------------------------------------------------\n"
               "Test Passed.\n\n";
    }
    ctest << "\nThe following tests FAILED:\n";
    // Both logs are closed before awk starts, since text still in the streams' buffers would be
    // missing from what it reads.
    ctest.close();
    log.close();
    const Ran ran = run("awk -f " + quoted(kHere / "wine_summary.awk") + " " + quoted(dir / "ctest.log") + " "
                        + quoted(dir / "LastTest.log"));
    // An expectation, because the fatal assertions return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(ran.status, 0) << ran.output;
    return lines(ran.output);
}

using WineSummary = InFolder;

TEST_F(WineSummary, NamesEveryGroupAndWhereOneWithoutItsCountStood)
{
    // The harness's lines as it prints them.
    CaseTally tally;
    const std::string started = harnessStarted("logi_d2");
    const std::string first = CaseTally::begin("Logi D2 write");
    const std::string firstEnded = tally.report({"Logi D2 write", {}, 45.0, false})[0];
    const std::string second = CaseTally::begin("Logi D2 read");
    // A failed case is reported in more than one line: the group below that got past this case
    // includes the first two.
    const std::vector<std::string> secondFailed = tally.report({"Logi D2 read", {"result code: got 3, wanted 0"}, 9.0, false});

    // Each group gets one step further than the one before: no output, Wine started, harness
    // started, inside the second case, after the second case. In the fourth, two cases begin and
    // one ends, so the summary names "Logi D2 read" with 1 ended; in the fifth both have ended, so
    // it says "after" and 2.
    const std::vector<Group> groups = {
        {"win32_bridge_startup", "***Timeout 240.01 sec", {}},
        {"win32_bridge_logi_d5", "***Timeout 240.02 sec", {"Wine started (3 s)"}},
        {"win32_bridge_icon2013", "***Timeout 240.03 sec", {"Wine started (3 s)", harnessStarted("icon2013")}},
        {"win32_bridge_logi_d2", "***Timeout 360.04 sec", {"Wine started (3 s)", started, first, firstEnded, second}},
        {"win32_bridge_cmaner_xe4", "***Failed  30.50 sec",
         {"Wine started (3 s)", started, first, firstEnded, second, secondFailed[0], secondFailed[1]}},
    };
    EXPECT_EQ(summary(groups, m_dir),
              (std::vector<std::string>{
                  "win32_bridge_startup: timed out after 240.01 s, in Wine's start",
                  "win32_bridge_logi_d5: timed out after 240.02 s, after Wine started, before the harness started",
                  "win32_bridge_icon2013: timed out after 240.03 s, after the harness started, before its first case",
                  "win32_bridge_logi_d2: timed out after 360.04 s, in case \"Logi D2 read\" (1 of its cases ended before it)",
                  "win32_bridge_cmaner_xe4: failed after 30.50 s, after case \"Logi D2 read\" (2 of its cases ended)",
              }));
}

TEST_F(WineSummary, RepeatsAGroupsCountAndSaysWhenItsWineStartWasTriedAgain)
{
    CaseTally tally;
    // The last value marks the case as run again. With no failures listed, the tally's summary
    // becomes "0 of 1 cases failed, 1 run again".
    const std::string ok = tally.report({"write", {}, 3.0, true})[0];
    // The first two groups print a count and the third does not. A printed count leads the line
    // even when the group then timed out, with the timeout added in parentheses. Without a count,
    // the reason Wine did not start is given instead.
    const std::vector<Group> groups = {
        {"win32_bridge_startup", "   Passed   62.97 sec",
         {"Wine's first call (cmd /c exit 0) did not return within 60 s: its wineserver and processes ended, once "
          "more on a fresh copy of the prefix",
          "Wine started (2 s, on the second try)", harnessStarted("startup"), CaseTally::begin("write"), ok,
          tally.summary()}},
        {"win32_bridge_logi_d2", "***Timeout 360.04 sec",
         {"Wine started (2 s)", harnessStarted("logi_d2"), CaseTally::begin("write"), ok, tally.summary()}},
        {"win32_bridge_icon2013", "***Failed  125.20 sec",
         {"Wine's first call (cmd /c exit 0) did not return within 60 s: its wineserver and processes ended, once "
          "more on a fresh copy of the prefix",
          "Wine did not start: its first call (cmd /c exit 0) did not return within 60 s on two fresh copies of the "
          "prefix"}},
    };
    EXPECT_EQ(summary(groups, m_dir),
              (std::vector<std::string>{
                  "win32_bridge_startup: 0 of 1 cases failed, 1 run again after Wine cut a request short, Wine's start "
                  "tried twice",
                  "win32_bridge_logi_d2: 0 of 1 cases failed, 1 run again after Wine cut a request short (timed out "
                  "after 360.04 s)",
                  "win32_bridge_icon2013: failed after 125.20 s, in Wine's start (its first call (cmd /c exit 0) did "
                  "not return within 60 s on two fresh copies of the prefix)",
              }));
}

} // namespace
} // namespace tavlin::win32_cases
