#pragma once

class QLineEdit;

namespace tavlin {

// The box selects all its text whenever it gains the focus: after the click that gave it
// the focus has placed the caret, so a click selects as well as Tab does.
void selectAllOnFocus(QLineEdit *edit);

} // namespace tavlin
