#pragma once
// Gives a screen's main button the keyboard's focus whenever the screen comes up, so that
// "Submit" presses it.
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGSelectButton : public pf::Component {
public:
    pf::Ref<pf::GameObject> selectedButton;

private:
    void onEnable() override;
};

}  // namespace pet::RoadCrossing
