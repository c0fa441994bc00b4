// Runs the Linux corvoferrolapp as a child process against a real shared-memory block.
#include "bridge_test_support.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_programs.h"

#include <gtest/gtest.h>

#include <spawn.h>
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
    std::string out;
};

ChildRun runChild(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {})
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

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, CORVOFERROLAPP_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("spawn");
    }
    ChildRun run;
    char buf[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        run.out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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

} // namespace
} // namespace tavlin::bridge
