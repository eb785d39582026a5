#pragma once
// A button that loads the scene named in the scene.
#include <string>

#include "platform/core/world.h"

namespace pet {

class BackToMainMenu : public pf::Component {
public:
    std::string sceneName;

    // Out of line: a scene that only binds the operation by name still links this file, and
    // with it the operation table.
    BackToMainMenu();

    void OnButtonClick();
};

}  // namespace pet
