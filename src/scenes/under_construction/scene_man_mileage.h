#pragma once

#include "app/screen_base/scene_common.h"

namespace tavlin {

// "/ManMileage": in the route table, not yet in the menu; its body says it is being built.
class ManMileageScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

class ManMileageSceneState final : public MySceneState
{
    Q_OBJECT

protected:
    QWidget *buildBody() override;
};

} // namespace tavlin
