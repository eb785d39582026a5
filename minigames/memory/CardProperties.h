#pragma once
// The state of one memory card.
#include <cstdint>
#include <string>

#include "platform/core/world.h"

namespace pet {

class CardProperties : public pf::Component {
public:
    int32_t pair = 0;
    bool solved = false;
    bool selected = false;

    // "down", "up" (turned in this try) or "solved", with the pair number.
    std::string dumpState() const override;
};

}  // namespace pet
