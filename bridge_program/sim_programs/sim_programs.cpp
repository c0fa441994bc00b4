/*
 * Keeps one process-wide table of builders by name, filled by registration objects, and runs those
 * that a comma-separated list asks for, in list order.
 */
#include "sim_programs/sim_programs.h"

#include <map>
#include <stdexcept>

namespace tavlin::bridge {

namespace {
std::map<std::string, SimProgramBuilder, std::less<>> &registry()
{
    // Built on first use, so registering works whatever order static objects in other source files
    // are initialised in.
    static std::map<std::string, SimProgramBuilder, std::less<>> programs;
    return programs;
}
} // namespace

SimProgramRegistration::SimProgramRegistration(std::string name, SimProgramBuilder builder)
{
    registry()[std::move(name)] = std::move(builder);
}

std::vector<std::string> simProgramNames()
{
    std::vector<std::string> names;
    for (const auto &entry : registry())
        names.push_back(entry.first);
    return names;
}

void addSimPrograms(SimDesktop &desk, std::string_view names)
{
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        // Without a comma the rest becomes empty and ends the loop; "a, ,b" runs a and b.
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (name.empty())
            continue;
        const auto it = registry().find(name);
        if (it == registry().end())
            throw std::invalid_argument("unknown simulated program: " + std::string(name));
        // Builders named before an unknown name have already run when the exception leaves.
        it->second(desk);
    }
}

} // namespace tavlin::bridge
