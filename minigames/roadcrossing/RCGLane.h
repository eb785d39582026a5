#pragma once
// The moving traffic of one lane: cars, logs or trains crossing from its start to its end.
#include <cstdint>
#include <vector>

#include "platform/core/world.h"
#include "platform/math/math.h"

namespace pet::RoadCrossing {

class RCGLane : public pf::Component {
public:
    pf::Vec3 laneStart{0, 0, -7};
    pf::Vec3 laneEnd{0, 0, 7};
    std::vector<pf::Ref<pf::GameObject>> movingObjects;
    std::vector<pf::Ref<pf::GameObject>> movingObjectsList;
    pf::Vec2 movingObjectsNumber{1, 3};
    float minimumObjectGap = 1;
    pf::Vec2 moveSpeed{0.5f, 1};
    int32_t moveDirection = 1;
    bool randomDirection = true;
    bool forceReverse = false;
    float moveDelay = 0;
    float moveDelayCount = 0;
    pf::Ref<pf::GameObject> warningEffect;
    float warningTime = 2;

private:
    void start() override;
    void update() override;
    pf::Vec3 travelStart() const;
    pf::Vec3 travelEnd() const;
};

}  // namespace pet::RoadCrossing
