#pragma once
// An animated panel: shown and hidden through animator triggers, switched off at the end
// of its hide clip. uiAnimation counts the panel clips playing now, over all panels.
#include <cstdint>
#include <string>

#include "platform/anim/anim.h"
#include "platform/core/world.h"

namespace pet {

class PanelAnim : public pf::Component {
public:
    pf::Ref<pf::Animator> anim;
    std::string show = "Show";
    std::string hide = "Hide";
    std::string currentClip;

    static inline int32_t uiAnimation = 0;
    static void resetRunStatics() { uiAnimation = 0; }

    bool isPlaying() const { return _isPlaying; }
    void isPlaying(bool value);

    // `immediate` is accepted and has no effect.
    void SetVisible(bool visible, bool immediate);
    void Play(std::string clip);

private:
    void onDisable() override;
    pf::Routine playClip(std::string clip);

    bool _isPlaying = false;
    pf::RoutineHandle clipRoutine_;
};

}  // namespace pet
