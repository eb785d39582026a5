// One policy for a missing engine service: the accessor hands out an inert fallback owned by
// the current world, logs one error naming the service once per world, and the game keeps
// going; a fallback's state dies with its world; with no world at all the accessor fails
// through the assert handler.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/assert.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace pf {
namespace {

struct Accessor {
    std::string service;
    std::string error;          // a fragment of the one error line
    std::function<void()> use;  // reaches the service through its accessor
};

const std::vector<Accessor> kAccessors = {
    {"Prefs", "Prefs: no preference store is registered", [] { (void)prefs().getInt("CurrentDog"); }},
    {"Device", "Device: no device is registered", [] { (void)device().quitRequested(); }},
    {"SceneManager", "SceneManager: no scene manager is registered", [] { (void)sceneManager().activeSceneName(); }},
    {"Input", "Input: no input is registered", [] { (void)input().getMouseButtonDown(0); }},
    {"Screen", "Screen: no screen is registered", [] { (void)screen().width; }},
    {"Physics", "Physics: no physics world is registered",
     [] {
         RaycastHit hit;
         (void)Physics::raycast(Ray{{0, 0, -5}, {0, 0, 1}}, hit, 10);
     }},
    {"AudioSystem", "AudioSystem: no audio system is registered", [] { (void)AudioSystem::current().volume(); }},
    {"Microphone", "AudioSystem: no audio system is registered", [] { (void)Microphone::devices(); }},
    {"AdNetwork", "ads: no ad network is registered", [] { (void)ads::VideoAds::isInitialized(); }},
    {"EventSystem", "EventSystem: no event system is registered",
     [] { (void)ui::eventSystem().isPointerOverGameObject(); }},
};

// A component that reaches every service each frame, as game code does.
struct EveryService : Component {
    int frames = 0;
    void update() override {
        for (const Accessor& a : kAccessors) a.use();
        ++frames;
    }
};

void step(World& world) {
    world.clock().beginFrame(1.0f / 30, 1.0f / 30);
    world.runStarts();
    world.update();
    world.lateUpdate();
    world.flushDestroyed();
}

TEST(ServicesTest, EachMissingServiceLogsItsErrorOncePerWorldAndTheGameKeepsGoing) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("world " + std::to_string(round + 1));
        World world;
        log::Capture cap;
        auto& probe = world.create("Probe").add<EveryService>();
        for (int i = 0; i < 3; ++i) step(world);
        EXPECT_EQ(probe.frames, 3);
        // Accessors that share a service share its line.
        for (const Accessor& a : kAccessors) {
            int lines = 0;
            for (const auto& l : cap.lines())
                lines += l.level == log::Level::Error && l.text.find(a.error) != std::string::npos;
            EXPECT_EQ(lines, 1) << a.service;
        }
    }
}

struct Stateful {
    std::string service;
    std::function<void()> write;    // changes the fallback through the accessor
    std::function<bool()> written;  // whether the change reads back
};

const std::vector<Stateful> kStateful = {
    {"Prefs", [] { prefs().setInt("CurrentDog", 3); }, [] { return prefs().hasKey("CurrentDog"); }},
    {"Device", [] { device().quit(); }, [] { return device().quitRequested(); }},
    {"SceneManager", [] { sceneManager().asyncFramesToReady = 9; },
     [] { return sceneManager().asyncFramesToReady == 9; }},
    {"Physics",
     [] {
         Physics::setGravity({0, -1, 0});
     },
     [] { return Physics::gravity().y == -1; }},
    {"AudioSystem", [] { AudioSystem::current().setVolume(0.25f); },
     [] { return AudioSystem::current().volume() == 0.25f; }},
    {"AdNetwork", [] { ads::PrimaryAds::setRaiseAdEventsOnMainThread(true); },
     [] { return ads::network().raiseAdEventsOnMainThread(); }},
    {"EventSystem", [] { ui::eventSystem().dragThreshold = 50; }, [] { return ui::eventSystem().dragThreshold == 50; }},
};

TEST(ServicesTest, AFallbackKeepsItsStateInItsWorldOnly) {
    log::Capture quiet;
    for (const Stateful& s : kStateful) {
        SCOPED_TRACE(s.service);
        {
            World first;
            s.write();
            EXPECT_TRUE(s.written());
        }
        World next;
        EXPECT_FALSE(s.written());
    }
}

TEST(ServicesTest, TheFallbackIsNotRegisteredAndARegisteredServiceWins) {
    World world;
    log::Capture cap;
    prefs().setInt("x", 1);
    EXPECT_EQ(world.service<Prefs>(), nullptr);
    Prefs store;
    world.setService(&store);
    EXPECT_EQ(&prefs(), &store);
    EXPECT_FALSE(store.hasKey("x"));
    world.setService<Prefs>(nullptr);
    EXPECT_EQ(prefs().getInt("x"), 1);  // the same fallback, not a second one
    EXPECT_EQ(cap.count("no preference store"), 1);
}

struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(ServicesTest, WithoutAWorldEveryAccessorFailsThroughTheAssertHandler) {
    ASSERT_EQ(World::currentOrNull(), nullptr);
    AssertHandler before = setAssertHandler([](const AssertFailure& f) { throw Failed(std::string(f.message)); });
    for (const Accessor& a : kAccessors) {
        SCOPED_TRACE(a.service);
        try {
            a.use();
            ADD_FAILURE() << "no assert";
        } catch (const Failed& f) {
            EXPECT_NE(std::string(f.what()).find("no world"), std::string::npos) << f.what();
        }
    }
    setAssertHandler(std::move(before));
}

}  // namespace
}  // namespace pf
