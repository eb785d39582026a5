#pragma once
// A toy's spin while it flies: turns its object about one of its own axes while enabled.
// The ball and the disc switch it on and off.
#include <string>

#include "platform/core/world.h"

namespace pet {

class SpinAnimation : public pf::Component {
public:
    pf::Vec3 axis{1, 0, 0};
    float degreesPerSecond = 720;

    std::string dumpState() const override { return enabled() ? "spinning" : "still"; }

private:
    void update() override;
};

}  // namespace pet
