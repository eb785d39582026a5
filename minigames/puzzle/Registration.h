#pragma once
// Registers this folder's component classes and their named-operation tables. The program
// calls it at start-up, before the first scene loads; calling it again changes nothing.

namespace pet {

void registerMinigamesPuzzle();

}  // namespace pet
