#pragma once
// Each file with named-operation tables builds them in one function, which the folder's
// registration calls; see Registration.h.

namespace pet {

void registerAutoHideOperations();
void registerBackToMainMenuOperations();
void registerButtonAudioOperations();
void registerLoadingSceneManagerOperations();
void registerPanelAnimOperations();
void registerUIAgeOperations();
void registerUIPositionOperations();

}  // namespace pet
