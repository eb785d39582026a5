#pragma once
// The first scene's component: keeps the screen awake, records the safe area, owns pet 0 on
// the first run, asks for the microphone and then loads the next scene, granted or not.
#include <string>

#include "platform/core/world.h"

namespace pet {

class StartScreen : public pf::Component {
public:
    std::string FirstLevel;  // set by the scene: the scene loaded after this one

private:
    void awake() override;
    void start() override;
    void update() override;

    bool isRequestPermission = false;  // the answer to the request has arrived
};

}  // namespace pet
