#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tavlin::testing {

// One key pressed and released on the widget, as the operator's keyboard sends it.
inline void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// The key pressed on whatever has the focus in the widget's window.
inline void pressOnFocus(QWidget *anyInWindow, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = anyInWindow->window()->focusWidget();
    pressKey(focus ? focus : anyInWindow, key, modifiers);
}

} // namespace tavlin::testing
