#include "startup/shared_block.h"

#include "window_system/window_messages.h"

namespace tavlin::bridge {

namespace {
// What ntdll tells of a section (SectionBasicInformation): its exact size in bytes.
struct SectionBasicInfo {
    void *baseAddress;
    ULONG allocationAttributes;
    LARGE_INTEGER maximumSize;
};
using QuerySection = LONG(NTAPI *)(HANDLE, int, void *, SIZE_T, SIZE_T *);

// The mapping's size, or -1 when the system does not tell it.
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
} // namespace

SharedBlock::SharedBlock(std::u16string_view name, std::size_t size)
{
    const std::wstring wide(name.begin(), name.end());
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wide.c_str());
    if (!mapping)
        return;
    m_handle = reinterpret_cast<std::intptr_t>(mapping);
    // A mapping smaller than one record is refused, as the Linux build does with fstat.
    if (const long long exact = sectionSize(mapping); exact >= 0 && static_cast<unsigned long long>(exact) < size) {
        m_status = Status::MapFailed;
        return;
    }
    void *view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    MEMORY_BASIC_INFORMATION region{};
    if (view && (::VirtualQuery(view, &region, sizeof region) == 0 || region.RegionSize < size)) {
        ::UnmapViewOfFile(view);
        view = nullptr;
    }
    adoptView(view, size);
}

// A section keeps its size while it is mapped.
bool SharedBlock::stillWhole() const
{
    return m_view != nullptr;
}

SharedBlock::~SharedBlock()
{
    if (m_view)
        ::UnmapViewOfFile(m_view);
    if (m_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

} // namespace tavlin::bridge
