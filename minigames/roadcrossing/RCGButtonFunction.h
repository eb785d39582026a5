#pragma once
// A button standing in the 3D scene: held down under the pointer, it sends its operation to
// its target (every frame it is held, while time runs).
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace pet::RoadCrossing {

class RCGButtonFunction : public pf::Component {
public:
    pf::Ref<pf::GameObject> functionTarget;
    std::string functionName;
    // Converted to the operation's parameter type; empty for an operation without one.
    std::string functionParameter;
    std::shared_ptr<pf::AudioClip> soundClick;
    pf::Ref<pf::AudioSource> soundSource;

    void ExecuteFunction();

private:
    void update() override;
    bool pointerOnThis() const;
};

}  // namespace pet::RoadCrossing
