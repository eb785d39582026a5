/*
 * Binds a button's operation by name to a load of the scene set in sceneName.
 */
#include "frame/BackToMainMenu.h"

#include "frame/registration_internal.h"
#include "platform/scene/scene.h"

namespace pet {

void registerBackToMainMenuOperations() {
    // A function-local static, so repeated calls build the table once.
    static const pf::Methods<BackToMainMenu> kMethods{"BackToMainMenu",
                                                      {{"OnButtonClick", &BackToMainMenu::OnButtonClick}}};
}

BackToMainMenu::~BackToMainMenu() = default;

void BackToMainMenu::OnButtonClick() {
    pf::sceneManager().loadScene(sceneName);
}

}  // namespace pet
