// Runs one job on an arbitrary request record through the real ports, against the simulated
// desktop with every simulated target program on it. The record comes from another process's memory, so no
// byte pattern may crash the bridge program, and every job must end with an answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "startup/call_port_job.h"
#include "sim_programs/sim_programs.h"

using namespace tavlin::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CallPortRequest request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(&request, data, std::min(size, sizeof request));

    std::string programs;
    for (const std::string &name : simProgramNames())
        programs += (programs.empty() ? "" : ",") + name;
    SimDesktop desk;
    if (!programs.empty())
        addSimPrograms(desk, programs);

    runRequest(request, desk, desk.loadOleAccess());
    if (request.resultMessage[std::size(request.resultMessage) - 1] != 0)
        std::abort(); // the answer's text must stay terminated for the library
    return 0;
}
