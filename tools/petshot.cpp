// Pictures of the pet models for looking at them: a kind (a model of assets/models) stands at the
// home husky's spot in the home scene, posed by the home animator's states, and a sheet of
// frames is written as one PNG, a row per state and a column per view (a turn of the pet) and normalized time.
//
//   petshot OUT.png [--yaw DEG,DEG,…] [--fov DEG] [--height M] [--shape NAME=WEIGHT] [--size PX] [--times T,T,…] KIND
//   STATE [STATE …] petshot OUT.png [--yaw DEG,DEG,…] [--fov DEG] [--height M] [--shape NAME=WEIGHT] [--size PX]
//   --kinds STATE KIND [KIND …]   (a row per kind)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/GameContent.h"
#include "platform/anim/anim.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/kits/model_pose.h"
#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "scenes/BuildList.h"
#include "scenes/Registration.h"

namespace {

// Renders a grid of posed pet models in the home scene and joins the pictures into one PNG. The
// command line becomes a list of rows, each a kind and a state, and every row gets one column per
// pair of yaw and time. The engine runs headless, and the husky gives its spot to one temporary
// pet at a time. For each column the pet is turned, its state is played at a fixed time, a frame
// is stepped and the camera is read back. The scene has to be loaded before the husky can be
// found, and the pose stepped before it is drawn.
struct Shot {
    std::string kind, state;
};

// Returns 2 so that main can pass it straight on; 1 is kept for a scene, husky or picture that
// could not be had.
int usage() {
    std::fprintf(stderr,
                 "usage: petshot OUT.png [--yaw DEG,DEG,...] [--fov DEG] [--height M] [--shape NAME=WEIGHT] [--size "
                 "PX] [--times T,T,...] "
                 "KIND STATE [STATE ...]\n"
                 "       petshot OUT.png [--yaw DEG,DEG,...] [--fov DEG] [--height M] [--shape NAME=WEIGHT] [--size "
                 "PX] [--times T,T,...] "
                 "--kinds STATE KIND [KIND "
                 "...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name, the output path and two words make four arguments, the least that can
    // describe a row.
    if (argc < 4) return usage();
    const std::string out = argv[1];
    std::vector<float> yaws{0};
    float fov = 30, height = 0.6f;
    int size = 360;
    std::vector<float> times{0.15f, 0.4f, 0.6f, 0.85f};
    bool byKind = false;
    std::vector<std::pair<std::string, float>> shapes;  // face weights held over the pose
    std::vector<std::string> words;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--yaw" && i + 1 < argc) {
            yaws.clear();
            std::stringstream s(argv[++i]);
            for (std::string y; std::getline(s, y, ',');) yaws.push_back(std::strtof(y.c_str(), nullptr));
        } else if (a == "--height" && i + 1 < argc) {
            height = std::strtof(argv[++i], nullptr);
        } else if (a == "--fov" && i + 1 < argc) {
            fov = std::strtof(argv[++i], nullptr);
        } else if (a == "--size" && i + 1 < argc) {
            size = std::atoi(argv[++i]);
        } else if (a == "--times" && i + 1 < argc) {
            times.clear();
            std::stringstream s(argv[++i]);
            for (std::string t; std::getline(s, t, ',');) times.push_back(std::strtof(t.c_str(), nullptr));
        } else if (a == "--shape" && i + 1 < argc) {
            const std::string v = argv[++i];
            const size_t eq = v.find('=');
            if (eq == std::string::npos) return usage();
            shapes.emplace_back(v.substr(0, eq), std::strtof(v.c_str() + eq + 1, nullptr));
        } else if (a == "--kinds") {
            byKind = true;
        } else {
            words.push_back(a);
        }
    }
    // The first word is shared by all rows, so at least one more is needed. Text that is not a
    // number gives a size of 0 and is turned away by the lower limit.
    if (words.size() < 2 || times.empty() || yaws.empty() || size < 32 || size > 2048) return usage();
    std::vector<Shot> rows;
    // Words "A B C" give the rows A in state B and A in state C. With --kinds they give kind B in
    // state A and kind C in state A.
    for (size_t i = 1; i < words.size(); ++i)
        rows.push_back(byKind ? Shot{words[i], words[0]} : Shot{words[0], words[i]});

    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    scenes::registerGame();
    pf::EngineConfig cfg;
    pet::applyGameIdentity(cfg);
    cfg.headless = true;
    cfg.dataDir = std::filesystem::temp_directory_path() / "petshot";
    std::filesystem::create_directories(cfg.dataDir);
    // A fixed date, so two runs do not differ by the day they are made on.
    cfg.startDate = pf::DateTime{2026, 12, 23, 9, 0, 0, 0};
    cfg.assetsRoot = PET_SOURCE_ASSETS;
    pf::Engine engine(cfg, registry);
    if (!engine.scenes().loadNow("GameScene")) return 1;
    engine.runSeconds(3.5f);
    pf::World& world = engine.world();
    pf::GameObject* husky = world.find("Husky");
    if (!husky) return 1;
    // The position is copied before the husky is switched off, so the model under test stands
    // alone in its place.
    const pf::Vec3 spot = husky->transform().position();
    husky->setActive(false);

    pf::GameObject& eye = world.create("ShotCamera");
    auto& camera = eye.add<pf::Camera>();
    camera.fieldOfView = fov;
    camera.depth = 100;
    eye.transform().setPosition(spot + pf::Vec3{0, height, -3.2f});
    eye.transform().setRotation(pf::math::euler(4, 0, 0));

    // Four times and two yaws make eight columns, grouped by yaw.
    const int cols = static_cast<int>(times.size() * yaws.size());
    const int w = size, h = size;
    // Three bytes per pixel. Two rows of four columns at size 360 take 1440 x 720 x 3 = 3110400
    // bytes.
    std::vector<uint8_t> sheet(static_cast<size_t>(w * cols) * static_cast<size_t>(h * rows.size()) * 3, 0);
    int row = 0;
    for (const Shot& shot : rows) {
        pf::GameObject& pet = world.create("Shot" + shot.kind);
        pet.transform().setPosition(spot);
        auto asset = pf::ModelAsset::load(shot.kind);
        pf::BuiltModel built = pf::buildModel(*asset, pet, "player_skin");
        auto& animator = pet.add<pf::Animator>();
        animator.setController(pf::AnimatorController::loadResource("PlayerAnimator"));
        auto& pose = pet.add<pf::ModelPose>();
        if (!asset->body.empty()) pose.clips = pf::ModelClips::load(asset->body, asset->name);
        pose.animator = animator;
        pose.face = built.face;
        pose.modelRoot = "player_skin";
        engine.stepFrames(1);
        for (int c = 0; c < cols; ++c) {
            // The quotient picks the yaw here and the remainder picks the time below: with four
            // times, column 5 is the second yaw at the second time.
            pet.transform().setRotation(pf::math::euler(0, 180 + yaws[static_cast<size_t>(c) / times.size()], 0));
            animator.play(shot.state, 0, times[static_cast<size_t>(c) % times.size()]);
            for (const auto& [name, weight] : shapes)
                if (built.face) built.face->setBlendShapeWeight(built.face->getBlendShapeIndex(name), weight);
            // The pose chosen above is applied while this frame runs, so the picture has to be
            // taken after it.
            engine.stepFrames(1);
            const auto rgb = pf::renderer().renderCameraRgb(world, camera, w, h);
            // A picture of another size would make the copy below read past its end.
            if (rgb.size() != static_cast<size_t>(w * h * 3)) return 1;
            // Bottom row first in both; the sheet's first row of shots goes on top.
            const int y0 = (static_cast<int>(rows.size()) - 1 - row) * h;
            for (int y = 0; y < h; ++y)
                std::copy_n(
                    &rgb[static_cast<size_t>(y * w) * 3], w * 3,
                    &sheet[(static_cast<size_t>(y0 + y) * static_cast<size_t>(w * cols) + static_cast<size_t>(c * w)) *
                           3]);
        }
        // Removed at once and not at a frame's end, because the next pet is put on the same spot.
        world.destroyImmediate(pet);
        ++row;
    }
    const int sw = w * cols, sh = h * static_cast<int>(rows.size());
    const auto png = pf::encodePng(sheet, sw, sh, 3);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::printf("%s: %d x %d\n", out.c_str(), sw, sh);
    return 0;
}
