/*
 * Builds the world with its services, then drives it frame by frame until the host closes or the
 * game quits. Whether the run is headless is settled in the constructor; afterwards the frame code
 * mostly follows from what was made there, such as a null virtual clock on desktop. Every way of
 * running ends in the same frame step: `run` paces it by the host, `stepFrames` and `runSeconds`
 * call it in a plain loop. Two values carry over between frames: how far the fixed steps have
 * come, and the part of a frame a timed run left over.
 */
#include "platform/runtime/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/host/backends.h"
#include "platform/log/log.h"
#include "platform/render/gl_renderer.h"
#include "platform/scene/resources.h"
#include "platform/ui/paint.h"

namespace pf {
namespace {

// The one place that picks the renderer; it draws with what the host offers. Headless makes
// its off-screen context only when a picture is first asked for.
std::unique_ptr<Renderer> makeRenderer(Host& host, bool headless, int samples) {
    if (headless) return std::make_unique<GlRenderer>(host, true, samples);
    if (!host.hasWindow()) return std::make_unique<NullRenderer>();
    auto gl = std::make_unique<GlRenderer>(host, false, samples);
    if (!gl->available()) return std::make_unique<NullRenderer>();  // the window keeps its backdrop
    return gl;
}

}  // namespace

// The world is handed plain pointers to services the engine owns, so the engine must outlive every
// use of them. Order matters: the device precedes the preferences that need its data folder, the
// host precedes the renderer that draws with it, and scenes come last, when the other services are
// registered.
Engine::Engine(EngineConfig config, const SceneRegistry& scenes) : config_(std::move(config)) {
    world_.random().setSeed(config_.seed);
    setCryptoDeterministic(config_.headless, config_.seed);
    if (config_.headless) {
        DateTime start = config_.startDate.value_or(DateTime{2024, 1, 1, 9, 0, 0, 0});
        auto clock = std::make_unique<VirtualLocalClock>(start.ticks());
        // The world takes the clock over; the plain pointer stays for moving it, and being null on
        // desktop it doubles as the test for a virtual clock.
        virtualClock_ = clock.get();
        world_.setLocalClock(std::move(clock));
    } else {
        world_.setLocalClock(std::make_unique<SystemLocalClock>());
    }

    screen_.width = config_.screenWidth;
    screen_.height = config_.screenHeight;
    screen_.dpi = config_.dpi;
    // A square screen counts as portrait, as does the default 1080 by 1920.
    screen_.orientation =
        screen_.width > screen_.height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
    world_.setService(&screen_);
    world_.setService(&input_);
    world_.setService(&config_.settings);

    DeviceSettings ds;
    ds.desktop = !config_.headless;
    ds.dataDir = config_.dataDir;
    ds.microphone = config_.microphone;
    ds.microphoneQuestion = config_.microphoneQuestion;
    ds.language = config_.language;
    ds.applicationIdentifier = config_.applicationIdentifier;
    ds.productName = config_.productName;
    device_ = std::make_unique<Device>(ds);
    world_.setService(device_.get());

    if (config_.inMemoryPrefs)
        prefs_ = std::make_unique<Prefs>();
    else
        prefs_ = std::make_unique<Prefs>(Prefs::fileIn(device_->dataDir()));
    world_.setService(prefs_.get());

    Resources::setRoot(config_.assetsRoot.string());
    AnimatorController::setAssetsRoot(config_.assetsRoot);

    audio_ = std::make_unique<AudioSystem>();
    if (config_.headless) {
        auto out = std::make_unique<VirtualOutput>(config_.recordAudio);
        if (!config_.recordAudioFile.empty()) out->streamTo(config_.recordAudioFile);
        virtualOut_ = out.get();
        audio_->setOutput(std::move(out));
        auto mic = std::make_unique<VirtualCapture>(config_.microphones, config_.seed);
        virtualMic_ = mic.get();
        audio_->setCapture(std::move(mic));
    } else {
        audio_->setOutput(std::make_unique<SdlOutput>(audio_->sampleRate(), audio_->channels()));
        audio_->setCapture(std::make_unique<SdlCapture>());
    }
    world_.setService(audio_.get());

    animators_ = std::make_unique<AnimatorSystem>(world_);
    world_.setService(animators_.get());
    physics_ = std::make_unique<PhysicsWorld>();
    world_.setService(physics_.get());
    navigation_ = std::make_unique<Navigation>();
    navigation_->attach(world_);
    tweens_ = std::make_unique<kits::TweenSystem>();
    tweens_->attach(world_);
    events_ = std::make_unique<ui::EventSystem>(world_);
    world_.setService(events_.get());
    if (config_.headless) {
        host_ = std::make_unique<HeadlessHost>();
    } else {
        HostSettings hs;
        hs.screenWidth = screen_.width;
        hs.screenHeight = screen_.height;
        hs.title = device_->productName();
        hs.microphoneQuestion = config_.microphoneQuestion.empty()
                                    ? "Allow " + device_->productName() + " to record audio?"
                                    : config_.microphoneQuestion;
        host_ = std::make_unique<DesktopHost>(std::move(hs), input_, *device_);
    }
    world_.setService(host_.get());
    renderer_ = makeRenderer(*host_, config_.headless, config_.renderSamples);
    drawEveryFrame_ = !config_.headless || config_.renderEveryFrame;
    world_.setService<Renderer>(renderer_.get());
    ads::NetworkSettings adSettings = config_.ads;
    adSettings.autoUser = config_.headless;  // on desktop the user clicks the card
    ads_ = std::make_unique<ads::AdNetwork>(world_, std::move(adSettings));
    world_.setService(ads_.get());
    WebSettings webSettings = config_.web;
    webSettings.headless = config_.headless;
    web_ = std::make_unique<Web>(webSettings);
    world_.setService(web_.get());
    SpeechSettings speechSettings = config_.speech;
    speechSettings.headless = config_.headless;
    speech_ = std::make_unique<SpeechEngine>(speechSettings);
    world_.setService(speech_.get());

    scenes_ = std::make_unique<SceneManager>(world_, scenes);
    world_.setService(scenes_.get());
}

Engine::~Engine() {
    // Scenes go first, with their callbacks, while every service still exists.
    scenes_->unloadAll();
    // Unloading may leave objects in the destroy queue; it is emptied here because the members,
    // services included, are destroyed once this body ends.
    world_.flushDestroyed();
}

void Engine::frame(double unscaledDelta, double realDelta) {
    GameClock& clock = world_.clock();
    clock.beginFrame(unscaledDelta, realDelta);
    if (virtualClock_) virtualClock_->advanceFrame(unscaledDelta);

    device_->tick();
    permissionDialog_.update(world_, *device_);
    ads_->pump();  // SDK callbacks arrive from outside the frame, before anything reads input
    input_.beginFrame();
    // Read before the events run: a click that closes the ad would otherwise make it look absent,
    // and the same click would reach the game.
    bool adUp = ads_->showing().has_value();
    events_->process();  // a full-screen ad's card is on top and takes the pointer here
    if (adUp) ads_->takeInput(input_);
    world_.runStarts();

    // Fixed steps catch up with scaled time; none run at time scale 0.
    int steps = 0;
    // Runs as many steps as fit in the scaled time passed: 2.5 steps behind gives two now and
    // leaves half for later frames. The small tolerance keeps rounding from delaying a step that
    // is due, and the limit of 16 keeps one slow frame from causing ever more work.
    while (fixedTime_ + GameClock::kFixedStep <= clock.timeAsDouble() + 1e-6 && steps < 16) {
        fixedTime_ += GameClock::kFixedStep;
        clock.setInFixedStep(true, fixedTime_);
        world_.fixedUpdate();
        physics_->step(GameClock::kFixedStep);
        clock.setInFixedStep(false, 0);
        ++steps;
    }
    if (steps == 16) fixedTime_ = clock.timeAsDouble();  // a long stall: drop the backlog

    // Again, so that objects made during the fixed steps are started before their first update.
    world_.runStarts();
    world_.update();
    navigation_->update(clock.deltaTime());
    animators_->update(clock.deltaTimeAsDouble());
    world_.runRoutinesAndDelayedCalls();
    tweens_->update(clock.deltaTime(), clock.unscaledDeltaTime());
    world_.lateUpdate();
    // Takes the unscaled time, so slowing or stopping game time does not shorten the sound mixed.
    audio_->mix(unscaledDelta);
    // After the late calls, so cameras and objects are tested where they ended up this frame, and
    // before drawing, so what the callbacks change is in the picture.
    Visibility::update(world_);
    if (drawEveryFrame_) drawFrame();
    // A frame already drawn above is saved as it is; otherwise `screenshot` draws one first, or
    // logs why it cannot.
    for (const std::string& path : renderer_->takeCaptureRequests()) {
        if (drawEveryFrame_ && renderer_->available())
            renderer_->saveScreenshot(path);
        else
            screenshot(path);
    }
    world_.flushDestroyed();
    scenes_->endOfFrame();
    ads_->tick(unscaledDelta);
    web_->pump();
    speech_->pump();
}

void Engine::drawFrame() {
    // The list is kept between frames, so the last frame's drawing has to go first.
    overlay_.clear();
    ui::paintOverlay(world_, overlay_);  // the UI and the ads, in drawing order
    renderer_->render(world_, overlay_);
}

bool Engine::screenshot(const std::string& path) {
    if (renderer_->available()) drawFrame();
    // A lazy renderer finds out only when it first tries to draw.
    if (!renderer_->available()) {
        log::error("screenshot: this run draws no pictures (no graphics context); {} not written", path);
        return false;
    }
    return renderer_->saveScreenshot(path);
}

void Engine::stepFrames(int64_t n) {
    // The frame length is read anew each time, since a frame may change the target rate.
    for (int64_t i = 0; i < n; ++i) frame(world_.clock().targetFrameSeconds());
}

int64_t Engine::runSeconds(double seconds) {
    // Far beyond any run (tens of millions of years at 30 fps), and still exact in a double.
    constexpr double kMaxFrames = 1e15;
    const double dt = world_.clock().targetFrameSeconds();
    // At 30 fps, 0.05 s is 1.5 frames: one runs and half a frame is kept. The next 0.05 s then
    // makes 2.0, so two run and nothing is left.
    const double wanted = (seconds + frameRemainder_) / dt;
    // Written as a negated comparison so that a NaN is refused too. The limit also keeps the cast
    // to a whole number in range, and a refusal leaves the kept remainder untouched.
    if (!std::isfinite(seconds) || seconds < 0 || !(wanted <= kMaxFrames)) {
        log::error("Engine: cannot run for {} seconds; a duration is finite, 0 or more and under {} frames", seconds,
                   kMaxFrames);
        return -1;
    }
    // Counted in frames, not summed in float: an hour at 30 fps is exactly 108,000 frames.
    const auto frames = static_cast<int64_t>(std::floor(wanted + 1e-6));
    // The tolerance can round up, as 1.9999999 to 2 frames, which would leave a negative
    // remainder; that becomes 0.
    frameRemainder_ = std::max(0.0, (wanted - static_cast<double>(frames)) * dt);
    stepFrames(frames);
    return frames;
}

Engine::RunEnd Engine::run(const std::string& firstScene) {
    if (!host_->isOpen()) return RunEnd::NoWindow;
    if (!scenes_->loadNow(firstScene)) return RunEnd::SceneFailed;
    // Checked between frames only, so a frame in which the game asks to quit still finishes.
    while (host_->isOpen() && !device_->quitRequested()) {
        host_->pumpEvents();
        float real = host_->beginFrame(world_.clock().targetFrameSeconds());
        // A long stall (a dialog, a debugger) counts as a quarter second of game time.
        frame(std::min(real, 0.25f), real);
        host_->endFrame(world_.clock().targetFrameSeconds());
    }
    return RunEnd::Quit;
}

bool Engine::pauseApplication(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        log::error("Engine: cannot pause for {} seconds; a pause is finite and 0 or more", seconds);
        return false;
    }
    if (virtualClock_) {
        // Checked before the pause so a refused span sends no pause events.
        const int64_t before = virtualClock_->nowTicks();
        // Compared as doubles, because a huge span in ticks would not fit an integer.
        if (seconds * kTicksPerSecond > static_cast<double>(kMaxTicks - before)) {
            log::error("Engine: cannot pause for {} seconds; the date would pass {}", seconds,
                       DateTime::fromTicks(kMaxTicks).iso());
            return false;
        }
    }
    // Focus goes before the pause and returns after it. The clock moves in between, so resume
    // callbacks already see the later time; without a virtual clock they follow at once, with no
    // waiting.
    world_.applicationFocus(false);
    world_.applicationPause(true);
    if (virtualClock_) virtualClock_->advanceSeconds(seconds);
    world_.applicationPause(false);
    world_.applicationFocus(true);
    return true;
}

}  // namespace pf
