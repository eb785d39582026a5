#pragma once
// Takes its object out of the game a while after it appeared (effects, puffs, splashes).
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGRemoveAfter : public pf::Component {
public:
    float removeAfter = 1;

private:
    // Counted from each time the object comes up, so that a pooled copy taken again waits anew.
    void onEnable() override;
    pf::Routine removeLater();
};

}  // namespace pet::RoadCrossing
