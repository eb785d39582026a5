#pragma once
// Hides its object delayTime seconds after it is shown.
#include "platform/core/world.h"

namespace pet {

class AutoHide : public pf::Component {
public:
    float delayTime = 2;

    void Hide();

private:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace pet
