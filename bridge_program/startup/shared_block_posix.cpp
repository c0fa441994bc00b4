#include "startup/shared_block.h"

#include "ports/call_port_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlin::bridge {

SharedBlock::SharedBlock(std::u16string_view name, std::size_t size)
{
    const std::string utf8 = toUtf8(name);
    if (utf8.empty() || utf8.find('/') != std::string::npos || utf8.find('\0') != std::string::npos)
        return;
    const int fd = ::shm_open(("/" + utf8).c_str(), O_RDWR, 0);
    if (fd < 0)
        return;
    m_handle = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) < size) {
        m_status = Status::MapFailed;
        return;
    }
    void *view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    adoptView(view == MAP_FAILED ? nullptr : view, size);
}

bool SharedBlock::stillWhole() const
{
    struct stat st {};
    return m_view && ::fstat(static_cast<int>(m_handle), &st) == 0 && st.st_size >= 0
        && static_cast<std::size_t>(st.st_size) >= m_size;
}

SharedBlock::~SharedBlock()
{
    if (m_view)
        ::munmap(m_view, m_size);
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

} // namespace tavlin::bridge
