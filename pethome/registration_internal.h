#pragma once
// Each file with named-operation tables builds them in one function, which the folder's
// registration calls; see Registration.h.

namespace pet {

void registerCanDragPlayerOperations();
void registerHideTittleBubbleOperations();
void registerItemTrampolineOperations();
void registerMoveItemBallOperations();
void registerMoveItemDogOperations();
void registerMoveItemFrisBeeOperations();
void registerPlayerAniControllerOperations();
void registerPlayerMoveOperations();
void registerPlayerStateManagerOperations();

}  // namespace pet
