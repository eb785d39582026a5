#pragma once
// Marks what the character can stand on while it moves (logs on a river); it does nothing.
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGPlatform : public pf::Component {};

}  // namespace pet::RoadCrossing
