#pragma once

class QLineEdit;

namespace tavlin {

// The box selects all its text whenever the operator comes to it: after the click that gave
// it the focus has placed the caret, so a click selects as well as Tab does. The keyboard
// coming back after a dialog selects nothing: the operator goes on typing where it was.
void selectAllOnFocus(QLineEdit *edit);

} // namespace tavlin
