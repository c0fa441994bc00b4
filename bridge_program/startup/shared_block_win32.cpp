#include "startup/shared_block.h"

#include "window_system/window_messages.h"

namespace tavlin::bridge {

SharedBlock::SharedBlock(std::u16string_view name, std::size_t size)
{
    const std::wstring wide(name.begin(), name.end());
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wide.c_str());
    if (!mapping)
        return;
    m_handle = reinterpret_cast<std::intptr_t>(mapping);
    adoptView(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size), size);
}

SharedBlock::~SharedBlock()
{
    if (m_view)
        ::UnmapViewOfFile(m_view);
    if (m_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

} // namespace tavlin::bridge
