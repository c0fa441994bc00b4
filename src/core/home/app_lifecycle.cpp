/*
 * Translates Qt's application state into the app's own lifecycle states and keeps the current one
 * in a single process-wide object. Whoever feeds it calls setState(), which signals only real
 * changes.
 */
#include "core/home/app_lifecycle.h"

namespace tavlin {

QString appLifecycleStateText(AppLifecycleState state)
{
    // The preset name also covers a value outside the enum, so the pointer is valid on every path.
    const char *name = "detached";
    switch (state) {
    case AppLifecycleState::detached:
        name = "detached";
        break;
    case AppLifecycleState::resumed:
        name = "resumed";
        break;
    case AppLifecycleState::inactive:
        name = "inactive";
        break;
    case AppLifecycleState::hidden:
        name = "hidden";
        break;
    case AppLifecycleState::paused:
        name = "paused";
        break;
    }
    return QStringLiteral("AppLifecycleState.") + QLatin1String(name);
}

AppLifecycleState appLifecycleStateFromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    case Qt::ApplicationInactive:
        // Leaves the switch for the shared return, which also serves a value not listed here.
        break;
    }
    return AppLifecycleState::inactive;
}

AppLifecycle &AppLifecycle::instance()
{
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::setState(AppLifecycleState state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that calls state() sees the new value.
    m_state = state;
    emit stateChanged(state);
}

} // namespace tavlin
