/*
 * Runs the registration function of the game content and then those of the folders in a fixed
 * order, ending with the scenes' own component, so that a scene built afterwards finds its classes
 * and named operations.
 */
#include "scenes/Registration.h"

#include "ads/Registration.h"
#include "collection/Registration.h"
#include "companion/Registration.h"
#include "frame/GameContent.h"
#include "frame/Registration.h"
#include "homemenu/Registration.h"
#include "minigames/hub/Registration.h"
#include "minigames/memory/Registration.h"
#include "minigames/puzzle/Registration.h"
#include "minigames/roadcrossing/Registration.h"
#include "pethome/Registration.h"
#include "scenes/registration_internal.h"

namespace scenes {

void registerGame() {
    pet::registerGameContent();
    pet::registerAds();
    pet::registerFrame();
    pet::registerPethome();
    pet::registerHomemenu();
    pet::registerCompanion();
    pet::registerCollection();
    pet::registerMinigamesHub();
    pet::registerMinigamesMemory();
    pet::registerMinigamesPuzzle();
    pet::registerMinigamesRoadcrossing();
    // The class registered by this call is local to RoadCrossing.cpp, so that file has to do it.
    registerRoadCrossingParts();
}

}  // namespace scenes
