/*
 * Passes the page's calls on as signals, noting readiness first.
 */
#include "map/map_page_bridge.h"

namespace tavlin {

void MapPageBridge::ready()
{
    m_pageReady = true;
    emit pageReady();
}

void MapPageBridge::post(const QString &message)
{
    emit pageMessage(message);
}

} // namespace tavlin
