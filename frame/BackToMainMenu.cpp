#include "frame/BackToMainMenu.h"

#include "platform/scene/scene.h"

namespace pet {

static const pf::Methods<BackToMainMenu> kMethods{"BackToMainMenu",
                                                  {{"OnButtonClick", &BackToMainMenu::OnButtonClick}}};

void BackToMainMenu::OnButtonClick() {
    pf::sceneManager().loadScene(sceneName);
}

}  // namespace pet
