/*
 * Registers the puzzle's three component classes by name and then their operation tables; the
 * tables are function-local statics, so a second call does not build them again.
 */
#include "minigames/puzzle/Registration.h"

#include "minigames/puzzle/AudioManager.h"
#include "minigames/puzzle/UIDragMenu.h"
#include "minigames/puzzle/UIPuzzleGame.h"
#include "minigames/puzzle/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerMinigamesPuzzle() {
    pf::registerClass<AudioManager>("AudioManager");
    pf::registerClass<UIDragMenu>("UIDragMenu");
    pf::registerClass<UIPuzzleGame>("UIPuzzleGame");
    registerAudioManagerOperations();
    registerUIDragMenuOperations();
    registerUIPuzzleGameOperations();
}

}  // namespace pet
