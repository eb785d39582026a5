/*
 * Runs the game engine without a window for tests and drives it frame by frame. The constructor
 * prepares a data folder and the scene registry, builds the engine from them and may load a scene.
 * Input helpers queue an event and then step one frame so the game can react; tap, swipe and the
 * object and UI clicks are built from those.
 */
#include "tests/support/headless.h"

#include <cstdio>
#include <cstdlib>

#include "frame/GameContent.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/Registration.h"

namespace testing_support {

std::filesystem::path makeTempDir(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so the template must be a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / prefix;
}

std::string runPetapp(const std::string& args, int& status) {
    std::string cmd = std::string(PETAPP_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    // This is the raw wait status from pclose, not an exit code, and -1 if the pipe could not be
    // opened.
    status = p ? pclose(p) : -1;
    return out;
}

Headless::Headless(HeadlessOptions o) {
    pf::log::setEcho(false);
    pet::PlayerPrefsKey::resetRunStatics();
    dataDir_ = o.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir("pet-test");
        // Only a folder made here is removed at the end; one passed in by the caller stays, so a
        // later run can reuse it.
        ownsDir_ = true;
    }
    scenes::registerAll(registry_);
    if (o.extraScenes) o.extraScenes(registry_);
    scenes::registerGame();
    pf::EngineConfig cfg;
    cfg.applicationIdentifier = o.appId;
    pet::applyGameIdentity(cfg);
    cfg.headless = true;
    cfg.dataDir = dataDir_;
    cfg.startDate = o.date;
    cfg.microphone = o.microphone;
    cfg.microphones = o.microphones;
    cfg.recordAudio = o.recordAudio;
    cfg.screenWidth = o.screenWidth;
    cfg.screenHeight = o.screenHeight;
    cfg.dpi = o.dpi;
    cfg.assetsRoot = std::string(PET_SOURCE_DIR) + "/assets";
    if (!o.speechProgram.empty()) cfg.speech.program = o.speechProgram;
    if (o.webGiveUpSeconds > 0) cfg.web.transportGiveUpSeconds = o.webGiveUpSeconds;
    engine_ = std::make_unique<pf::Engine>(cfg, registry_);
    if (!o.scene.empty()) {
        EXPECT_TRUE(engine_->scenes().loadNow(o.scene)) << o.scene;
    }
}

Headless::~Headless() {
    // The engine must go before its data folder does.
    engine_.reset();
    if (ownsDir_) {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    pf::log::setEcho(true);
}

bool Headless::runUntil(const std::function<bool()>& done, float maxSeconds) {
    // Time is counted in target frame lengths, not wall time: at 30 frames a second, one second is
    // about 30 steps. The length is read again after each step in case the game changes its frame
    // rate.
    float dt = world().clock().targetFrameSeconds();
    for (float t = 0; t <= maxSeconds; t += dt) {
        if (done()) return true;
        engine_->stepFrames(1);
        dt = world().clock().targetFrameSeconds();
    }
    return done();
}

void Headless::press(float x, float y) {
    engine_->input().press(x, y);
    frames(1);
}
void Headless::move(float x, float y) {
    engine_->input().move(x, y);
    frames(1);
}
void Headless::release(float x, float y) {
    engine_->input().release(x, y);
    frames(1);
}
void Headless::tap(float x, float y) {
    press(x, y);
    release(x, y);
}

void Headless::swipe(pf::Vec2 from, pf::Vec2 to, float seconds) {
    press(from.x, from.y);
    // A half-second swipe makes 15 moves, and a zero-second one still makes one, which lands on
    // the end point.
    int steps = std::max(1, static_cast<int>(seconds * 30));
    for (int i = 1; i <= steps; ++i) {
        pf::Vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        move(p.x, p.y);
    }
    release(to.x, to.y);
}

pf::Vec2 Headless::screenPointOf(const std::string& objectName) {
    pf::GameObject* go = world().find(objectName);
    EXPECT_NE(go, nullptr) << objectName;
    pf::Camera* cam = pf::Camera::main();
    EXPECT_NE(cam, nullptr);
    if (!go || !cam) return {0, 0};
    pf::Vec3 c = go->transform().position();
    // The collider's centre is preferred because an object's origin may lie outside the area that
    // takes the tap.
    if (auto* col = go->get<pf::Collider>()) c = col->bounds().center;
    pf::Vec3 s = cam->worldToScreenPoint(c);
    return {s.x, s.y};
}

void Headless::tapObject(const std::string& objectName) {
    pf::Vec2 p = screenPointOf(objectName);
    tap(p.x, p.y);
}

void Headless::clickUi(const std::string& elementName) {
    auto c = pf::ui::elementCenter(world(), elementName);
    // A missing element fails the test and skips the tap, but returns only from this helper.
    ASSERT_TRUE(c.has_value()) << elementName;
    tap(c->x, c->y);
}

void Headless::key(pf::Key k) {
    engine_->input().tapKey(k);
    frames(1);
}

}  // namespace testing_support
