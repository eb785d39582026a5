#pragma once
// Registers this folder's component classes, their named-operation tables and (once it has any)
// its animator state behaviours. scenes::registerGame() calls it before the first scene loads;
// calling it again changes nothing.

namespace pet {

void registerMinigamesPuzzle();

}  // namespace pet
