#pragma once
// The game's screen buttons that leave the run: a web page, another scene, the same scene
// again, or the end of the run at once.
#include <string>

#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGLoadLevel : public pf::Component {
public:
    // Out of line beside the operation table: the class has nothing else out of line, and a
    // scene that reaches it only through button bindings would otherwise link without it.
    ~RCGLoadLevel() override;

    void LoadURL(std::string url);
    void LoadLevel(std::string levelName);
    void RestartLevel();
    void ShowOver();
};

}  // namespace pet::RoadCrossing
