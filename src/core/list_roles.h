#pragma once

#include <Qt>

namespace tavlin {

// Roles a list model answers for its rows' look; RowDelegate (app/list_view.h) draws them.
enum ListRole {
    RowColorRole = Qt::UserRole + 100, // QColor or ARGB uint: the whole row's background
    BadgeTextRole,                      // QString: a rounded badge at the cell's right end
    BadgeColorRole,                     // QColor: the badge's face
    TextToneRole,                       // int TextTone: the cell's text colour by meaning
};

// What a cell's text colour says; RowDelegate takes the colour from colors.h.
enum class TextTone { normal, negative };
// The selected row's tint on the management tables: the standard blue at alpha 48.
inline constexpr unsigned kSelectedRowTintArgb = 0x302196F3;

} // namespace tavlin
