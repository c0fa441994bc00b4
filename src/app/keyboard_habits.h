#pragma once

class QApplication;
class QEvent;
class QWidget;

namespace tavlin {

// The desk's keyboard habits, for the whole application (start-up):
// - Enter presses a focused push or tool button as Space does (the habit of the desk's
//   Windows users), so a question's focused "아니오" answers no; a check box or radio button
//   leaves Enter to its form.
// - Tab and Shift+Tab leave a multi-line text box as they leave any field (a memo is one
//   field of its form); Enter still starts a new line there.
// - What takes the keyboard is scrolled into sight whole in the scroll areas around it.
// - A window that an alert, a question or a chooser blocks never keeps the keys: activated
//   (the operator clicks it, and the window manager and Qt hand it the keys, which Qt then
//   drops), it passes them on to the dialog on top.
// - The focused input or button wears one ring, drawn over it by FocusRing: the screens'
//   own borders cannot hide it. Its look is #focusRing in styles/focusRing.qss.
// Installing twice does nothing more.
void installKeyboardHabits(QApplication &app);

// The ring's widget over the window of the focused widget, while one is shown; tests look at it.
QWidget *focusRingOf(QWidget *window);

// Whether a focus event is the operator entering or leaving a field. A dialog, a popup or
// another window that takes the keyboard for a while (the wait dialog of a request, an alert)
// takes it from the window, not from the field (Qt::ActiveWindowFocusReason,
// Qt::PopupFocusReason): the field is neither left nor entered, and the operator goes on
// typing there once it is gone. Any other event is no such move.
bool entersOrLeavesField(const QEvent *event);

} // namespace tavlin
