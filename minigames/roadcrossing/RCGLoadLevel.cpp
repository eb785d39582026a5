/*
 * Gives screen buttons their actions for leaving a run: LoadURL hands an address to the device,
 * LoadLevel and RestartLevel go through the scene manager, and ShowOver passes the request to the
 * scene's live game controller. Both scene changes set the global time scale back to 1 before they
 * ask for the scene.
 */
#include "minigames/roadcrossing/RCGLoadLevel.h"

#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/registration_internal.h"
#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace pet::RoadCrossing {

void registerRCGLoadLevelOperations() {
    // A function-local static, so the table is built on the first call and later calls add
    // nothing.
    static const pf::Methods<RCGLoadLevel> kMethods{"RCGLoadLevel",
                                                    {{"LoadURL", &RCGLoadLevel::LoadURL},
                                                     {"LoadLevel", &RCGLoadLevel::LoadLevel},
                                                     {"RestartLevel", &RCGLoadLevel::RestartLevel},
                                                     {"ShowOver", &RCGLoadLevel::ShowOver}}};
}

RCGLoadLevel::~RCGLoadLevel() = default;

void RCGLoadLevel::LoadURL(std::string url) {
    pf::device().openURL(url);
}

// The pause screen stops time; the next scene must not start frozen.
void RCGLoadLevel::LoadLevel(std::string levelName) {
    pf::Time::setTimeScale(1);
    pf::sceneManager().loadScene(levelName);
}

void RCGLoadLevel::RestartLevel() {
    pf::Time::setTimeScale(1);
    pf::sceneManager().reloadActiveScene();
}

void RCGLoadLevel::ShowOver() {
    RCGGameController* gc = RCGGameController::instance();
    // A scene without a controller has no run to end, so the press leaves only a warning.
    if (!gc) {
        pf::log::warning("RCGLoadLevel: no game controller to end the run");
        return;
    }
    gc->GameOverSet();
}

}  // namespace pet::RoadCrossing
