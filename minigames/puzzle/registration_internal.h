#pragma once
// Each file with named-operation tables builds them in one function, which the folder's
// registration calls; see Registration.h.

namespace pet {

void registerAudioManagerOperations();
void registerUIDragMenuOperations();
void registerUIPuzzleGameOperations();

}  // namespace pet
