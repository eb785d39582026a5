#pragma once
// A button that loads the scene named in the scene.
#include <string>

#include "platform/core/world.h"

namespace pet {

class BackToMainMenu : public pf::Component {
public:
    std::string sceneName;

    void OnButtonClick();
};

}  // namespace pet
