#pragma once
// The named shared-memory block the bridge library fills: opened by name (never created)
// and mapped for reading and writing, exactly the size of one request record.
// Windows: OpenFileMappingW/MapViewOfFile. Linux: shm_open("/" + name)/mmap.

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
    std::byte *data() const { return static_cast<std::byte *>(m_view); }
    std::size_t size() const { return m_size; }
    // False once the block behind the mapping has become smaller than the mapped size.
    bool stillWhole() const;

private:
    void adoptView(void *view, std::size_t size);

    Status m_status = Status::OpenFailed;
    void *m_view = nullptr;
    std::size_t m_size = 0;
    std::intptr_t m_handle = -1;
};

} // namespace tavlin::bridge
