/*
 * Waits sleepTime seconds in a routine begun at start, then loads the main scene.
 */
#include "frame/Logo.h"

#include "platform/scene/scene.h"
#include "progress/SceneNames.h"

namespace pet {

void Logo::start() {
    startRoutine(loadMain());
}

pf::Routine Logo::loadMain() {
    co_await pf::waitSeconds(sleepTime);
    pf::sceneManager().loadScene(sceneNames::Main);
}

}  // namespace pet
