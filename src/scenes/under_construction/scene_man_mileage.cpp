/*
 * Gives "/ManMileage" a state that holds no controller and takes its whole body from the shared
 * buildUnderConstructionBody().
 */
#include "scenes/under_construction/scene_man_mileage.h"

#include "scenes/under_construction/scene_under_construction.h"

namespace tavlin {

MySceneState *ManMileageScene::createState() const
{
    return new ManMileageSceneState;
}

QWidget *ManMileageSceneState::buildBody()
{
    return buildUnderConstructionBody();
}

} // namespace tavlin
