#pragma once

class QWidget;

namespace tavlin {

// A full box hands the keyboard on by itself (a card number's fourth digit): `next` takes
// the focus. The operator, used to pressing Tab after each box, often presses it anyway; a
// Tab that comes in `next` before any other key was meant for the box just left and is
// spent there, so it never skips `next`. A click, another key or the focus leaving ends it.
void moveOnTo(QWidget *next);

} // namespace tavlin
