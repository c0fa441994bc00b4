#pragma once
// The four target programs on a simulated desktop, each with what a whole-job test asks of
// it afterwards, and the scripts its port is handed.

#include "sample_order.h"
#include "sim_programs/sim_cmaner_xe4.h"
#include "sim_programs/sim_icon2013.h"
#include "sim_programs/sim_logi.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace tavlin::bridge::test {

// A started target program.
struct SimTarget {
    std::shared_ptr<void> program;
    std::function<std::size_t()> openOrderWindows;
    std::function<std::size_t()> registered;  // orders registered, held or put to inquiry
    std::function<int()> closedUnregistered;  // order windows closed by their cancel button
};

struct PortRig {
    const char *name;
    ProgramType program;
    std::u16string_view getScript;
    std::u16string_view setScript;
    std::function<SimTarget(SimDesktop &)> start;
};

inline SimTarget startLogi(SimDesktop &desk, SimLogiKind kind)
{
    auto logi = std::make_shared<SimLogi>(desk, kind);
    auto count = [logi](bool cancelled) {
        std::size_t n = 0;
        for (const SimLogiOutcome &o : logi->outcomes())
            n += (o.fate == SimLogiFate::Cancelled) == cancelled;
        return n;
    };
    return {logi, [logi] { return logi->orderWindows().size(); }, [count] { return count(false); },
            [count] { return static_cast<int>(count(true)); }};
}

template <class Sim>
SimTarget startSim(SimDesktop &desk)
{
    auto sim = std::make_shared<Sim>(desk);
    return {sim, [sim] { return sim->orderWindows().size(); }, [sim] { return sim->registered().size(); },
            [sim] { return sim->closedWithoutRegistering(); }};
}

inline const PortRig kPortRigs[] = {
    {"logi_d2", ProgramType::LogiD2, u"", kLogiSetScript, [](SimDesktop &d) { return startLogi(d, SimLogiKind::D2); }},
    {"logi_d5", ProgramType::LogiD5, u"", kLogiSetScript, [](SimDesktop &d) { return startLogi(d, SimLogiKind::D5); }},
    {"icon2013", ProgramType::Icon2013, kIconGetScript, kIconSetScript, startSim<SimIcon2013>},
    {"cmaner_xe4", ProgramType::CManerXE4, kCmanerGetScript, u"", startSim<SimCmanerXE4>},
};

inline void PrintTo(const PortRig &rig, std::ostream *os)
{
    *os << rig.name;
}

inline std::string rigName(const ::testing::TestParamInfo<PortRig> &info)
{
    return info.param.name;
}

} // namespace tavlin::bridge::test
