#pragma once
// The simulated target programs that can be put on a SimDesktop. A port author adds one
// with one line in the sim program's own .cpp (a file named sim_*.cpp in this folder):
//   TAVLIN_REGISTER_SIM_PROGRAM("logi_d2", buildLogiD2);   // void buildLogiD2(SimDesktop &)
// The Linux corvoferrolapp reads the list of programs to start from the environment
// variable TAVLIN_SIM_PROGRAMS (names separated by commas); tests call addSimPrograms.

#include "window_system/sim/sim_desktop.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::bridge {

inline constexpr const char *kSimProgramsVariable = "TAVLIN_SIM_PROGRAMS";

using SimProgramBuilder = std::function<void(SimDesktop &)>;

struct SimProgramRegistration {
    SimProgramRegistration(std::string name, SimProgramBuilder builder);
};

std::vector<std::string> simProgramNames();

// Builds the named programs (comma-separated) on the desktop; throws std::invalid_argument
// naming the first unknown program.
void addSimPrograms(SimDesktop &desk, std::string_view names);

#define TAVLIN_SIM_CONCAT2(a, b) a##b
#define TAVLIN_SIM_CONCAT(a, b) TAVLIN_SIM_CONCAT2(a, b)
#define TAVLIN_REGISTER_SIM_PROGRAM(name, builder)                                                             \
    static const ::tavlin::bridge::SimProgramRegistration TAVLIN_SIM_CONCAT(tavlinSimProgram_, __LINE__)(name,   \
                                                                                                   builder)

} // namespace tavlin::bridge
