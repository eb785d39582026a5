#pragma once
// The thought bubble over the pet: shows one of its prompts (eat, sleep, play) and,
// when tapped, asks the pet to do what it wishes.
#include <vector>

#include "platform/anim/anim.h"
#include "platform/core/world.h"

namespace pet {

class PlayerAniController;

class HideTittleBubble : public pf::Component {
public:
    pf::Ref<pf::Animator> TittleAni;
    std::vector<pf::Ref<pf::GameObject>> States;  // prompt objects, index = prompt number
    pf::Ref<pf::GameObject> Think;
    int32_t CurrentState = 0;
    pf::Ref<PlayerAniController> playerSet;

    void ShowPrompts(int32_t state);
    void HidePrompts();
    void CloseCall();
    void ThinkClick();

private:
    void start() override;
};

}  // namespace pet
