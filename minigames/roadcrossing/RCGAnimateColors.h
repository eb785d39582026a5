#pragma once
// Cycles the colour of its text (or else its renderer) through a list: every `changeTime`
// seconds the next colour becomes the target, and the shown colour eases toward it at
// `changeSpeed` (the share of the way covered per second). Without looping it stays on the last.
#include <cstdint>
#include <vector>

#include "platform/core/world.h"
#include "platform/math/math.h"

namespace pet::RoadCrossing {

class RCGAnimateColors : public pf::Component {
public:
    std::vector<pf::Color> colorList;
    int32_t colorIndex = 0;
    float changeTime = 1;
    float changeTimeCount = 0;
    float changeSpeed = 1;
    bool isPaused = false;
    bool isLooping = true;

    // The colour shown now (the text's or the renderer's).
    pf::Color shownColor() const;

private:
    void start() override;
    void update() override;
    void show(pf::Color c);
};

}  // namespace pet::RoadCrossing
