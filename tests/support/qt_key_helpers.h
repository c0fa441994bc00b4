#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include "qt_test_helpers.h"

namespace tavlin::testing {

// The event delivered as the window system brings it (spontaneous), not as code sends it:
// Qt, and the wait dialog, keep such input from a window that waits.
inline void deliverAsWindowSystem(QWidget *target, QEvent *event)
{
    QSpontaneKeyEvent::setSpontaneous(event);
    QApplication::instance()->notify(target, event);
}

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

// Text typed as the operator types it, each character on whatever has the focus by then (a
// box that fills up hands the rest on).
inline void typeOnFocus(QWidget *anyInWindow, const QString &text)
{
    const auto focus = [anyInWindow] {
        QWidget *now = anyInWindow->window()->focusWidget();
        return now ? now : anyInWindow;
    };
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(focus(), &down);
        QApplication::sendEvent(focus(), &up);
    }
}

// The operator types once the keyboard is back on the window: no wait dialog or question over
// it, and the window active again (after a dialog closes the keyboard habits hand it back on
// the next turn of the event loop). The wait dialog keeps keys from the window without
// being modal to Qt.
inline bool waitForKeyboard(QWidget *window)
{
    return waitFor([window] {
        const auto *wait = window->window()->findChild<QWidget *>(QStringLiteral("waitOverlay"),
                                                                  Qt::FindDirectChildrenOnly);
        return window->isActiveWindow() && !QApplication::activeModalWidget() && !(wait && wait->isVisible());
    });
}

} // namespace tavlin::testing
