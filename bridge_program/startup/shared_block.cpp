/*
 * Records the outcome of a mapping attempt; a null view leaves pointer and size unchanged.
 */
#include "startup/shared_block.h"

namespace tavlin::bridge {

void SharedBlock::adoptView(void *view, std::size_t size)
{
    if (!view) {
        m_status = Status::MapFailed;
        return;
    }
    m_view = view;
    m_size = size;
    m_status = Status::Mapped;
}

} // namespace tavlin::bridge
