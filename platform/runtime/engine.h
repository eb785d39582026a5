#pragma once
// The engine as one piece: the world, every service, the backends chosen at start-up
// (desktop or headless: audio devices, clock, host) and the frame in its fixed order:
//   device tick → ad callbacks → input → UI events (then a full-screen ad takes the frame's
//   input from the game) → starts → fixed steps (fixed calls,
//   physics, contacts) → per-frame calls → navigation agents → animators → routines and delayed
//   calls → tweens → late calls → audio mix → render → destroy queue → scene loads → ad network
//   tick → web pump.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ads.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/host/host.h"
#include "platform/input/input.h"
#include "platform/kits/tween.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/runtime/permission_dialog.h"
#include "platform/scene/scene.h"
#include "platform/settings/settings.h"
#include "platform/speech/speech.h"
#include "platform/ui/ui.h"
#include "platform/web/web.h"

namespace pf {

struct EngineConfig {
    bool headless = true;
    uint64_t seed = 1;
    std::filesystem::path dataDir;      // empty: the device's default
    bool inMemoryPrefs = false;         // tests that need no file
    std::optional<DateTime> startDate;  // headless local date-time at start
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 480;
    std::filesystem::path assetsRoot = "assets";
    bool recordAudio = false;     // headless speaker keeps the mix in memory
    std::string recordAudioFile;  // headless speaker streams the mix to this WAV file
    PermissionMode microphone = PermissionMode::Granted;
    std::string language;
    // The app's identity, given by the game (the device has none of its own).
    std::string applicationIdentifier;
    std::string productName;
    std::vector<std::string> microphones{"Virtual Microphone"};  // headless capture devices
    ads::NetworkSettings ads;                                    // simulated ad network; autoUser = headless
    std::string microphoneQuestion;  // the desktop's permission dialog; the device's product name is its title
    // Headless: draw every frame off-screen (the desktop always draws). Otherwise a headless
    // run draws only when a picture is asked for (screenshot), so it runs as fast as without.
    bool renderEveryFrame = false;
    // Samples a pixel of the drawn frames and camera pictures (multisampled edges); 1 draws
    // without. The cost on the software rasteriser is in bench/render_bench.cpp.
    int renderSamples = 4;
    // Web requests; `headless` follows the engine's (a headless pump waits for the requests
    // of the frame, so results never depend on the machine's speed).
    WebSettings web;
    // The device speech engine; `headless` follows the engine's.
    SpeechSettings speech;
    // Named settings of the run (service addresses, keys); secrets are never shown.
    Settings settings;
};

class Engine {
public:
    Engine(EngineConfig config, const SceneRegistry& scenes);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return world_; }
    SceneManager& scenes() { return *scenes_; }
    AudioSystem& audio() { return *audio_; }
    AnimatorSystem& animators() { return *animators_; }
    PhysicsWorld& physics() { return *physics_; }
    Navigation& navigation() { return *navigation_; }
    kits::TweenSystem& tweens() { return *tweens_; }
    Input& input() { return input_; }
    ui::EventSystem& eventSystem() { return *events_; }
    Device& device() { return *device_; }
    Prefs& prefs() { return *prefs_; }
    Screen& screen() { return screen_; }
    Renderer& renderer() { return *renderer_; }
    ads::AdNetwork& adNetwork() { return *ads_; }
    Host& host() { return *host_; }
    Web& web() { return *web_; }
    SpeechEngine& speech() { return *speech_; }
    const EngineConfig& config() const { return config_; }

    // Headless only (null on desktop).
    VirtualCapture* virtualMicrophone() { return virtualMic_; }
    VirtualOutput* virtualSpeaker() { return virtualOut_; }
    VirtualLocalClock* virtualClock() { return virtualClock_; }

    // One frame of `unscaledDelta` seconds (real time passes the same on a virtual clock).
    void frame(double unscaledDelta, double realDelta);
    void frame(double unscaledDelta) { frame(unscaledDelta, unscaledDelta); }
    // Headless: frames at the target frame rate.
    void stepFrames(int64_t n);
    // Headless: as many whole frames as fit in `seconds` of game time at the target frame
    // rate; the remainder carries to the next call. -1 (logged, nothing run) for a negative,
    // non-finite or endless duration.
    int64_t runSeconds(double seconds);
    enum class RunEnd { Quit, NoWindow, SceneFailed };
    // Loads firstScene, then runs frames paced by the host until the window closes or the game
    // quits. NoWindow: the desktop could open no window (logged), so nothing ran.
    RunEnd run(const std::string& firstScene);

    // The app goes to the background for `seconds` of device time, then resumes. False
    // (logged, no pause) for a span the device clock cannot move by.
    bool pauseApplication(double seconds);

    // Draws the current state now and writes it as a PNG file; false (logged) when this run
    // draws no pictures or the file cannot be written.
    bool screenshot(const std::string& path);

private:
    // The render step's picture: fills the overlay and draws every camera and it.
    void drawFrame();

    EngineConfig config_;
    World world_;
    Screen screen_;
    Input input_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<AnimatorSystem> animators_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<kits::TweenSystem> tweens_;
    std::unique_ptr<ui::EventSystem> events_;
    std::unique_ptr<Host> host_;  // before the renderer, whose graphics context it outlives
    std::unique_ptr<Renderer> renderer_;
    DrawList2D overlay_;
    PermissionDialog permissionDialog_;  // the UI and ads of the frame being drawn
    bool drawEveryFrame_ = false;
    std::unique_ptr<ads::AdNetwork> ads_;
    std::unique_ptr<Web> web_;
    std::unique_ptr<SpeechEngine> speech_;
    VirtualCapture* virtualMic_ = nullptr;
    VirtualOutput* virtualOut_ = nullptr;
    VirtualLocalClock* virtualClock_ = nullptr;
    double fixedTime_ = 0;
    double frameRemainder_ = 0;
};

}  // namespace pf
