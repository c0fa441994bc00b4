/*
 * Gives the referral scene a state whose body is the same placeholder that the mileage screen
 * shows, from buildUnderConstructionBody().
 */
#include "scenes/under_construction/scene_man_referral.h"

#include "scenes/under_construction/scene_under_construction.h"

namespace tavlin {

MySceneState *ManReferralScene::createState() const
{
    return new ManReferralSceneState;
}

QWidget *ManReferralSceneState::buildBody()
{
    return buildUnderConstructionBody();
}

} // namespace tavlin
