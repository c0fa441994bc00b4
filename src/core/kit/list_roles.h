#pragma once

#include <Qt>

namespace tavlin {

// Roles a list model answers for its rows' look; RowDelegate (app/kit/list_view.h) draws them.
enum ListRole {
    RowColorRole = Qt::UserRole + 100, // QColor or ARGB uint: the whole row's background
    BadgeTextRole,                      // QString: a rounded badge at the cell's right end
    BadgeColorRole,                     // QColor: the badge's face
    TextToneRole,                       // int TextTone: the cell's text colour by meaning
    SelectedRowRole,                    // bool: the row is the selected one, drawn highlighted
};

// What a cell's text colour says; RowDelegate takes the colour from colors.h.
enum class TextTone { normal, negative };

} // namespace tavlin
