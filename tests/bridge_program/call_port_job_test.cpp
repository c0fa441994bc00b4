/*
 * Runs whole jobs over a real shared block and a simulated desktop. A test puts a request into the
 * block, gives runJob a chooser that builds a port with scripted roads, then reads the block again
 * for job state, result code, message and order. The roads run inside runJob, so they can look at
 * the block, or even cut it down, while the job is under way. The SharedBlock tests work one level
 * lower and change the size of the object while it is mapped.
 */
#include "bridge_test_support.h"
#include "startup/call_port_job.h"
#include "startup/shared_block.h"
#include "ports/call_port_text.h"
#include "window_system/sim/sim_desktop.h"
#include "window_system/window_find.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace tavlin::bridge {
namespace {

// Filled by the roads that scriptedChooser wraps. They hold it by reference, so it must outlive
// the port.
struct Calls {
    int reads = 0;
    int writes = 0;
    std::vector<std::int32_t> jobStatesSeen;
    std::vector<std::int32_t> resultCodesSeen; // in the block, while the port works
};

// Chooses a scripted port for program type 1 only; its roads record what they saw.
PortChooser scriptedChooser(Calls &calls, const test::ShmBlock *block, test::ScriptedPort::Road read,
                            test::ScriptedPort::Road write)
{
    // A null block is allowed and means that only the calls are counted.
    return [&calls, block, read, write](std::int32_t type, WindowSystem &ws,
                                        const SpeedTimings *timings) -> std::unique_ptr<CCallPort> {
        // A null port is how a chooser says that it has none for this type; the job then answers
        // with code 2.
        if (type != 1)
            return nullptr;
        // Counts the call and samples the block before the road runs, so a road that throws is
        // still counted and the sample shows the block as the job left it for the port.
        auto wrap = [&calls, block](test::ScriptedPort::Road road, int &counter) {
            return [&calls, block, road, &counter](CallPortOrder &o, std::u16string &m) {
                ++counter;
                if (block) {
                    calls.jobStatesSeen.push_back(block->jobState());
                    calls.resultCodesSeen.push_back(block->read().resultCode);
                }
                return road(o, m);
            };
        };
        return std::make_unique<test::ScriptedPort>(ws, timings, wrap(read, calls.reads), wrap(write, calls.writes));
    };
}

int succeed(CallPortOrder &, std::u16string &) { return 0; }

// runJob opens the block by name through a mapping of its own, so a request has to be put into the
// block before the job starts.
class JobTest : public ::testing::Test {
protected:
    void put(const CallPortRequest &r) { block.write(r); }
    test::ShmBlock block;
    SimDesktop desk;
    Calls calls;
};

TEST_F(JobTest, ModeChoosesReadOrWriteAndJobStateGoesOneThenTwo)
{
    // Mode 0 alone means write; 1, 2 and -1 all take the read road.
    for (std::int32_t mode : {0, 1, 2, -1}) {
        auto r = test::blankRequest();
        r->mode = mode;
        r->order.programType = 1;
        // The marker 77 in both fields shows which of them the job has changed by the time the
        // port runs: the state is 1 by then, the code still 77.
        r->jobState = 77;
        r->resultCode = 77;
        put(*r);
        // Clears the counts of the mode before, since the checks below expect exactly one call.
        calls = {};
        const auto read = [](CallPortOrder &o, std::u16string &m) {
            setFieldText(o.customerPhone, u"01012345678");
            m = u"read";
            return 0;
        };
        // Returns a code other than 0, which must arrive in the block unchanged and together with
        // its message.
        const auto write = [](CallPortOrder &, std::u16string &m) {
            m = u"written";
            return 68;
        };
        ASSERT_EQ(runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, &block, read, write)),
                  JobOutcome::Done);
        const CallPortRequest after = block.read();
        EXPECT_EQ(after.jobState, 2);
        EXPECT_EQ(calls.jobStatesSeen, std::vector<std::int32_t>{1}); // taken before the port ran
        EXPECT_EQ(calls.resultCodesSeen, std::vector<std::int32_t>{77}); // the answer goes back only at the end
        if (mode == 0) {
            EXPECT_EQ(calls.writes, 1);
            EXPECT_EQ(after.resultCode, 68);
            EXPECT_EQ(fieldText(after.resultMessage), u"written");
        } else {
            EXPECT_EQ(calls.reads, 1) << mode;
            EXPECT_EQ(after.resultCode, 0);
            EXPECT_EQ(fieldText(after.resultMessage), u"read");
            EXPECT_EQ(fieldText(after.order.customerPhone), u"01012345678");
        }
    }
}

TEST_F(JobTest, ProgramTypeWithoutPortGivesTwoAndLeavesMessageAndOrder)
{
    // The chooser knows type 1 only, so none of these gets a port.
    for (std::int32_t type : {5, 0, -3}) {
        for (std::int32_t mode : {0, 1}) {
            auto r = test::blankRequest();
            r->mode = mode;
            r->order.programType = type;
            // Text placed in the message and the order beforehand shows that this path writes back
            // neither, only the code and the state.
            setFieldText(r->resultMessage, u"left by the library");
            setFieldText(r->order.memo1, u"메모");
            put(*r);
            calls = {};
            runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, succeed, succeed));
            const CallPortRequest after = block.read();
            EXPECT_EQ(after.resultCode, 2);
            EXPECT_EQ(after.jobState, 2);
            EXPECT_EQ(fieldText(after.resultMessage), u"left by the library");
            EXPECT_EQ(fieldText(after.order.memo1), u"메모");
            EXPECT_EQ(calls.reads + calls.writes, 0);
        }
    }
}

TEST_F(JobTest, ExceptionsBecomeCodeThreeWithTheirText)
{
    // A standard exception gives its own text, and a thrown int, which has none, gives a fixed
    // one. The 5000 characters are cut to 999 because resultMessage holds 1000 including the
    // terminator.
    const struct {
        test::ScriptedPort::Road road;
        std::u16string message;
    } cases[] = {
        {[](CallPortOrder &, std::u16string &) -> int { throw std::runtime_error("bad COM call"); }, u"bad COM call"},
        {[](CallPortOrder &, std::u16string &) -> int { throw 42; }, u"unknown error"},
        {[](CallPortOrder &, std::u16string &) -> int { throw std::runtime_error(std::string(5000, 'x')); },
         std::u16string(999, u'x')},
    };
    for (const auto &c : cases) {
        auto r = test::blankRequest();
        r->mode = 1;
        r->order.programType = 1;
        // The code starts at 0, so the 3 must come from the job.
        r->resultCode = 0;
        put(*r);
        runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, c.road, succeed));
        const CallPortRequest after = block.read();
        EXPECT_EQ(after.resultCode, 3);
        EXPECT_EQ(after.jobState, 2);
        EXPECT_EQ(fieldText(after.resultMessage), c.message);
    }
}

TEST_F(JobTest, AHungTargetEndsTheJobInsteadOfHangingIt)
{
    const Hwnd target = desk.createWindow({.className = u"TMain", .caption = u"Target"});
    desk.setHung(target, true);
    auto r = test::blankRequest();
    r->order.programType = 1;
    put(*r);
    // The road itself returns 0, so code 3 below shows that readText threw on the hung window
    // instead of waiting for it without end.
    const auto write = [&](CallPortOrder &, std::u16string &) {
        readText(desk, target);
        return 0;
    };
    runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, succeed, write));
    const CallPortRequest after = block.read();
    EXPECT_EQ(after.resultCode, 3);
    EXPECT_EQ(after.jobState, 2);
    EXPECT_FALSE(fieldText(after.resultMessage).empty());
}

// A failed write whose order window stays open keeps its code, and its message says that
// the window is open, shortened where needed so that the note fits the 999 characters.
TEST_F(JobTest, AFailedWriteThatLeavesItsOrderWindowOpenSaysSo)
{
    // All cases share this window and only the last one closes it, so that case must stay last.
    const Hwnd window = desk.createWindow({.className = u"TOrder", .caption = u"접수"});
    const std::u16string note = u" (주문창이 열려 있음)";
    const struct {
        const char *name;
        std::function<int(test::ScriptedPort &, std::u16string &)> write;
        int code;
        std::u16string message;
    } cases[] = {
        {"port failure", [&](test::ScriptedPort &port, std::u16string &m) {
             // The message ends in a blank and the note begins with one; both are kept, as nothing
             // is trimmed when the note is added.
             m = u"src: 010-1234-5678, get: ";
             port.CloseOrderAfterFailure(window, [] {});
             return 68;
         }, 68, u"src: 010-1234-5678, get: " + note},
        {"exception", [](test::ScriptedPort &, std::u16string &) -> int { throw std::runtime_error("late"); },
         3, u"late" + note},
        {"long exception text", [](test::ScriptedPort &, std::u16string &) -> int {
             // The note is 13 characters long, so 999 - 13 = 986 of the x characters are kept and
             // the note itself stays whole.
             throw std::runtime_error(std::string(5000, 'x'));
         }, 3, std::u16string(999 - note.size(), u'x') + note},
        {"closed after all", [&](test::ScriptedPort &port, std::u16string &m) {
             m = u"src: 1, get: 2";
             // The close is posted, so the window goes away only once the desktop handles its
             // messages. The note must be left out when the window is gone in the end, not only
             // when it goes at once.
             port.CloseOrderAfterFailure(window, [&] { desk.post(window, WM_CLOSE, 0, 0); });
             return 68;
         }, 68, u"src: 1, get: 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = test::blankRequest();
        r->order.programType = 1;
        put(*r);
        // Builds the port directly instead of through scriptedChooser, because the write roads
        // here call CloseOrderAfterFailure on the port itself.
        PortChooser chooser = [&](std::int32_t, WindowSystem &ws, const SpeedTimings *timings) {
            auto port = std::make_unique<test::ScriptedPort>(ws, timings, succeed, succeed);
            // Gives CloseHalfFilledOrder a window to report on when the road throws and so has not
            // dealt with it itself.
            port->m_orderWindow = window;
            // The port owns this road, so the plain pointer back to it stays valid as long as the
            // road exists.
            port->setWrite([self = port.get(), &c](CallPortOrder &, std::u16string &m) { return c.write(*self, m); });
            return std::unique_ptr<CCallPort>(std::move(port));
        };
        runJob(block.name16(), desk, OleModule{}, chooser);
        const CallPortRequest after = block.read();
        EXPECT_EQ(after.resultCode, c.code);
        EXPECT_EQ(fieldText(after.resultMessage), c.message);
    }
    EXPECT_FALSE(desk.isWindow(window)); // the last case closed it
}

TEST_F(JobTest, ReservedBytesSurviveAPortThatClearsTheOrder)
{
    auto r = test::blankRequest();
    r->order.programType = 1;
    // The values run from 1 to 31 * 7 + 1 = 218: all different, none zero and all within a byte,
    // so both a cleared and a moved byte would show.
    for (int i = 0; i < 32; ++i)
        r->order.reserved[i] = static_cast<std::uint8_t>(i * 7 + 1);
    put(*r);
    // Wipes the whole order, reserved bytes included, then sets one fee. The job has to put the
    // reserved bytes back while still passing on the port's other changes, which the fee proves.
    const auto clearAll = [](CallPortOrder &o, std::u16string &) {
        std::memset(&o, 0, sizeof o);
        setFieldText(o.fee, u"1000");
        return 0;
    };
    runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, succeed, clearAll));
    const CallPortRequest after = block.read();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(after.order.reserved[i], i * 7 + 1);
    EXPECT_EQ(fieldText(after.order.fee), u"1000");
}

TEST_F(JobTest, AWriteWithABadAmountIsRefused)
{
    auto r = test::blankRequest();
    r->order.programType = 1;
    // Mode is 0 from the blank request, so this is a write. The amounts are checked before the
    // port is called, which is why no write is counted, and the message names the field at fault.
    setFieldText(r->order.fee, u"12a00");
    put(*r);
    runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, succeed, succeed));
    const CallPortRequest after = block.read();
    EXPECT_EQ(after.resultCode, 3);
    EXPECT_EQ(calls.writes, 0);
    EXPECT_EQ(toUtf8(fieldText(after.resultMessage)), "amount is not a number: fee");
}

TEST_F(JobTest, ABlockThatCannotBeOpenedOrMappedIsNotTouched)
{
    auto r = test::blankRequest();
    // A marker in the fixture's own block, which none of the failing jobs below may change.
    r->jobState = 9;
    put(*r);
    EXPECT_EQ(runJob(u"ferrolxno_such_block", desk, OleModule{}, makePort), JobOutcome::OpenFailed);
    // The right prefix is not enough: a name with slashes inside must not lead to anything that
    // can be opened.
    EXPECT_EQ(runJob(u"ferrolx/../etc", desk, OleModule{}, makePort), JobOutcome::OpenFailed);

    // This block exists and opens, but its 100 bytes cannot hold the 19800 of a request, so the
    // job fails one step later, at mapping.
    test::ShmBlock small(100);
    EXPECT_EQ(runJob(small.name16(), desk, OleModule{}, makePort), JobOutcome::MapFailed);
    EXPECT_EQ(block.read().jobState, 9);
}

TEST_F(JobTest, ABlockThatShrinksWhileTheJobRunsIsNotTouchedAgain)
{
    auto r = test::blankRequest();
    r->order.programType = 1;
    put(*r);
    // The library cuts the block down while the port works.
    const std::string name = "/" + block.name();
    // Cuts through a descriptor of its own, as another process would. Only 100 bytes remain, while
    // jobState lies at offset 3016, so the job can no longer store its answer. A failed cut
    // returns 1.
    const auto shrink = [&name](CallPortOrder &, std::u16string &) {
        const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
        const bool cut = fd >= 0 && ::ftruncate(fd, 100) == 0;
        ::close(fd);
        return cut ? 0 : 1;
    };
    EXPECT_EQ(runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, shrink, shrink)),
              JobOutcome::BlockShrank);
    // The port did run, so the block was whole at the start and the loss was noticed afterwards.
    EXPECT_EQ(calls.writes, 1);
}

// Reads and writes of a block that was cut down are refused (no signal) and never grow it
// back; what the block still holds stays reachable.
TEST(SharedBlockTest, AccessBeyondACutDownBlockIsRefused)
{
    test::ShmBlock shm;
    SharedBlock block(shm.name16(), sizeof(CallPortRequest));
    ASSERT_EQ(block.status(), SharedBlock::Status::Mapped);
    const int fd = ::shm_open(("/" + shm.name()).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // 4000 bytes still cover jobState at 3016 to 3019 but not the whole record of 19800. Touching
    // a mapped page that lies wholly beyond the end of the object raises SIGBUS, so the size must
    // be checked on each access.
    ASSERT_EQ(::ftruncate(fd, 4000), 0);

    const std::int32_t one = 1;
    EXPECT_TRUE(block.write(offsetof(CallPortRequest, jobState), &one, sizeof one)); // within 4000 bytes
    auto copy = test::blankRequest();
    EXPECT_FALSE(block.read(0, copy.get(), sizeof *copy));
    EXPECT_FALSE(block.write(0, copy.get(), sizeof *copy));
    // These four bytes, 19796 to 19799, lie inside the record but beyond the cut.
    EXPECT_FALSE(block.write(sizeof *copy - 4, &one, sizeof one));
    EXPECT_FALSE(block.read(0, copy.get(), sizeof *copy + 1)); // never beyond the record

    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    // The refused writes must not have enlarged the object to make room.
    EXPECT_EQ(st.st_size, 4000);
}

// The library cuts the block down at any instant of a write, also between the write's look
// at the size and its copy: the block keeps the library's size, and a write that could not
// land whole says so instead of growing the block back. A cut inside the copy ends this
// program by SIGBUS unless the guard's mark survives optimisation (the bridge library is
// built optimised here as it ships).
TEST(SharedBlockTest, ACutDuringAWriteNeverGrowsTheBlockBack)
{
    // The fixed seed repeats the same delays in each run, though the threads may still interleave
    // differently.
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 200; ++trial) {
        test::ShmBlock shm;
        SharedBlock block(shm.name16(), sizeof(CallPortRequest));
        ASSERT_EQ(block.status(), SharedBlock::Status::Mapped);
        const auto record = test::blankRequest();
        std::atomic<bool> cut{false};
        std::atomic<bool> refusedAfterCut{false};
        std::thread writer([&] {
            // Writes until one is refused after the cut, or long after it.
            for (int after = 0; after < 2000;) {
                // Read before the write starts. As cut is set only after ftruncate has returned,
                // true here means that the whole write took place on a cut block and has to be
                // refused.
                const bool wasCut = cut.load();
                // A refusal with wasCut still false only means that the cut came between the load
                // and the write, so it is not counted and the loop goes on.
                if (!block.write(0, record.get(), sizeof *record) && wasCut) {
                    refusedAfterCut = true;
                    return;
                }
                // Counts only writes begun after the cut. If they kept succeeding, the loop would
                // end after 2000 of them and the check below would fail instead of the test
                // hanging.
                after += wasCut ? 1 : 0;
            }
        });
        // Waits 0 to 199 microseconds, so that over the trials the cut meets the writer at
        // different points.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
        const int fd = ::shm_open(("/" + shm.name()).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 100), 0);
        // Must follow ftruncate; set earlier, it would make the writer expect refusals from a
        // block that is still whole.
        cut = true;
        writer.join();
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        ASSERT_EQ(st.st_size, 100) << "the block grew back in trial " << trial;
        ASSERT_TRUE(refusedAfterCut) << "writes to a cut block went on in trial " << trial;
    }
}

TEST_F(JobTest, AGarbageRecordGetsAnAnswerAndNoOverrun)
{
    auto r = test::blankRequest();
    auto *bytes = reinterpret_cast<std::uint8_t *>(r.get());
    // A fixed start value gives the same garbage in each run.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < sizeof *r; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>((seed >> 16) | 0x01); // no 0 anywhere: no terminators
    }
    // Restored after the fill, as the chooser would otherwise give no port and the job would end
    // with code 2.
    r->order.programType = 1;
    for (std::int32_t mode : {0, 1}) {
        r->mode = mode;
        put(*r);
        std::size_t memoLength = 0;
        const auto read = [&](CallPortOrder &o, std::u16string &) {
            // Measures what the port is handed: memo1 arrives with all 1024 characters filled and
            // must be terminated before the port sees it, which leaves 1023.
            memoLength = fieldText(o.memo1).size();
            return 0;
        };
        runJob(block.name16(), desk, OleModule{}, scriptedChooser(calls, nullptr, read, succeed));
        const CallPortRequest after = block.read();
        EXPECT_EQ(after.jobState, 2);
        if (mode == 0) {
            EXPECT_EQ(after.resultCode, 3); // the amounts are not digits
        } else {
            // A read does not need valid amounts, so the same garbage passes here.
            EXPECT_EQ(after.resultCode, 0);
            EXPECT_EQ(memoLength, 1023u);
        }
    }
}

TEST_F(JobTest, SpeedReachesThePort)
{
    // 7 is no speed of its own and falls back to the normal column. The first entry differs in all
    // three columns (5000, 3000, 4000), so it is enough to tell which one was chosen.
    for (const auto &[speed, t0] : {std::pair{1, 5000}, {3, 3000}, {7, 4000}}) {
        auto r = test::blankRequest();
        r->mode = 1;
        r->order.programType = 1;
        r->speed = speed;
        put(*r);
        int seen = 0;
        PortChooser chooser = [&](std::int32_t, WindowSystem &ws, const SpeedTimings *timings) {
            seen = (*timings)[0];
            return std::make_unique<test::ScriptedPort>(ws, timings, succeed, succeed);
        };
        runJob(block.name16(), desk, OleModule{}, chooser);
        EXPECT_EQ(seen, t0);
    }
}

} // namespace
} // namespace tavlin::bridge
