#include "frame/Logo.h"

#include "platform/scene/scene.h"
#include "progress/SceneNames.h"

namespace pet {

void Logo::start() {
    startRoutine(LoadMain());
}

pf::Routine Logo::LoadMain() {
    co_await pf::waitSeconds(sleepTime);
    pf::sceneManager().loadScene(sceneNames::Main);
}

}  // namespace pet
