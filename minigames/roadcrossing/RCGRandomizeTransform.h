#pragma once
// Gives a copy a random turn, size and colour within set ranges, so that decorations differ.
#include <vector>

#include "platform/core/world.h"
#include "platform/math/math.h"

namespace pet::RoadCrossing {

class RCGRandomizeTransform : public pf::Component {
public:
    // Degrees of local rotation about each axis, and local scale per axis (both ends included).
    pf::Vec2 rotationRangeX{0, 0};
    pf::Vec2 rotationRangeY{0, 0};
    pf::Vec2 rotationRangeZ{0, 0};
    pf::Vec2 scaleRangeX{1, 1};
    pf::Vec2 scaleRangeY{1, 1};
    pf::Vec2 scaleRangeZ{1, 1};
    // One scale from the X range for all three axes.
    bool uniformScale = false;
    std::vector<pf::Color> colorList;

private:
    void start() override;
};

}  // namespace pet::RoadCrossing
