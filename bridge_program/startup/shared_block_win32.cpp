#include "startup/shared_block.h"

#include "window_system/window_messages.h"

#include <cstring>

namespace tavlin::bridge {

namespace {
// What ntdll tells of a section (SectionBasicInformation).
struct SectionBasicInfo {
    void *baseAddress;
    ULONG allocationAttributes;
    LARGE_INTEGER maximumSize;
};
using QuerySection = LONG(NTAPI *)(HANDLE, int, void *, SIZE_T, SIZE_T *);

// The section's size as the system reports it, or -1 when it does not.
long long sectionSize(HANDLE mapping)
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto query =
        ntdll ? reinterpret_cast<QuerySection>(reinterpret_cast<void *>(::GetProcAddress(ntdll, "NtQuerySection")))
              : nullptr;
    SectionBasicInfo info{};
    if (!query || query(mapping, 0, &info, sizeof info, nullptr) < 0)
        return -1;
    return info.maximumSize.QuadPart;
}

// Whether a mapping can hold one record of `record` bytes. A page-file section's size comes
// back rounded up to whole pages, on Windows and under Wine alike (20,480 bytes for a block
// of 19,799 bytes as for one of 19,800), so only a block that ends a page or more short of
// the record (16,384 bytes or less for the 19,800-byte record) can be told apart and is
// refused. One that ends inside the record's last page (16,385 to 19,799 bytes) cannot:
// its section is whole pages of memory all the same, zero-filled past the library's end,
// so the job reads zeros there and writes land in memory the section owns; nothing is
// touched outside it. The library creates the block at the record's size, so this guards
// against a wrong block, not a hostile one. Without NtQuerySection the mapped region
// (always whole pages) is all there is to go by.
bool holdsRecord(HANDLE mapping, void *view, std::size_t record)
{
    if (const long long size = sectionSize(mapping); size >= 0)
        return static_cast<unsigned long long>(size) >= record;
    MEMORY_BASIC_INFORMATION region{};
    return ::VirtualQuery(view, &region, sizeof region) != 0 && region.RegionSize >= record;
}
} // namespace

SharedBlock::SharedBlock(std::u16string_view name, std::size_t size)
{
    const std::wstring wide(name.begin(), name.end());
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wide.c_str());
    if (!mapping)
        return;
    m_handle = reinterpret_cast<std::intptr_t>(mapping);
    m_status = Status::MapFailed;
    void *view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!view)
        return;
    if (!holdsRecord(mapping, view, size)) {
        ::UnmapViewOfFile(view);
        return;
    }
    m_view = view;
    m_size = size;
    m_status = Status::Mapped;
}

// A section keeps its size while it is mapped: the view stays whole for the whole job.
bool SharedBlock::read(std::size_t offset, void *out, std::size_t n) const
{
    if (!m_view || offset + n > m_size)
        return false;
    std::memcpy(out, static_cast<const char *>(m_view) + offset, n);
    return true;
}

bool SharedBlock::write(std::size_t offset, const void *in, std::size_t n)
{
    if (!m_view || offset + n > m_size)
        return false;
    std::memcpy(static_cast<char *>(m_view) + offset, in, n);
    return true;
}

SharedBlock::~SharedBlock()
{
    if (m_view)
        ::UnmapViewOfFile(m_view);
    if (m_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

} // namespace tavlin::bridge
