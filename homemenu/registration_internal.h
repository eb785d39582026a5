#pragma once
// Each file with named-operation tables builds them in one function, which the folder's
// registration calls; see Registration.h.

namespace pet {

void registerScreenShotControlOperations();
void registerUIMixerOperations();
void registerUIOutDoorOperations();

}  // namespace pet
