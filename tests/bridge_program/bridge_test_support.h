/*
 * Gives tests a named shared-memory block and a call port with scripted answers. A test fills a
 * zeroed request, copies it into the block, hands the block's name to the code under test and
 * copies the record out again to check it. The port passes reads and writes on to functions given
 * by the test, so a test decides the return code, the message and the changes to the order.
 */
#pragma once
// Test helpers: a real POSIX shared-memory block standing in for the one the bridge
// library creates, and a port whose behaviour each test chooses.

#include "ports/call_port.h"
#include "startup/call_port_request.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavlin::bridge::test {

class ShmBlock final {
public:
    explicit ShmBlock(std::size_t size = sizeof(CallPortRequest))
        : m_size(size)
    {
        // The process id and the counter keep names apart between test programs and between blocks
        // of one program: the first block of process 1234 is ferrolxtest1234_0. O_EXCL makes a
        // name left over from earlier fail instead of being reused.
        static std::atomic<int> counter{0};
        m_name = "ferrolxtest" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const int fd = ::shm_open(("/" + m_name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        // ftruncate fills a new object with zeros, so an unwritten block reads as zero.
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
            throw std::runtime_error("shm_open failed");
        // The mapping stays valid after the descriptor is closed.
        m_view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (m_view == MAP_FAILED)
            throw std::runtime_error("mmap failed");
    }
    ~ShmBlock()
    {
        ::munmap(m_view, m_size);
        ::shm_unlink(("/" + m_name).c_str());
    }
    // A copy would unmap the same view and unlink the same name twice.
    ShmBlock(const ShmBlock &) = delete;
    ShmBlock &operator=(const ShmBlock &) = delete;

    const std::string &name() const { return m_name; }
    // Widening char by char is enough because the name is plain ASCII.
    std::u16string name16() const { return std::u16string(m_name.begin(), m_name.end()); }
    // Copies a full record whatever size the block has, so it must not be called on a block made
    // or cut smaller than CallPortRequest.
    CallPortRequest read() const
    {
        CallPortRequest r;
        std::memcpy(&r, m_view, sizeof r);
        return r;
    }
    void write(const CallPortRequest &r) { std::memcpy(m_view, &r, sizeof r); }
    std::int32_t jobState() const
    {
        std::int32_t v;
        std::memcpy(&v, static_cast<const std::byte *>(m_view) + offsetof(CallPortRequest, jobState), sizeof v);
        return v;
    }

private:
    std::string m_name;
    std::size_t m_size;
    void *m_view = nullptr;
};

// A request as the library leaves it: everything zero except what the test sets.
inline std::unique_ptr<CallPortRequest> blankRequest()
{
    auto r = std::make_unique<CallPortRequest>();
    // Clears padding too, so no stray bytes get into the block.
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

// A port that does what the test tells it to.
class ScriptedPort final : public CCallPort {
public:
    using Road = std::function<int(CallPortOrder &, std::u16string &)>;
    ScriptedPort(WindowSystem &ws, const SpeedTimings *timings, Road read, Road write)
        : CCallPort(ws, timings)
        , m_read(std::move(read))
        , m_write(std::move(write))
    {
    }
    Hwnd FindMainWindow() override { return m_find ? m_find() : Hwnd{}; }
    int ReadOrder(OleModule, std::u16string_view, CallPortOrder &order, std::u16string &message) override
    {
        return m_read(order, message);
    }
    int WriteOrder(OleModule, std::u16string_view, std::u16string_view, CallPortOrder &order, std::int32_t,
                   std::u16string &message, std::int32_t) override
    {
        return m_write(order, message);
    }
    void CloseOrderWindows(Hwnd) override {}
    // The closing step passed here does nothing, so a window set in m_orderWindow stays open.
    void CloseHalfFilledOrder() override
    {
        ++m_closedAfterFailure;
        CloseOrderAfterFailure(m_orderWindow, [] {});
    }

    int m_closedAfterFailure = 0;
    Hwnd m_orderWindow; // a window the write "opened", which nothing closes
    using CCallPort::CloseOrderAfterFailure;
    // Replaces the road after construction, for a road that needs a pointer to the port itself.
    void setWrite(Road write) { m_write = std::move(write); }

    std::function<Hwnd()> m_find;
    using CCallPort::m_controls;

private:
    Road m_read;
    Road m_write;
};

} // namespace tavlin::bridge::test
