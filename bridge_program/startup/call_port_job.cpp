/*
 * Carries one job from a command line to an answer in the shared block. On a normal run runJob
 * marks the block as started, copies the record out, passes the copy to runRequest, writes it back
 * and marks the block as finished. runRequest turns exceptions into a result code and leaves the
 * work to runRoad, which obtains a port and runs its read or write road. The port works on the
 * private copy, not on the shared memory.
 */
#include "startup/call_port_job.h"

#include "ports/call_port_text.h"
#include "startup/shared_block.h"
#include "window_system/window_find.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

namespace tavlin::bridge {

void noteOrderWindowOpen(std::u16string &message)
{
    // The array has 1000 units, so room is 999; the note takes 13, so keep is 986 and a message of
    // 990 is cut by 4.
    constexpr std::size_t room = std::size(CallPortRequest{}.resultMessage) - 1;
    const std::size_t keep = room - kOrderWindowOpenNote.size();
    if (message.size() > keep) {
        message.resize(keep);
        if (!message.empty() && message.back() >= 0xD800 && message.back() <= 0xDBFF)
            message.pop_back(); // no half of a character before the note
    }
    message += kOrderWindowOpenNote;
}

std::optional<std::u16string> acceptCommandLine(std::u16string_view commandLine)
{
    std::u16string name = trimmed(commandLine);
    // A name shorter than the prefix compares unequal and is refused too.
    if (name.compare(0, kCommandLinePrefix.size(), kCommandLinePrefix) != 0)
        return std::nullopt;
    return name;
}

namespace {
std::u16string exceptionText(const std::exception_ptr &error)
{
    // Rethrowing is the way to get at the type behind an exception_ptr, so one helper serves both
    // catch sites.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return fromUtf8(e.what());
    } catch (...) {
        return u"unknown error";
    }
}

void runRoad(CallPortRequest &request, WindowSystem &ws, OleModule ole, const PortChooser &choosePort,
             const SpeedTimings &timings)
{
    CallPortOrder &order = request.order;
    std::unique_ptr<CCallPort> port = choosePort(order.programType, ws, &timings);
    // This path leaves resultMessage as it came in the request.
    if (!port) {
        request.resultCode = result::kNoPort;
        return;
    }
    std::u16string message;
    const std::u16string getScript = fieldText(request.getScript);
    if (request.mode != 0) {
        request.resultCode = port->ReadOrder(ole, getScript, order, message);
    } else {
        // Runs before the port is asked to write, so a fee such as "12,000" goes to runRequest's
        // handler with no order window touched.
        checkAmounts(order);
        const std::u16string setScript = fieldText(request.setScript);
        // A port may clear the whole order; the library's reserved bytes must survive that.
        std::uint8_t reserved[sizeof order.reserved];
        std::memcpy(reserved, order.reserved, sizeof reserved);
        // Caught here and not left to runRequest, because the port must still exist to close its
        // window; by the time runRequest catches, it is destroyed.
        try {
            request.resultCode =
                port->WriteOrder(ole, getScript, setScript, order, request.hasDid, message, request.regType);
        } catch (...) {
            request.resultCode = result::kException;
            message = exceptionText(std::current_exception());
            port->CloseAfterException();
        }
        std::memcpy(order.reserved, reserved, sizeof reserved);
        // Also reached after an exception, so the note can follow the exception's text.
        if (request.resultCode != result::kSuccess && port->OrderWindowLeftOpen())
            noteOrderWindowOpen(message);
    }
    setFieldText(request.resultMessage, message);
}
} // namespace

void runRequest(CallPortRequest &request, WindowSystem &ws, OleModule ole, const PortChooser &choosePort)
{
    terminateTexts(request);
    // Lives in this frame, so the pointer the port receives outlasts the port, which runRoad owns.
    const SpeedTimings timings = speedTimings(request.speed);
    std::uint8_t reserved[sizeof request.order.reserved];
    // Covers what runRoad's own copy does not: the read road and anything that throws.
    std::memcpy(reserved, request.order.reserved, sizeof reserved);
    try {
        runRoad(request, ws, ole, choosePort, timings);
    } catch (...) {
        request.resultCode = result::kException;
        setFieldText(request.resultMessage, exceptionText(std::current_exception()));
    }
    std::memcpy(request.order.reserved, reserved, sizeof reserved);
}

namespace {
// One line on standard output, "\n" alone at its end on every build.
void printLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool writeJobState(SharedBlock &block, std::int32_t state)
{
    // The fences keep the state write in order with the record copies around it, so state 2 does
    // not overtake the answer.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const bool written = block.write(offsetof(CallPortRequest, jobState), &state, sizeof state);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return written;
}

JobOutcome shrank()
{
    printLine("공유 메모리의 크기가 바뀌었습니다");
    return JobOutcome::BlockShrank;
}
} // namespace

JobOutcome runJob(std::u16string_view blockName, WindowSystem &ws, OleModule ole, const PortChooser &choosePort)
{
    SharedBlock block(blockName, sizeof(CallPortRequest));
    switch (block.status()) {
    case SharedBlock::Status::OpenFailed:
        printLine("공유 메모리를 열수 없습니다");
        return JobOutcome::OpenFailed;
    case SharedBlock::Status::MapFailed:
        printLine("공유 메모리를 매핑할 수 없습니다");
        return JobOutcome::MapFailed;
    case SharedBlock::Status::Mapped:
        break;
    }

    // Every access below is checked against the block's size at that moment: a block the
    // library cuts down meanwhile ends the job with a line, never with a signal.
    if (!writeJobState(block, 1))
        return shrank();
    try {
        auto request = std::make_unique<CallPortRequest>();
        if (!block.read(0, request.get(), sizeof(CallPortRequest)))
            return shrank();
        runRequest(*request, ws, ole, choosePort);
        // The copy was read after state 1 was written, so it carries that state back and the block
        // does not look finished yet.
        if (!block.write(0, request.get(), sizeof(CallPortRequest)))
            return shrank();
    } catch (...) {
        // Only the copy's allocation can fail here; the answer is written in place.
        const std::int32_t code = result::kException;
        if (!block.write(offsetof(CallPortRequest, resultCode), &code, sizeof code))
            return shrank();
    }
    // Comes last, also after a failed allocation, so that a waiting reader finds the result code
    // in place.
    if (!writeJobState(block, 2))
        return shrank();
    return JobOutcome::Done;
}

} // namespace tavlin::bridge
