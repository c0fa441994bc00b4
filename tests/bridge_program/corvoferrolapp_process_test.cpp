// Runs the Linux corvoferrolapp as a child process against a real shared-memory block.
#include "bridge_test_support.h"
#include "sample_order.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_programs.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

namespace tavlin::bridge {
namespace {

const std::string kSimProgramsVariableForTest = std::string(kSimProgramsVariable) + "=";

struct ChildRun {
    int exitCode = -1;
    int signal = 0; // the signal that ended the child, 0 when it exited
    std::string out;
};

// A started corvoferrolapp whose standard output is collected when it is waited for.
class Child {
public:
    explicit Child(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {})
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

        std::vector<std::string> argStore{CORVOFERROLAPP_PATH};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> envStore;
        for (char **e = environ; *e; ++e) {
            if (std::string(*e).rfind(kSimProgramsVariableForTest, 0) != 0)
                envStore.emplace_back(*e);
        }
        envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char *> envp;
        for (std::string &e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const int rc = posix_spawn(&m_pid, CORVOFERROLAPP_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (rc != 0) {
            ::close(pipeFds[0]);
            throw std::runtime_error("spawn");
        }
        m_out = pipeFds[0];
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    ChildRun wait()
    {
        ChildRun run;
        char buf[256];
        ssize_t n;
        while ((n = ::read(m_out, buf, sizeof buf)) > 0)
            run.out.append(buf, static_cast<std::size_t>(n));
        ::close(m_out);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return run;
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
};

ChildRun runChild(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {})
{
    Child child(args, extraEnv);
    return child.wait();
}

TEST(CorvoferrolappProcess, UnknownProgramTypeIsAnsweredWithCodeTwo)
{
    test::ShmBlock block;
    auto r = test::blankRequest();
    r->mode = 1;
    r->order.programType = 9;
    r->jobState = 0;
    setFieldText(r->resultMessage, u"untouched");
    block.write(*r);

    const ChildRun run = runChild({"  " + block.name() + " "});
    EXPECT_EQ(run.exitCode, 0);
    const CallPortRequest after = block.read();
    EXPECT_EQ(after.jobState, 2);
    EXPECT_EQ(after.resultCode, 2);
    EXPECT_EQ(fieldText(after.resultMessage), u"untouched");
}

TEST(CorvoferrolappProcess, MissingBlockIsReportedAndNothingWritten)
{
    const ChildRun run = runChild({"ferrolxno_block_here_" + std::to_string(::getpid())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "공유 메모리를 열수 없습니다\n");
}

TEST(CorvoferrolappProcess, CommandLineNotAcceptedLeavesTheBlockAlone)
{
    test::ShmBlock block;
    auto r = test::blankRequest();
    r->jobState = 5;
    r->order.programType = 9;
    block.write(*r);
    for (const std::vector<std::string> &args : {std::vector<std::string>{"/opt/corvoferrolapp", block.name()},
                                                 {"FERROLX" + block.name().substr(7)},
                                                 {}}) {
        const ChildRun run = runChild(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(block.read().jobState, 5);
    }
}

TEST(CorvoferrolappProcess, UnknownSimulatedProgramStopsBeforeTheBlock)
{
    test::ShmBlock block;
    auto r = test::blankRequest();
    r->jobState = 5;
    block.write(*r);
    const ChildRun run = runChild({block.name()}, {kSimProgramsVariableForTest + "no_such_program"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(block.read().jobState, 5);
}

// The library cuts the block down the moment the job has taken it (job state 1): the copy
// out of the block, or the answer into it, finds the block short, and the program ends with
// its line and exit code 1, never by a signal. The block keeps the library's size. Timing
// decides which copy finds it short, so the case runs a few times; a run whose job was done
// before the block could be cut counts for nothing. The job runs on a virtual clock, so its
// state 1 lasts only as long as its copies: on a busy machine this poll misses most of them,
// hence the room for many runs (a quiet one needs about ten).
TEST(CorvoferrolappProcess, ABlockCutDownAfterJobStateOneEndsTheJobWithoutASignal)
{
    int cuts = 0;
    for (int run = 0; run < 1000 && cuts < 5; ++run) {
        test::ShmBlock block;
        auto r = test::blankRequest();
        r->order = *test::sampleOrder(ProgramType::LogiD2);
        r->hasDid = 1;
        r->regType = 2;
        r->speed = 3;
        setFieldText(r->setScript, test::kLogiSetScript);
        block.write(*r);
        // Watched and cut through a descriptor of its own: the test's mapping of the block
        // would raise SIGBUS in the test once the block is short.
        const int fd = ::shm_open(("/" + block.name()).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        Child child({block.name()}, {kSimProgramsVariableForTest + "logi_d2"});
        std::int32_t state = 0;
        while (state != 1 && state != 2) {
            if (::pread(fd, &state, sizeof state, offsetof(CallPortRequest, jobState)) != sizeof state)
                state = -1;
        }
        const bool cutAfterOne = state == 1 && ::ftruncate(fd, 100) == 0;
        const ChildRun done = child.wait();
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        if (!cutAfterOne)
            continue;
        ++cuts;
        EXPECT_EQ(done.signal, 0) << "ended by signal " << done.signal << " (run " << run << ")";
        EXPECT_EQ(done.exitCode, 1);
        EXPECT_EQ(done.out, "공유 메모리의 크기가 바뀌었습니다\n");
        EXPECT_EQ(st.st_size, 100) << "the block grew back";
    }
    EXPECT_EQ(cuts, 5) << "the block was seen at job state 1 too seldom to be cut";
}

} // namespace
} // namespace tavlin::bridge
