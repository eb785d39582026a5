#pragma once
// The home scene booted headless with the pet's four events recorded from its first frame,
// plus signal makers for the virtual microphone and screen points on the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/kits/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace pethome_test {

using pet::PlayerAniController;
using pet::RepeatStateMachine;
using Voice = RepeatStateMachine::AnimalsStates;
using Kind = PlayerAniController::PlayerType;
using Room = PlayerAniController::SceneType;

inline testing_support::HeadlessOptions homeOptions() {
    testing_support::HeadlessOptions o;
    o.scene = "GameScene";
    return o;
}

// Samples at the capture rate of the voice machine (10 kHz).
inline std::shared_ptr<pf::AudioClip> micClip(std::vector<float> samples) {
    return pf::AudioClip::fromSamples("signal", std::move(samples), 1, 10000);
}

// A square wave: its peak over any window longer than half a period is exactly `amplitude`,
// so the level meter reads the same value every frame.
inline std::shared_ptr<pf::AudioClip> square(float amplitude, float seconds, int halfPeriod = 20) {
    std::vector<float> s(static_cast<size_t>(seconds * 10000));
    for (size_t i = 0; i < s.size(); ++i) s[i] = (i / static_cast<size_t>(halfPeriod)) % 2 ? -amplitude : amplitude;
    return micClip(std::move(s));
}

// A looping-capable sine at the output rate.
inline std::shared_ptr<pf::AudioClip> sine(float hz, float amplitude, float seconds, int rate = 48000) {
    std::vector<float> s(static_cast<size_t>(seconds * static_cast<float>(rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / rate));
    return pf::AudioClip::fromSamples("sine", std::move(s), 1, rate);
}

class Home {
public:
    // `before` runs after the scene is built and before its first frame (its starts).
    explicit Home(testing_support::HeadlessOptions o = homeOptions(), const std::function<void(Home&)>& before = {})
        : h(withScene(std::move(o))),
          pet(*h.find<PlayerAniController>()),
          voice(*h.find<RepeatStateMachine>()),
          anim(*pet.playerAni.get()) {
        pet.MoveComplete.add([this](pf::Object*, int32_t c) { moves.push_back(c); });
        pet.TouchCall.add([this](pf::Object*, int32_t c) { touches.push_back(c); });
        pet.ListenCall.add([this](pf::Object*, int32_t c) { listens.push_back(c); });
        pet.MovePrologue.add([this](pf::Object*, int32_t c) { prologues.push_back(c); });
        if (before) before(*this);
    }

    // Declared before the engine: its scene unload still raises events into them.
    std::vector<int> moves, touches, listens, prologues;
    testing_support::Headless h;
    PlayerAniController& pet;
    RepeatStateMachine& voice;
    pf::Animator& anim;

    std::optional<Voice> state() const { return voice.currentState(); }
    pf::AudioSource& voicePlayer() const { return *voice.AudioSouceSet.get(); }
    pf::AudioSource& petSounds() const { return *pet.AudioSet.get(); }
    bool tagged(const char* tag) const { return anim.getCurrentStateInfo(0).isTag(tag); }
    bool recording() const { return pf::Microphone::isRecording(""); }
    int micPosition() const { return pf::Microphone::getPosition(""); }

    // Entry animation, entrance walk and greeting over, the voice machine idle and listening.
    void settle() {
        bool ok = h.runUntil(
            [&] {
                return pf::Time::time() > 0.6f && state() == Voice::Idle && tagged("Idle") && !anim.isInTransition(0) &&
                       !petSounds().isPlaying() && pf::kits::tweenCountOf(pet.transform()) == 0;
            },
            8);
        EXPECT_TRUE(ok) << "the pet never settled";
        clearEvents();
    }
    void clearEvents() {
        moves.clear();
        touches.clear();
        listens.clear();
        prologues.clear();
    }
    bool runUntilState(Voice s, float seconds) {
        return h.runUntil([&] { return state() == s; }, seconds);
    }

    pf::Vec2 screenOf(pf::Vec3 world) const {
        pf::Vec3 s = pf::Camera::main()->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    // What a ray through a screen point hits on one layer ("" when nothing).
    std::string hitAt(pf::Vec2 p, const char* layer) const {
        pf::RaycastHit hit;
        pf::Ray ray = pf::Camera::main()->screenPointToRay({p.x, p.y, 0});
        if (!pf::Physics::raycast(ray, hit, 800, pf::Layers::mask({layer}))) return "";
        return hit.collider->gameObject().name;
    }

    // Nothing of the UI (engine canvas or widget kit) under a screen point.
    bool clearOfUi(pf::Vec2 p) { return !pf::ui::raycast(h.world(), p) && !pf::ui::kitRaycast(h.world(), p); }
    // A floor point in the middle column, below the pet, clear of its zones and of the UI,
    // and floor with no UI for `span` pixels to either side.
    pf::Vec2 clearFloor(float span = 320) {
        for (float y = 1200; y > 0; y -= 8) {
            pf::Vec2 p{540, y};
            if (hitAt(p, "MoveLand") != "Floor" || !hitAt(p, "PlayerAni").empty()) continue;
            bool clear = true;
            for (float dx = -span; dx <= span && clear; dx += 8) {
                pf::Vec2 q{p.x + dx, p.y};
                clear = hitAt(q, "MoveLand") == "Floor" && clearOfUi(q);
            }
            if (clear) return p;
        }
        ADD_FAILURE() << "no clear floor in the middle column";
        return {540, 400};
    }

private:
    static testing_support::HeadlessOptions withScene(testing_support::HeadlessOptions o) {
        if (o.scene.empty()) o.scene = "GameScene";
        return o;
    }
};

}  // namespace pethome_test
