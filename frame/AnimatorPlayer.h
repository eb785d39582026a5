#pragma once
// Plays one named state on its own animator when it starts.
#include <string>

#include "platform/core/world.h"

namespace pet {

class AnimatorPlayer : public pf::Component {
public:
    std::string AnimationName;

private:
    void start() override;
};

}  // namespace pet
