#pragma once

#include "app/screen_base/scene_common.h"
#include "core/home/home_controller.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavlin {

// The route "/": the first screen, and the screen of every name no route knows.
class HomeScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Sign-in box, suggestion button, version line with the update buttons, and the notice.
// Its state and decisions are HomeController's; this class draws them and forwards input.
class HomeSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeSceneState)

public:
    HomeSceneState() = default;

    HomeController *controller() const { return m_controller; }

    // Tests replace the update host's platform services before the screen starts.
    static void setServicesForTesting(std::function<void(HomeServices &)> adjust);

protected:
    void onInitState() override;
    void onDispose() override;
    bool ownHookLineFirst(Hook hook) const override;
    QWidget *buildBody() override;

private:
    QWidget *buildSignInBox(QWidget *parent);
    QWidget *buildLowerPanel(QWidget *parent);
    void fillFields(bool passwordOnly);
    void onLoginSelect();
    void redraw();

    HomeController *m_controller = nullptr;
    QPointer<QWidget> m_signInBox;
    bool m_signInBoxWasShown = false;
    QPointer<QLineEdit> m_idField;
    QPointer<QLineEdit> m_pwdField;
    QPointer<QCheckBox> m_saveIdBox;
    QPointer<QCheckBox> m_savePwdBox;
    QPointer<QPushButton> m_loginButton;
    QPointer<QPushButton> m_suggestionButton;
    QPointer<QLabel> m_versionLine;
    QPointer<QPushButton> m_downloadButton;
    QPointer<QPushButton> m_installButton;
    QPointer<QPlainTextEdit> m_notice;
};

} // namespace tavlin
