#include "startup/shared_block.h"

#include "ports/call_port_text.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tavlin::bridge {

namespace {
// The block's size now, or -1.
long long blockSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool holds(int fd, std::size_t offset, std::size_t n)
{
    const long long size = blockSize(fd);
    return size >= 0 && static_cast<unsigned long long>(size) >= offset + n;
}

// The copy in progress on this thread: where a fault inside [from, to) jumps back to.
struct GuardedCopy
{
    sigjmp_buf back;
    const char *from = nullptr;
    const char *to = nullptr;
};
// Read by the signal handler on the same thread: an atomic with signal fences around the copy,
// because as a plain pointer the compiler sees nothing read it during the memcpy and drops
// the store that marks the copy as ours.
thread_local std::atomic<GuardedCopy *> t_copy{nullptr};
static_assert(std::atomic<GuardedCopy *>::is_always_lock_free);
struct sigaction g_previousBus {};

void onBusError(int signal, siginfo_t *info, void *context)
{
    GuardedCopy *copy = t_copy.load(std::memory_order_relaxed);
    const auto *at = static_cast<const char *>(info->si_addr);
    if (copy && at >= copy->from && at < copy->to)
        siglongjmp(copy->back, 1);
    // Not ours: whatever handled it before does, or the default ends the program.
    if (g_previousBus.sa_flags & SA_SIGINFO)
        g_previousBus.sa_sigaction(signal, info, context);
    else if (g_previousBus.sa_handler != SIG_IGN && g_previousBus.sa_handler != SIG_DFL)
        g_previousBus.sa_handler(signal);
    else {
        ::sigaction(SIGBUS, &g_previousBus, nullptr);
        ::raise(SIGBUS);
    }
}

void installBusHandler()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousBus) == 0;
    }();
    (void)installed;
}

// Copies n bytes between the mapping and a buffer of ours; false when a page of the mapping
// lies past the block's end now (the library cut it down), instead of SIGBUS.
bool copyGuarded(void *to, const void *from, std::size_t n, const char *mapping, std::size_t mapped)
{
    GuardedCopy copy;
    copy.from = mapping;
    copy.to = mapping + mapped;
    if (sigsetjmp(copy.back, 1) != 0) {
        t_copy.store(nullptr, std::memory_order_relaxed);
        return false;
    }
    t_copy.store(&copy, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_copy.store(nullptr, std::memory_order_relaxed);
    return true;
}
} // namespace

SharedBlock::SharedBlock(std::u16string_view name, std::size_t size)
{
    const std::string utf8 = toUtf8(name);
    if (utf8.empty() || utf8.find('/') != std::string::npos || utf8.find('\0') != std::string::npos)
        return;
    const int fd = ::shm_open(("/" + utf8).c_str(), O_RDWR, 0);
    if (fd < 0)
        return;
    m_handle = fd;
    m_status = Status::MapFailed;
    if (!holds(fd, 0, size))
        return;
    void *view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        return;
    installBusHandler();
    m_view = view;
    m_size = size;
    m_status = Status::Mapped;
}

// Each copy looks at the block's size before and after: a block cut shorter than the copy's
// end refuses it (bytes put past the end of a cut block would only seem written). The copy
// itself goes through the mapping, which never makes the block longer, whatever the library
// does meanwhile, where a write to the descriptor would grow it back.
bool SharedBlock::read(std::size_t offset, void *out, std::size_t n) const
{
    if (m_status != Status::Mapped || offset + n > m_size)
        return false;
    const int fd = static_cast<int>(m_handle);
    const auto *view = static_cast<const char *>(m_view);
    return holds(fd, offset, n) && copyGuarded(out, view + offset, n, view, m_size) && holds(fd, offset, n);
}

bool SharedBlock::write(std::size_t offset, const void *in, std::size_t n)
{
    if (m_status != Status::Mapped || offset + n > m_size)
        return false;
    const int fd = static_cast<int>(m_handle);
    auto *view = static_cast<char *>(m_view);
    return holds(fd, offset, n) && copyGuarded(view + offset, in, n, view, m_size) && holds(fd, offset, n);
}

SharedBlock::~SharedBlock()
{
    if (m_view)
        ::munmap(m_view, m_size);
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

} // namespace tavlin::bridge
