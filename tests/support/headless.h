#pragma once
// The headless fixture: boots the engine with a scene of the build list (or none), a
// temporary data directory and log capture, and offers stepping, pointer and key input,
// microphone signals and clock jumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "progress/PlayerPrefsKey.h"
#include "scenes/BuildList.h"

namespace testing_support {

std::filesystem::path makeTempDir(const std::string& prefix);
// Runs the built petapp with `args`; returns what it wrote (stdout and stderr) and its status.
std::string runPetapp(const std::string& args, int& status);

struct HeadlessOptions {
    std::string scene;  // empty: no scene loaded
    pf::PermissionMode microphone = pf::PermissionMode::Granted;
    std::vector<std::string> microphones{"Virtual Microphone"};
    std::optional<pf::DateTime> date = pf::DateTime{2026, 12, 23, 9, 0, 0, 0};
    std::filesystem::path dataDir;  // empty: a fresh temporary one
    bool recordAudio = false;
    int screenWidth = 1080, screenHeight = 1920;
    float dpi = 480;
    std::string appId;          // as petapp's --app-id; empty: the game's own identifier
    std::string speechProgram;  // the device speech engine's program; empty: espeak-ng

    // How long a request with no limit of its own may take; 0: the engine's.
    double webGiveUpSeconds = 0;
    // Registers test-only scenes after the build list's.
    std::function<void(pf::SceneRegistry&)> extraScenes;
};

class Headless {
public:
    explicit Headless(HeadlessOptions options = {});
    ~Headless();

    pf::Engine& engine() { return *engine_; }
    pf::World& world() { return engine_->world(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    pf::log::Capture& log() { return log_; }

    void frames(int n) { engine_->stepFrames(n); }
    void seconds(float s) { engine_->runSeconds(s); }
    // Steps until `done` holds or `maxSeconds` of game time pass; true when it held.
    bool runUntil(const std::function<bool()>& done, float maxSeconds);

    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);
    void tap(float x, float y);
    void swipe(pf::Vec2 from, pf::Vec2 to, float seconds);
    // Screen point of an active object's collider centre (or position) seen by the main camera.
    pf::Vec2 screenPointOf(const std::string& objectName);
    void tapObject(const std::string& objectName);
    void clickUi(const std::string& elementName);
    void key(pf::Key k);

    pf::VirtualCapture& mic() { return *engine_->virtualMicrophone(); }
    void clockJump(double seconds) { engine_->virtualClock()->advanceSeconds(seconds); }

    template <class T>
    T* find() {
        return world().findObjectOfType<T>();
    }

private:
    pf::log::Capture log_;
    std::filesystem::path dataDir_;
    bool ownsDir_ = false;
    pf::SceneRegistry registry_;
    std::unique_ptr<pf::Engine> engine_;
};

}  // namespace testing_support
