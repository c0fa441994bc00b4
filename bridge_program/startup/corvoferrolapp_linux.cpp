// The Linux build of the bridge program: the same job against the simulated desktop, so
// the whole road (library stand-in -> shared block -> job -> answer) runs without Windows.
// The simulated target programs to start are named by TAVLIN_SIM_PROGRAMS.

#include "startup/call_port_job.h"
#include "ports/call_port_text.h"
#include "sim_programs/sim_programs.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace tavlin::bridge;

int main(int argc, char **argv)
{
    // Windows hands the program its whole command line; here the arguments are joined back.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    const std::optional<std::u16string> blockName = acceptCommandLine(fromUtf8(commandLine));
    if (!blockName) {
        std::fputs("command line not accepted\n", stderr);
        return 1;
    }

    SimDesktop desk;
    try {
        if (const char *programs = std::getenv(kSimProgramsVariable))
            addSimPrograms(desk, programs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const JobOutcome outcome = runJob(*blockName, desk, desk.loadOleAccess());
    return outcome == JobOutcome::Done ? 0 : 1;
}
