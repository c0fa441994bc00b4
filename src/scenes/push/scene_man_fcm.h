#pragma once

#include "app/screen_base/scene_common.h"
#include "core/push/man_fcm_controller.h"

#include <QPointer>

class QLineEdit;

namespace tavlin {

class LimitedTextEdit;

// "/ManFcm": a push message to every customer of a branch that takes calls.
class ManFcmScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// Focus starts in the title; Enter goes on to the content, where Enter starts a new line
// and Ctrl+Enter sends (the question comes first).
class ManFcmSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManFcmSceneState)

public:
    ManFcmSceneState() = default;

    ManFcmController &controller() { return m_controller; }

protected:
    void onInitState() override;
    QWidget *buildBody() override;

private:
    ManFcmController m_controller{*this};
    QPointer<QLineEdit> m_title;
    QPointer<LimitedTextEdit> m_content;
};

} // namespace tavlin
