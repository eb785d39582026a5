#pragma once
// The logo screen's timer: loads "Main" after sleepTime seconds.
#include "platform/core/world.h"

namespace pet {

class Logo : public pf::Component {
public:
    float sleepTime = 5;

private:
    void start() override;
    pf::Routine loadMain();
};

}  // namespace pet
