/*
 * Declares the automatic hand-over screen: a route object that creates the state, and a state that
 * holds the runner and the screen's widgets between its lifecycle hooks. A member held in QPointer
 * reads as null once its object is deleted, so it has to be tested before use.
 */
#pragma once

#include "app/screen_base/scene_common.h"

#include <QPointer>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tavlin {

class AutoExportController;
class AutoExportRunner;

// The route "/AutoExport".
class AutoExportScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// The automatic hand-over's toolbar and log line. The chain is AutoExportController's; this
// class draws it and forwards the toolbar's input.
class AutoExportSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoExportSceneState)

public:
    AutoExportSceneState() = default;
    AutoExportController *controller() const;

protected:
    void onInitState() override;
    void onDispose() override;
    void onResumed() override;
    void onPaused() override;
    QWidget *buildBody() override;

private:
    QWidget *buildToolbar(QWidget *parent);
    QWidget *switchBox(QWidget *parent, QCheckBox *&box, QLabel *&label, std::function<void(bool)> toggled);
    void redraw();

    QPointer<AutoExportRunner> m_runner;
    QPointer<QLabel> m_unavailable;
    QPointer<QWidget> m_toolbar;
    QPointer<QLabel> m_lock;
    QPointer<QLineEdit> m_begin;
    QPointer<QLineEdit> m_end;
    QPointer<QCheckBox> m_afterStateChange;
    QPointer<QCheckBox> m_forceClose;
    // Plain pointers: unlike the QPointers above, they don't turn null when Qt deletes the
    // widgets.
    QCheckBox *m_autoBox = nullptr;
    QLabel *m_autoLabel = nullptr;
    struct ProgramSwitch
    {
        int programType;
        QCheckBox *box = nullptr;
        QLabel *label = nullptr;
    };
    // An entry starts with its type alone; box and label are null until assigned. The index isn't
    // the type: m_programs[1] has programType 3.
    std::array<ProgramSwitch, 3> m_programs{{{1}, {3}, {4}}};
    QPointer<QLabel> m_log;
};

} // namespace tavlin
