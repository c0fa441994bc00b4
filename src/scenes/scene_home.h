#pragma once

#include "app/scene_common.h"

namespace tavlin {

// The route "/": the first screen, and the screen of every name no route knows.
class HomeScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

class HomeSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeSceneState)

public:
    HomeSceneState() = default;

protected:
    void onInitState() override;
    void onDispose() override;
    void onResumed() override;
    void onPaused() override;
    void onHidden() override;
    QWidget *buildBody() override;
};

} // namespace tavlin
