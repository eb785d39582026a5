#include "frame/PanelAnim.h"

#include "frame/registration_internal.h"
#include "platform/log/log.h"

namespace pet {

void registerPanelAnimOperations() {
    static const pf::Methods<PanelAnim> kMethods{"PanelAnim", {{"Play", &PanelAnim::Play}}};
}

void PanelAnim::isPlaying(bool value) {
    if (value == _isPlaying) return;
    _isPlaying = value;
    uiAnimation += value ? 1 : -1;
}

void PanelAnim::SetVisible(bool visible, bool /*immediate*/) {
    if (gameObject().activeSelf() == visible) return;
    currentClip = "";
    if (visible) {
        gameObject().setActive(true);
        if (!show.empty()) Play(show);
    } else if (!hide.empty()) {
        Play(hide);
    } else {
        gameObject().setActive(false);
    }
}

void PanelAnim::Play(std::string clip) {
    // One clip at a time: a new one takes over, and the count stays with it.
    stopRoutine(clipRoutine_);
    currentClip = clip;
    if (!gameObject().activeInHierarchy()) {
        // No routine runs under a switched-off parent; a hide still ends with the panel off.
        pf::log::warning("PanelAnim: {} is not active, \"{}\" not played", gameObject().name, clip);
        if (clip == hide) gameObject().setActive(false);
        return;
    }
    clipRoutine_ = startRoutine(playClip(std::move(clip)));
}

pf::Routine PanelAnim::playClip(std::string clip) {
    isPlaying(true);
    if (auto* a = anim.get())
        a->setTrigger(clip);
    else
        pf::log::warning("PanelAnim: {} has no animator for \"{}\"", gameObject().name, clip);
    // The trigger is taken by the animator's next update; until then its current state is
    // still the one before the clip.
    co_await pf::nextFrame();
    co_await pf::waitUntil([this] {
        auto* a = anim.get();
        return !a || a->getCurrentStateInfo(0).normalizedTime >= 1;
    });
    co_await pf::waitSeconds(0.5f);
    isPlaying(false);
    if (clip == hide) gameObject().setActive(false);
}

// Switched off from outside while a clip ran: its routine dies here, so the count is settled now.
void PanelAnim::onDisable() {
    isPlaying(false);
}

}  // namespace pet
