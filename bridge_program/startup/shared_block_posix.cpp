#include "startup/shared_block.h"

#include "ports/call_port_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    m_status = holds(fd, 0, size) ? Status::Mapped : Status::MapFailed;
    m_size = size;
}

bool SharedBlock::read(std::size_t offset, void *out, std::size_t n) const
{
    if (m_status != Status::Mapped || offset + n > m_size)
        return false;
    auto *to = static_cast<char *>(out);
    while (n > 0) {
        const ssize_t got = ::pread(static_cast<int>(m_handle), to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // the block ends before the record does
        to += got;
        offset += static_cast<std::size_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool SharedBlock::write(std::size_t offset, const void *in, std::size_t n)
{
    if (m_status != Status::Mapped || offset + n > m_size)
        return false;
    // pwrite past the end would grow the block again: a shrunk block is left as it is. (A
    // library that cuts it down in the instant between the look and the write breaks the
    // protocol; even then nothing here raises a signal.)
    const int fd = static_cast<int>(m_handle);
    if (!holds(fd, offset, n))
        return false;
    const auto *from = static_cast<const char *>(in);
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, from, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        from += put;
        offset += static_cast<std::size_t>(put);
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

SharedBlock::~SharedBlock()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

} // namespace tavlin::bridge
