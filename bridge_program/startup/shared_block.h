#pragma once
// The named shared-memory block the bridge library fills: opened by name (never created),
// exactly the size of one request record, and read and written only through read() and
// write(), which refuse any access beyond what the block holds at that moment.
// Windows: OpenFileMappingW/MapViewOfFile (a section keeps its size while mapped).
// Linux: shm_open("/" + name) and a mapping. A block the library cuts down while the job
// runs is never grown back (a write to the descriptor would), and a copy that meets a page
// past the cut end is refused instead of ending the program with SIGBUS.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::bridge {

class SharedBlock final {
public:
    enum class Status { Mapped, OpenFailed, MapFailed };

    SharedBlock(std::u16string_view name, std::size_t size);
    ~SharedBlock();
    SharedBlock(const SharedBlock &) = delete;
    SharedBlock &operator=(const SharedBlock &) = delete;

    Status status() const { return m_status; }
    std::size_t size() const { return m_size; }
    // Copies `n` bytes at `offset` out of or into the block; false, with nothing or only a
    // part copied, when the block no longer holds them (it shrank).
    bool read(std::size_t offset, void *out, std::size_t n) const;
    bool write(std::size_t offset, const void *in, std::size_t n);

private:
    Status m_status = Status::OpenFailed;
    void *m_view = nullptr;
    std::size_t m_size = 0;
    std::intptr_t m_handle = -1;
};

} // namespace tavlin::bridge
