#pragma once

#include <QObject>

namespace tavlin {

enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

// "AppLifecycleState." followed by the state's name.
QString appLifecycleStateText(AppLifecycleState state);

// Active -> resumed, Hidden -> hidden, Suspended -> paused, Inactive -> inactive.
AppLifecycleState appLifecycleStateFromQt(Qt::ApplicationState state);

// The app's lifecycle as screens see it. The program feeds it from the platform's
// application state; tests set it directly.
class AppLifecycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLifecycle)

public:
    static AppLifecycle &instance();

    AppLifecycleState state() const { return m_state; }
    // Reports a change only (setting the state it already has tells nobody).
    void setState(AppLifecycleState state);

signals:
    void stateChanged(tavlin::AppLifecycleState state);

private:
    AppLifecycle() = default;
    AppLifecycleState m_state = AppLifecycleState::resumed;
};

} // namespace tavlin
