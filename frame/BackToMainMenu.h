#pragma once
// A button that loads the scene named in the scene.
#include <string>

#include "platform/core/world.h"

namespace pet {

class BackToMainMenu : public pf::Component {
public:
    std::string sceneName;

    // Defined beside the operation table, so that a scene adding the component links the
    // table in with it (the class has nothing else out of line).
    ~BackToMainMenu() override;

    void OnButtonClick();
};

}  // namespace pet
