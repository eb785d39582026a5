#pragma once
// A start-screen text that names the input of the device the game runs on.
#include <string>

#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGTextByPlatform : public pf::Component {
public:
    std::string computerText = "CLICK TO START";
    std::string mobileText = "TAP TO START";
    std::string consoleText = "PRESS 'A' TO START";

private:
    void start() override;
};

}  // namespace pet::RoadCrossing
