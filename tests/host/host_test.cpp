/*
 * Runs the engine's host layer without a real screen: the headless host, the desktop host on SDL's
 * dummy video driver, and the finished game started as a child process. The environment decides
 * which video driver SDL picks, so the tests change variables through scoped objects that must
 * exist before a host is made and outlive it. Desktop tests feed events through SDL's own queue,
 * let the host pump them, and then read the results from the shared input, device and log objects.
 * Input that was pumped becomes visible only after the input's own frame start.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/device/device.h"
#include "platform/host/backends.h"
#include "platform/log/log.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Headless;
using testing_support::HeadlessOptions;

// Quits the game from its per-frame call on the given frame.
class QuitOnFrame : public pf::Component {
public:
    int64_t frame = 5;

private:
    void update() override {
        // At or after, not equal, so the run still ends if the component first updates on a later
        // frame than the one asked for.
        if (pf::World::current().clock().frameCount() >= frame) pf::device().quit();
    }
};

HeadlessOptions withQuitScene() {
    HeadlessOptions o;
    o.extraScenes = [](pf::SceneRegistry& r) {
        r.add("QuitAt12", [](pf::Scene& s) { s.create("Quitter").add<QuitOnFrame>().frame = 12; });
    };
    return o;
}

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class EnvVar {
public:
    // Only the pointer to the name is kept, so it must outlive this object; the callers pass
    // string literals. The old value is copied before the change, because setenv may invalidate
    // what getenv returned.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the wrong moment.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    // Empty means the variable was not set at all, which differs from set to an empty text and is
    // restored with unsetenv.
    std::optional<std::string> old_;
};

}  // namespace

TEST(HeadlessHostTest, TheEngineBootsWithoutAWindowAndFramesStandForTheTargetTime) {
    Headless h;
    pf::Host& host = h.engine().host();
    EXPECT_EQ(h.world().service<pf::Host>(), &host);
    EXPECT_FALSE(host.hasWindow());
    EXPECT_TRUE(host.isOpen());
    // Compared exactly: the headless host hands back the target as the frame's length and measures
    // no clock, so even a quarter of a second comes back unchanged.
    for (float target : {1.0f / 30, 1.0f / 60, 0.25f}) EXPECT_EQ(host.beginFrame(target), target);

    // Nothing to pump: input stays as the script left it.
    h.engine().input().press(100, 200);
    host.pumpEvents();
    h.engine().input().beginFrame();
    EXPECT_TRUE(h.engine().input().getMouseButtonDown(0));
    EXPECT_EQ(h.engine().input().mousePosition(), pf::Vec3(100, 200, 0));
}

TEST(HeadlessHostTest, OffScreenContextsNeedNoDisplay) {
    // Both variables go before the engine boots, and come back only after it is destroyed, since
    // locals die in reverse order.
    EnvVar noDisplay{"DISPLAY", std::nullopt};
    EnvVar noWayland{"WAYLAND_DISPLAY", std::nullopt};
    Headless h;
    auto context = h.engine().host().createGraphicsContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->makeCurrent());
    // Nothing to present to: the renderer draws into framebuffers of its own.
    EXPECT_EQ(context->drawableSize().width, 0);
    EXPECT_NE(context->procAddress("glClear"), nullptr);
}

TEST(HeadlessHostTest, RunGoesOnUntilTheGameQuitsAtTheTargetRate) {
    Headless h(withQuitScene());
    EXPECT_EQ(h.engine().run("QuitAt12"), pf::Engine::RunEnd::Quit);
    EXPECT_EQ(h.world().clock().frameCount(), 12);
    // Twelve steps added up in float may round differently from one multiplication, hence the
    // float comparison.
    EXPECT_FLOAT_EQ(h.world().clock().time(), 12 * h.world().clock().targetFrameSeconds());
    EXPECT_EQ(h.engine().run("NoSuchScene"), pf::Engine::RunEnd::SceneFailed);
}

// The desktop host on SDL's dummy video driver: a window nobody sees, but with real events.
class DesktopHostTest : public ::testing::Test {
protected:
    DesktopHostTest() : device_(deviceSettings()) { settings_.title = "Host Test"; }

    // Static because it runs in the initializer list, while the fixture's members are still being
    // built.
    static pf::DeviceSettings deviceSettings() {
        pf::DeviceSettings ds;
        ds.dataDir = testing_support::makeTempDir("host-test");
        return ds;
    }
    ~DesktopHostTest() override {
        // The error code overload keeps a failed removal from throwing out of the destructor. The
        // device is still alive here, as members die after this body.
        std::error_code ec;
        std::filesystem::remove_all(device_.dataDir(), ec);
    }

    // Declared first, so the driver is chosen before the other members exist and restored after
    // they are gone.
    EnvVar driver_{"SDL_VIDEODRIVER", "dummy"};
    pf::log::Capture log_;
    pf::Input input_;
    pf::Device device_;
    pf::HostSettings settings_;
};

TEST_F(DesktopHostTest, AFallbackDriverNobodyAskedForMeansNoWindow) {
    // SDL lands on "dummy" as it does when no display is reachable, but here nobody asked.
    pf::DesktopHost host(settings_, input_, device_, [] { return static_cast<const char*>(nullptr); });
    // The callback given to the host answers null for the requested driver, so the dummy window
    // counts as a fallback and is refused.
    EXPECT_FALSE(host.hasWindow());
    EXPECT_FALSE(host.isOpen());
    EXPECT_TRUE(log_.contains("cannot open a window: no display is reachable (video driver \"dummy\")"));
    host.pumpEvents();
    EXPECT_EQ(host.createGraphicsContext(), nullptr);
    EXPECT_TRUE(log_.contains("host: no window to draw in"));
}

TEST_F(DesktopHostTest, TheWindowFitsTheDesktopAndInputComesBackInScreenPixels) {
    pf::DesktopHost host(settings_, input_, device_);
    ASSERT_TRUE(host.hasWindow());
    EXPECT_TRUE(host.isOpen());
    // SDL numbers windows from 1, so this finds the host's window as long as it is the first one
    // created.
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // At most nine tenths of the usable height, with one pixel left for rounding.
    EXPECT_LE(h, usable.h * 0.9 + 1);
    EXPECT_NEAR(static_cast<double>(w) / h, 1080.0 / 1920, 0.01);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);

    // Wider than the screen: black bars left and right, and a click maps through them.
    SDL_SetWindowSize(window, 1000, 960);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    // The height sets the scale: 960 / 1920 = 0.5, so the screen is 540 wide and each bar is (1000
    // - 540) / 2 = 230.
    e.button.x = 230 + 10;  // the screen shows as 540 × 960 from x = 230
    e.button.y = 20;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    host.pumpEvents();
    input_.beginFrame();
    EXPECT_TRUE(input_.getMouseButtonDown(0));
    // Ten window pixels past the bar are 20 screen pixels; 20 down are 40, counted from the top
    // row 1919 because y points up.
    EXPECT_EQ(input_.mousePosition(), pf::Vec3(20, 1919 - 40, 0));
    EXPECT_TRUE(host.isOpen());

    e = SDL_Event{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    host.pumpEvents();
    EXPECT_FALSE(host.isOpen());
}

TEST_F(DesktopHostTest, TheScreenSaverFollowsKeepAwake) {
    pf::DesktopHost host(settings_, input_, device_);
    ASSERT_TRUE(host.hasWindow());
    // Three values make the setting change in both directions.
    for (bool awake : {true, false, true}) {
        SCOPED_TRACE(awake);
        device_.setKeepScreenAwake(awake);
        host.pumpEvents();
        EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_TRUE, !awake);
    }
}

TEST_F(DesktopHostTest, AWindowWithoutOpenGlGivesNoContextAndRunsOn) {
    pf::DesktopHost host(settings_, input_, device_);
    ASSERT_TRUE(host.hasWindow());
    EXPECT_EQ(host.createGraphicsContext(), nullptr);
    EXPECT_TRUE(log_.contains("host: the window has no OpenGL support"));
    // A missing context must not end the frame loop: a whole frame still passes and the host stays
    // open.
    host.pumpEvents();
    host.beginFrame(0);
    host.endFrame(0);
    EXPECT_TRUE(host.isOpen());
}

TEST(PetappHostTest, WithoutADisplayTheDesktopGameExitsWithNoWindow) {
    auto dir = testing_support::makeTempDir("petapp-nowindow");
    EnvVar driver("SDL_VIDEODRIVER", std::nullopt);
    EnvVar x11("DISPLAY", std::nullopt);
    EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
    int status = 0;
    std::string out = testing_support::runPetapp("--data-dir " + (dir / "data").string(), status);
    // The exit status has a meaning only if the child ended by itself, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 3) << out;
    EXPECT_NE(out.find("cannot open a window"), std::string::npos) << out;
    // Nothing ran: the start screen never asked for the microphone.
    EXPECT_EQ(out.find("RECORD_AUDIO"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}
