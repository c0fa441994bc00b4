#pragma once

#include "core/screen_base/model_scene_arguments.h"

#include <QMainWindow>

#include <memory>

class QApplication;

namespace tavlin {

class AppNavigator;
class MyScene;

// The screen of a route name: a fixed route, an argument route with its fields, and the
// home screen for every other name (and, for now, for screens not in this build).
std::unique_ptr<MyScene> makeScene(const QString &name, const SceneArguments &arguments);

// The root view: the main window with the app's navigator, opened on "/".
class MyApp final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    AppNavigator *navigator() const { return m_navigator; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppNavigator *m_navigator = nullptr;
};

// Fonts, colours and translations every route runs under.
void applyAppTheme(QApplication &app);

} // namespace tavlin
