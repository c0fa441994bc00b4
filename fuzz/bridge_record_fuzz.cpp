// Feeds arbitrary bytes to the bridge program as the shared-memory record: the job must
// answer every record without reading or writing past a field, and the text rules must
// hold their bounds on whatever the record's texts are.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "startup/call_port_job.h"
#include "ports/call_port_text.h"
#include "window_system/sim/sim_desktop.h"

namespace {

using namespace tavlin::bridge;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads every field the way ports do and puts the text rules to work on them.
class ReadingPort final : public CCallPort {
public:
    using CCallPort::CCallPort;
    Hwnd FindMainWindow() override { return {}; }
    int ReadOrder(OleModule, std::u16string_view getScript, CallPortOrder &order, std::u16string &message) override
    {
        if (const auto position = parseScriptAnswer(getScript)) {
            order.start.coord1 = position->coord1;
            order.start.coord2 = position->coord2;
        }
        return exercise(order, message);
    }
    int WriteOrder(OleModule, std::u16string_view, std::u16string_view setScript, CallPortOrder &order, std::int32_t,
                   std::u16string &message, std::int32_t) override
    {
        if (const auto script = formatSetScript(setScript, order.start.coord1, order.start.coord2, u"cb"))
            check(script->size() < kScriptBufferChars);
        return exercise(order, message);
    }
    void CloseOrderWindows(Hwnd) override {}
    void CloseHalfFilledOrder() override {}

private:
    static int exercise(CallPortOrder &order, std::u16string &message)
    {
        message = FormatPhone(fieldText(order.customerPhone)) + fieldText(order.memo1) + fieldText(order.memo2);
        for (CallPortPlace *place : {&order.start, &order.destination, &order.via1, &order.via2, &order.via3}) {
            ExtractPlaceName(fieldText(place->address), *place);
            AddressMerge(*place);
            check(fieldText(place->name).size() < 512);
        }
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The input repeated over the whole record, so that short inputs reach every field.
    auto request = std::make_unique<CallPortRequest>();
    auto *bytes = reinterpret_cast<std::uint8_t *>(request.get());
    for (std::size_t i = 0; i < sizeof *request; ++i)
        bytes[i] = data[i % size];
    std::uint8_t reserved[sizeof request->order.reserved];
    std::memcpy(reserved, request->order.reserved, sizeof reserved);

    SimDesktop desk;
    runRequest(*request, desk, OleModule{}, [](std::int32_t type, WindowSystem &ws, const SpeedTimings *timings) {
        return type % 5 != 0 ? std::make_unique<ReadingPort>(ws, timings) : nullptr; // most records reach a port
    });
    check(std::memcmp(reserved, request->order.reserved, sizeof reserved) == 0);
    check(fieldText(request->resultMessage).size() < 1000);
    return 0;
}
