#pragma once
// Each file with named-operation tables builds them in one function, which the folder's
// registration calls; see Registration.h.

namespace pet {

void registerDogStoreOperations();
void registerSelectPlayerOperations();
void registerSwapperOperations();
void registerUISelectBGOperations();

}  // namespace pet
