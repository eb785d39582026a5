#pragma once
// A developer key: F9 writes what the screen shows (at the end of that frame) to the first free
// "screenshot<n>.png" in the app's data directory.
#include <cstdint>

#include "platform/core/world.h"

namespace pet {

class TakeScreenshot : public pf::Component {
public:
    int32_t counter = 0;

private:
    void update() override;
};

}  // namespace pet
