/*
 * Loads the configured scene on a click; the method table lets a button reach the handler by name.
 */
#include "frame/BackToMainMenu.h"

#include "platform/scene/scene.h"

namespace pet {

static const pf::Methods<BackToMainMenu> kMethods{"BackToMainMenu",
                                                  {{"OnButtonClick", &BackToMainMenu::OnButtonClick}}};

BackToMainMenu::BackToMainMenu() = default;

void BackToMainMenu::OnButtonClick() {
    pf::sceneManager().loadScene(sceneName);
}

}  // namespace pet
