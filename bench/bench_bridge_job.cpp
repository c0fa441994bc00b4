// A bridge job's own cost: a Logi hand-over on the simulated desktop, whose sleeps advance a
// virtual clock instead of waiting. The virtual time is the job's pauses plus polling; the
// wall time is everything else it spends (port and simulated Logi together, so an upper
// bound on the port's share).
#include "logi_test_rig.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tavlin::bench {
namespace {

using tavlin::bridge::SimLogiKind;
using tavlin::bridge::test::LogiRig;

void writeLogi(benchmark::State &state, SimLogiKind kind)
{
    double virtualMs = 0;
    for (auto _ : state) {
        LogiRig rig(kind);
        auto order = tavlin::bridge::test::logiOrder();
        const auto ticks = rig.desk.tickCount();
        const auto begin = std::chrono::steady_clock::now();
        const int code = rig.port->WriteOrder(rig.desk.loadOleAccess(), u"", tavlin::bridge::test::kLogiSetScript,
                                              *order, 1, rig.message, 2);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - begin;
        if (code != 0) {
            state.SkipWithError("hand-over failed");
            return;
        }
        state.SetIterationTime(wall.count());
        virtualMs = static_cast<double>(rig.desk.tickCount() - ticks);
    }
    state.counters["virtual_ms"] = virtualMs;
}

void BM_BridgeJobLogiD2(benchmark::State &state)
{
    writeLogi(state, SimLogiKind::D2);
}
BENCHMARK(BM_BridgeJobLogiD2)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BridgeJobLogiD5(benchmark::State &state)
{
    writeLogi(state, SimLogiKind::D5);
}
BENCHMARK(BM_BridgeJobLogiD5)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace tavlin::bench
