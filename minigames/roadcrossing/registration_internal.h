#pragma once
// Each file with named-operation tables builds them in one function, which the folder's
// registration calls; see Registration.h.

namespace pet::RoadCrossing {

void registerRCGButtonFunctionOperations();
void registerRCGGameControllerOperations();
void registerRCGLoadLevelOperations();
void registerRCGPlaySoundOperations();
void registerRCGPlayerOperations();
void registerRCGShopOperations();
void registerRCGToggleSoundOperations();

}  // namespace pet::RoadCrossing
