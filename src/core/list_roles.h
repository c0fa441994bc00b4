#pragma once

#include <Qt>

namespace tavlin {

// Roles a list model answers for its rows' look; RowDelegate (app/list_view.h) draws them.
enum ListRole {
    RowColorRole = Qt::UserRole + 100, // QColor: the whole row's background
    BadgeTextRole,                      // QString: a rounded badge at the cell's right end
    BadgeColorRole,                     // QColor: the badge's face
};

} // namespace tavlin
