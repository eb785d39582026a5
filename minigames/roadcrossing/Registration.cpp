/*
 * Makes the road-crossing components known to the platform in two passes. The first ties each
 * component class to a string name, and the second calls the functions that build the tables of
 * operations callable by name. Nothing here runs by itself, so the whole folder stays unregistered
 * until registerMinigamesRoadcrossing is called.
 */
#include "minigames/roadcrossing/Registration.h"

#include "minigames/roadcrossing/RCGAnimateColors.h"
#include "minigames/roadcrossing/RCGBlock.h"
#include "minigames/roadcrossing/RCGButtonFunction.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/RCGLane.h"
#include "minigames/roadcrossing/RCGLoadLevel.h"
#include "minigames/roadcrossing/RCGPlatform.h"
#include "minigames/roadcrossing/RCGPlaySound.h"
#include "minigames/roadcrossing/RCGPlayer.h"
#include "minigames/roadcrossing/RCGRandomizeColor.h"
#include "minigames/roadcrossing/RCGRandomizeTransform.h"
#include "minigames/roadcrossing/RCGRemoveAfter.h"
#include "minigames/roadcrossing/RCGRemoveAfterDistance.h"
#include "minigames/roadcrossing/RCGSelectButton.h"
#include "minigames/roadcrossing/RCGShop.h"
#include "minigames/roadcrossing/RCGTextByPlatform.h"
#include "minigames/roadcrossing/RCGToggleSound.h"
#include "minigames/roadcrossing/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerMinigamesRoadcrossing() {
    // The registry is given the string, not the C++ identifier. Renaming a class in code therefore
    // leaves its registered name alone, and whatever looks it up by that name depends on the
    // string staying the same.
    pf::registerClass<RoadCrossing::RCGAnimateColors>("RCGAnimateColors");
    pf::registerClass<RoadCrossing::RCGBlock>("RCGBlock");
    pf::registerClass<RoadCrossing::RCGButtonFunction>("RCGButtonFunction");
    pf::registerClass<RoadCrossing::RCGGameController>("RCGGameController");
    pf::registerClass<RoadCrossing::RCGLane>("RCGLane");
    pf::registerClass<RoadCrossing::RCGLoadLevel>("RCGLoadLevel");
    pf::registerClass<RoadCrossing::RCGPlatform>("RCGPlatform");
    pf::registerClass<RoadCrossing::RCGPlaySound>("RCGPlaySound");
    pf::registerClass<RoadCrossing::RCGPlayer>("RCGPlayer");
    pf::registerClass<RoadCrossing::RCGRandomizeColor>("RCGRandomizeColor");
    pf::registerClass<RoadCrossing::RCGRandomizeTransform>("RCGRandomizeTransform");
    pf::registerClass<RoadCrossing::RCGRemoveAfter>("RCGRemoveAfter");
    pf::registerClass<RoadCrossing::RCGRemoveAfterDistance>("RCGRemoveAfterDistance");
    pf::registerClass<RoadCrossing::RCGSelectButton>("RCGSelectButton");
    pf::registerClass<RoadCrossing::RCGShop>("RCGShop");
    pf::registerClass<RoadCrossing::RCGTextByPlatform>("RCGTextByPlatform");
    pf::registerClass<RoadCrossing::RCGToggleSound>("RCGToggleSound");
    // Seven of the seventeen classes have such a table; a class without one needs just its line
    // above. The RCGToggleSound table is a static local, built at the first call, so a repeated
    // call adds no second one.
    RoadCrossing::registerRCGButtonFunctionOperations();
    RoadCrossing::registerRCGGameControllerOperations();
    RoadCrossing::registerRCGLoadLevelOperations();
    RoadCrossing::registerRCGPlaySoundOperations();
    RoadCrossing::registerRCGPlayerOperations();
    RoadCrossing::registerRCGShopOperations();
    RoadCrossing::registerRCGToggleSoundOperations();
}

}  // namespace pet
