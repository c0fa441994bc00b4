#pragma once

#include "qt_test_helpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavlin::testing {

// These tests mean the X server of a real desktop and its window manager: offscreen every
// shown window simply takes the keys.
inline void expectRealDesktop()
{
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb")
        << "run through tests/window_manager/under_window_manager.sh";
}

// Keys typed on the display's keyboard (xdotool through XTEST): the X server gives them to
// the window with the input focus, Qt to its focus window, and drops them there while a
// modal dialog blocks that window.
inline void typeKeys(const QStringList &keys)
{
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0);
}

// A click of the display's mouse at `at` on `widget`, through the X server and the window
// manager as the operator's own.
inline void clickOn(QWidget *widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QString::number(global.x()),
                                 QString::number(global.y()), QStringLiteral("click"),
                                 QStringLiteral("1")}),
              0);
}

// Whether `window` becomes the active window, the one the keyboard reaches, and is still
// once the window manager's focus changes have had time to come in.
inline bool takesTheKeys(QWidget *window)
{
    const auto active = [&] { return window && QApplication::activeWindow() == window; };
    if (!waitFor(active, 10000))
        return false;
    settle(300);
    return active();
}

// The name of the window that has the keys now, for a failure's message.
inline std::string activeWindowName()
{
    QWidget *active = QApplication::activeWindow();
    return active ? active->metaObject()->className() + (" " + active->objectName().toStdString())
                  : "none";
}

} // namespace tavlin::testing
