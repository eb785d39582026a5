#include "frame/UILoading.h"

#include "platform/scene/scene.h"
#include "progress/SceneNames.h"

namespace pet {

void UILoading::start() {
    if (auto* bar = ProgressBar.get()) bar->setValue(0);
    startRoutine(loadScene());
}

pf::Routine UILoading::loadScene() {
    // An unknown scene is logged by the scene manager; the bar then stays at 0.
    auto load = pf::sceneManager().loadSceneAsync(sceneNames::WalkScene);
    if (!load) co_return;
    while (!load->superseded()) {
        if (load->progress() >= 0.98f) {
            if (auto* bar = ProgressBar.get()) bar->setValue(1);
            co_return;
        }
        if (auto* bar = ProgressBar.get()) bar->setValue(load->progress());
        co_await pf::nextFrame();
    }
}

}  // namespace pet
