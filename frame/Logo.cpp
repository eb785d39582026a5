#include "frame/Logo.h"

#include "platform/scene/scene.h"

namespace pet {

void Logo::start() {
    startRoutine(LoadMain());
}

pf::Routine Logo::LoadMain() {
    co_await pf::waitSeconds(sleepTime);
    pf::sceneManager().loadScene("Main");
}

}  // namespace pet
