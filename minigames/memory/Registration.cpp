/*
 * Registers the memory game's two component classes by name, then the controller's table of
 * operations that can be called by name.
 */
#include "minigames/memory/Registration.h"

#include "minigames/memory/CardProperties.h"
#include "minigames/memory/GameMemeoyController.h"
#include "minigames/memory/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerMinigamesMemory() {
    pf::registerClass<CardProperties>("CardProperties");
    pf::registerClass<GameMemeoyController>("GameMemeoyController");
    registerGameMemeoyControllerOperations();
}

}  // namespace pet
