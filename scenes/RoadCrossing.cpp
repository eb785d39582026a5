// The road-crossing game: a chick (or a frog or a pup from the shop) on an endless series of
// grass, road and river lanes seen from above and behind, the death line creeping after it,
// and the start, playing, game-over and shop screens.
#include <memory>
#include <string>

#include "minigames/roadcrossing/RCGAnimateColors.h"
#include "minigames/roadcrossing/RCGBlock.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/RCGLane.h"
#include "minigames/roadcrossing/RCGLoadLevel.h"
#include "minigames/roadcrossing/RCGPlatform.h"
#include "minigames/roadcrossing/RCGPlaySound.h"
#include "minigames/roadcrossing/RCGPlayer.h"
#include "minigames/roadcrossing/RCGRandomizeColor.h"
#include "minigames/roadcrossing/RCGRandomizeTransform.h"
#include "minigames/roadcrossing/RCGRemoveAfter.h"
#include "minigames/roadcrossing/RCGRemoveAfterDistance.h"
#include "minigames/roadcrossing/RCGSelectButton.h"
#include "minigames/roadcrossing/RCGShop.h"
#include "minigames/roadcrossing/RCGTextByPlatform.h"
#include "minigames/roadcrossing/RCGToggleSound.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio.h"
#include "platform/core/classes.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/GameParts.h"
#include "scenes/prefabs/Widgets.h"
#include "scenes/registration_internal.h"

namespace scenes {

namespace {

namespace rc = pet::RoadCrossing;

// Red, green and blue are given as 0 to 255 and divided down to 0 to 1, but alpha is already 0 to
// 1: 0.55f means just over half opaque. Nothing is clamped.
pf::Color rgb(int r, int g, int b, float a = 1) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

// Makes a coloured mesh as a child of parent, with the position relative to it. The material is
// new for each shape, so recolouring one part later leaves the others as they are.
pf::GameObject& shape(pf::Scene& scene, pf::GameObject& parent, std::string name, std::shared_ptr<pf::Mesh> mesh,
                      pf::Color color, pf::Vec3 position) {
    pf::GameObject& go = scene.create(std::move(name), &parent);
    go.transform().setLocalPosition(position);
    auto& r = go.add<pf::MeshRenderer>();
    r.mesh = std::move(mesh);
    // The name argument was moved into create, so it is read back from the object.
    auto m = std::make_shared<pf::Material>(go.name);
    m->setColor("_Color", color);
    // The blend mode is chosen once, from the starting colour. A part that is to turn translucent
    // later has to start with an alpha below 1.
    if (color.a < 1) m->blend = pf::Material::Blend::Alpha;
    r.setMaterial(std::move(m));
    return go;
}

// Gives an object a trigger box and one touch function: what to call, the tag it is aimed at and a
// number to pass. The block is returned so that callers can add a sound, an effect, a touch limit
// or a second function.
rc::RCGBlock& block(pf::GameObject& go, pf::Vec3 size, std::string function, std::string target, float parameter) {
    auto& box = go.add<pf::BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    auto& b = go.add<rc::RCGBlock>();
    rc::Types::TouchFunction f;
    f.functionName = std::move(function);
    f.targetTag = std::move(target);
    f.functionParameter = parameter;
    b.touchFunctions.push_back(f);
    return b;
}

// ---- Decorations: every copy of a lane looks a little different, picked with the game's seed.

void varyTree(pf::GameObject& tree) {
    // The rotation and scale are ranges: any angle about the vertical, and 0.8 to 1.15 times the
    // size, the same on the three axes so that the tree isn't squashed.
    auto& vary = tree.add<rc::RCGRandomizeTransform>();
    vary.rotationRangeY = {0, 360};
    vary.scaleRangeX = {0.8f, 1.15f};
    vary.uniformScale = true;
    // The crown is looked up by name and used without a null test, so it must have been built
    // before this is called. The trunk keeps its colour.
    tree.transform().find("Crown")->gameObject().add<rc::RCGRandomizeColor>().colorList = {
        rgb(62, 150, 70), rgb(48, 132, 64), rgb(92, 168, 72), rgb(140, 176, 64)};
}

// A tuft of three blossoms, no obstacle; one colour per copy.
void flowers(pf::Scene& scene, pf::GameObject& lane, float z) {
    pf::GameObject& tuft = scene.create("Flowers", &lane);
    tuft.transform().setLocalPosition({0.15f, 0, z});
    for (pf::Vec3 at : {pf::Vec3{0, 0.08f, 0}, pf::Vec3{-0.18f, 0.06f, 0.15f}, pf::Vec3{0.1f, 0.07f, -0.2f}})
        shape(scene, tuft, "Blossom", pf::Mesh::sphere(0.08f), rgb(250, 250, 250), at);
    // The component sits on the tuft, the parent of the three blossoms, so turn and scale apply to
    // them as a group.
    auto& vary = tuft.add<rc::RCGRandomizeTransform>();
    vary.rotationRangeY = {0, 360};
    vary.scaleRangeX = {0.8f, 1.3f};
    vary.uniformScale = true;
    vary.colorList = {rgb(250, 120, 160), rgb(255, 220, 70), rgb(250, 250, 250), rgb(180, 120, 240)};
}

// The slab is 0.2 thick and centred at y -0.1, so its top is at y 0, the height from which the
// other parts are measured. It is 1 wide along x and runs from z -8.5 to 8.5.
pf::GameObject& ground(pf::Scene& scene, pf::GameObject& lane, pf::Color color) {
    return shape(scene, lane, "Ground", pf::Mesh::box({1, 0.2f, 17}), color, {0, -0.1f, 0});
}

// Builds a lane with a tree at each given z; an empty list gives open grass. The light flag picks
// one of two greens, so that neighbouring lanes can be told apart.
pf::GameObject& grassLane(pf::Scene& scene, pf::GameObject& holder, std::string name, std::vector<float> trees,
                          bool light) {
    pf::GameObject& lane = scene.create(std::move(name), &holder);
    ground(scene, lane, light ? rgb(140, 204, 92) : rgb(124, 190, 80));
    for (float z : trees) {
        pf::GameObject& tree = scene.create("Tree", &lane);
        tree.transform().setLocalPosition({0, 0, z});
        shape(scene, tree, "Trunk", pf::Mesh::cylinder(0.12f, 0.5f), rgb(120, 84, 52), {0, 0.25f, 0});
        shape(scene, tree, "Crown", pf::Mesh::sphere(0.38f), rgb(62, 150, 70), {0, 0.75f, 0});
        block(tree, {0.8f, 1, 0.8f}, "CancelMove", "Player", 0.05f).hitAnimation =
            pf::AnimationClip::loadResource("RoadTreeHit");
        // Has to follow the shapes above, since it looks for the crown among the tree's children.
        varyTree(tree);
    }
    // The tuft goes 1.5 past the first tree in the list, clear of its trunk: trees at -4 and 3 put
    // it at -2.5. A lane without trees has no first entry to read, so it uses 2.
    flowers(scene, lane, trees.empty() ? 2.0f : trees.front() + 1.5f);
    return lane;
}

// A moving thing's parts sit under "Model", which its clip rocks while the lane moves the thing.
pf::GameObject& model(pf::Scene& scene, pf::GameObject& thing, const char* clip) {
    pf::GameObject& m = scene.create("Model", &thing);
    auto& anim = thing.add<pf::Animation>();
    anim.clip = pf::AnimationClip::loadResource(clip);
    return m;
}

// A character: its parts under "Model", which the hop, coin, spawn and victory clips move.
rc::RCGPlayer& character(pf::Scene& scene, const char* name, pf::Color body, pf::Color detail) {
    // Builds a figure facing +x, the way the run goes: beak and eyes are on that side. Returns the
    // player component with its clips set; the caller adds the sounds and registers it with the
    // controller.
    pf::GameObject& pl = scene.create(name);
    pl.tag = "Player";
    pf::GameObject& m = scene.create("Model", &pl);
    shape(scene, m, "Body", pf::Mesh::box({0.5f, 0.5f, 0.5f}), body, {0, 0.3f, 0});
    shape(scene, m, "Head", pf::Mesh::box({0.4f, 0.35f, 0.35f}), body, {0.05f, 0.68f, 0});
    shape(scene, m, "Beak", pf::Mesh::box({0.16f, 0.1f, 0.14f}), detail, {0.3f, 0.65f, 0});
    shape(scene, m, "EyeL", pf::Mesh::box({0.06f, 0.08f, 0.06f}), rgb(20, 20, 20), {0.25f, 0.76f, 0.12f});
    shape(scene, m, "EyeR", pf::Mesh::box({0.06f, 0.08f, 0.06f}), rgb(20, 20, 20), {0.25f, 0.76f, -0.12f});
    auto& col = pl.add<pf::SphereCollider>();
    col.radius = 0.25f;
    col.center = {0, 0.3f, 0};
    auto& rb = pl.add<pf::Rigidbody>();
    // Kinematic and without gravity, so the body is moved by code and doesn't fall between lanes
    // or get pushed by what it touches.
    rb.isKinematic = true;
    rb.useGravity = false;
    // Added without a clip, unlike the cars and logs: the player component holds four clips for
    // different moments.
    pl.add<pf::Animation>();
    auto& player = pl.add<rc::RCGPlayer>();
    player.speed = 6;
    player.animationMove = pf::AnimationClip::loadResource("RoadHop");
    player.animationCoin = pf::AnimationClip::loadResource("RoadCoin");
    player.animationSpawn = pf::AnimationClip::loadResource("RoadSpawn");
    player.animationVictory = pf::AnimationClip::loadResource("RoadVictory");
    return player;
}

// The arrows, a cross at the foot of the playing screen: inside the safe area and above a
// banner shown at the bottom, whatever the screen's shape.
pf::GameObject& moveButtons(pf::Scene& scene, pf::GameObject& game, rc::RCGGameController& gc) {
    namespace w = widgets;
    // The playing screen keeps to the usable part of the screen (see below).
    pf::GameObject& pad = w::rect(scene, game, "MoveButtons", {0.5f, 0}, {0, 40}, {490, 470});
    // With the pivot on the bottom edge, the offset of 40 is the gap under the pad, whatever the
    // pad's height.
    pad.get<pf::ui::UIRect>()->pivot = {0.5f, 0};
    struct Arrow {
        const char* move;
        const char* glyph;
        pf::Vec2 at;
    };
    // The offsets fill the 490 by 470 pad exactly: a 150-wide button at x 170 ends at 245, half of
    // 490, and one at y 160 ends at 235, half of 470. Change the pad's size along with them.
    const Arrow arrows[] = {{"forward", "\u25B2", {0, 160}},
                            {"backward", "\u25BC", {0, -160}},
                            {"left", "\u25C0", {-170, 0}},
                            {"right", "\u25B6", {170, 0}}};
    for (const Arrow& a : arrows) {
        pf::ui::Button& b =
            w::button(scene, pad, std::string("MovePlayer ") + a.move, {0.5f, 0.5f}, a.at, {150, 150}, a.glyph);
        // The word from the table is the argument MovePlayer receives, so the four words must stay
        // those the controller understands; the glyph is for show.
        b.onClick.bind(gc, "MovePlayer", std::string(a.move));
    }
    gc.moveButtonsObject = pad;
    return pad;
}

// ---- Cars, effects, screens

void paintTraffic(pf::GameObject& car, pf::GameObject& truck) {
    // Both bodies are found by the path Model/Body with no null test, so the vehicles must be
    // complete first. The car's cabin is a separate part and keeps its pale colour.
    car.transform().find("Model/Body")->gameObject().add<rc::RCGRandomizeColor>().colorList = {
        rgb(220, 60, 60), rgb(240, 140, 40), rgb(70, 170, 90), rgb(150, 80, 200), rgb(240, 200, 50)};
    truck.transform().find("Model/Body")->gameObject().add<rc::RCGRandomizeColor>().colorList = {
        rgb(60, 110, 220), rgb(40, 150, 160), rgb(110, 110, 130)};
}

// A burst of small balls that sounds once and is gone after `seconds`.
pf::GameObject& effect(pf::Scene& scene, pf::GameObject& templates, std::string name, pf::Color color, float seconds,
                       float spread, std::shared_ptr<pf::AudioClip> sound) {
    // Made under the switched-off templates, so the burst doesn't show, sound or run out its time
    // here; that is left to its copies.
    pf::GameObject& fx = scene.create(std::move(name), &templates);
    const pf::Vec3 bits[] = {
        {0, 0.5f, 0}, {1, 0.35f, 0.6f}, {-0.8f, 0.4f, 0.7f}, {0.5f, 0.6f, -0.9f}, {-0.6f, 0.3f, -0.6f}};
    // Spread scales both the distances and the ball size: at 0.45 the radius is 0.07 + 0.045 =
    // 0.115, and the balls rise by 0.135.
    for (pf::Vec3 b : bits)
        shape(scene, fx, "Bit", pf::Mesh::sphere(0.07f + spread * 0.1f), color,
              {b.x * spread, b.y + spread * 0.3f, b.z * spread});
    fx.add<rc::RCGRemoveAfter>().removeAfter = seconds;
    // A null clip means a silent effect and adds no sound component.
    if (sound) {
        auto& play = fx.add<rc::RCGPlaySound>();
        play.audioList = {std::move(sound)};
        // The effect has no audio source of its own; the tag is that of the controller object,
        // which does.
        play.audioSourceTag = "GameController";
        play.playOnStart = true;
    }
    return fx;
}

// By death type: run over (0), drowned (1), caught by the line (2).
void deathEffects(pf::Scene& scene, pf::GameObject& templates, rc::RCGGameController& gc) {
    namespace p = prefabs;
    pf::GameObject& puff =
        effect(scene, templates, "Puff", rgb(250, 250, 250), 1, 0.45f, p::blip("Bump", 180, 0.25f, -80));
    pf::GameObject& splash =
        effect(scene, templates, "Splash", rgb(170, 220, 255), 1, 0.55f, p::blip("Splash", 260, 0.3f, -160));
    // Runs over the players already in the controller's list, so it must come after the characters
    // are added. The position in the list is the death type: the vehicles' blocks pass 0 and the
    // death line's block passes 2, and both give the puff.
    for (pf::Ref<pf::GameObject>& pl : gc.playerObjects)
        if (auto* player = pl->get<rc::RCGPlayer>())
            player->deathEffect = {pf::Ref<pf::GameObject>(puff), pf::Ref<pf::GameObject>(splash),
                                   pf::Ref<pf::GameObject>(puff)};
}

// The death line's wall glows between two reds.
void pulse(pf::MeshRenderer& wall) {
    auto& glow = wall.gameObject().add<rc::RCGAnimateColors>();
    // Both colours are translucent, which works because the wall's material was made with alpha
    // blending from its own starting alpha of 0.55.
    glow.colorList = {rgb(230, 50, 60, 0.55f), rgb(255, 120, 90, 0.7f)};
    glow.changeTime = 0.6f;
    glow.changeSpeed = 3;
}

// The power-up's "x2" cycles through bright colours while it runs.
void sparkle(pf::ui::Text& text) {
    auto& glow = text.gameObject().add<rc::RCGAnimateColors>();
    glow.colorList = {rgb(255, 255, 255), rgb(255, 230, 90), rgb(255, 150, 220)};
    glow.changeTime = 0.25f;
    glow.changeSpeed = 12;
}

// The start and pause screens are one canvas; what only the pause screen shows (ending the run)
// waits for the run to have begun, however it was begun (the button, Enter, the pause key).
class RoadShownOnceRunning : public pf::Component {
public:
    pf::Ref<rc::RCGGameController> controller;
    pf::Ref<pf::GameObject> shown;

private:
    // Watches the controller and remembers the first time it isn't paused. From then on the target
    // stays shown, so a later pause still offers it. This relies on isPaused being true before the
    // run begins.
    void update() override {
        const rc::RCGGameController* gc = controller.get();
        pf::GameObject* target = shown.get();
        if (!gc || !target) return;
        begun_ = begun_ || !gc->isPaused;
        // Switches the target just when its state differs, rather than on every update.
        if (target->activeSelf() != begun_) target->setActive(begun_);
    }
    bool begun_ = false;
};

// The start (and pause) screen: the start text for the device, the sound switch, ending the
// run at once, and the keyboard's focus on the start button.
void startScreenParts(pf::Scene& scene, pf::GameObject& pause, rc::RCGLoadLevel& levels, pf::GameObject& controller) {
    namespace w = widgets;
    // Finds the start button by name, so the button must exist before this call and keep the name
    // Unpause. Without it the device text and the keyboard focus are left out, and the rest is
    // still built.
    if (pf::Transform* start = pause.transform().find("Unpause")) {
        start->find("Label")->gameObject().add<rc::RCGTextByPlatform>();
        pause.add<rc::RCGSelectButton>().selectedButton = start->gameObject();
    }
    pf::ui::Button& sound = w::button(scene, pause, "ToggleSound", {1, 1}, {-140, -560}, {200, 110}, "Sound");
    auto& toggle = sound.gameObject().add<rc::RCGToggleSound>();
    // The controller's audio source must already be there, since the switch keeps a reference to
    // it.
    toggle.soundObject = controller.get<pf::AudioSource>();
    sound.onClick.bind(toggle, "ToggleSound");
    pf::ui::Button& end = w::button(scene, pause, "ShowOver", {0.5f, 0.5f}, {0, -290}, {560, 120}, "End run");
    end.onClick.bind(levels, "ShowOver");
    // Off until RoadShownOnceRunning turns it on. That component is put on the controller because
    // this button starts inactive.
    end.gameObject().setActive(false);
    auto& once = controller.add<RoadShownOnceRunning>();
    once.controller = controller.get<rc::RCGGameController>();
    once.shown = end.gameObject();
}

// Gives the keyboard focus to the restart button, which is found by name; without such a button
// nothing is added.
void overScreenParts(pf::GameObject& box) {
    if (pf::Transform* again = box.transform().find("RestartLevel"))
        box.add<rc::RCGSelectButton>().selectedButton = again->gameObject();
}

// The ground the run starts on is the scene's own (not the pool's): it goes once it is behind.
void leaveStartBehind(pf::Scene& scene) {
    // Looks at root objects alone, so the start lanes must have been taken out from under the
    // templates before this runs.
    for (pf::GameObject* go : scene.world().roots())
        if (go->name == "StartLane" || go->name == "BackLane") go->add<rc::RCGRemoveAfterDistance>().distance = 3;
}

}  // namespace

// Registers the component under its class name. The class is in this file's unnamed namespace, so
// other files can't do it.
void registerRoadCrossingParts() {
    pf::registerClass<RoadShownOnceRunning>("RoadShownOnceRunning");
}

// The order matters. The controller comes first because later parts fill its lists and bind to it,
// then the templates, characters and screens, and last the helpers that look up finished objects
// by name or walk the lists.
void buildRoadCrossing(pf::Scene& scene) {
    namespace w = widgets;
    namespace p = prefabs;

    pf::GameObject& holderCam = scene.create("CameraHolder");
    pf::GameObject& camera = scene.create("Main Camera", &holderCam);
    camera.tag = "MainCamera";
    // Position is relative to the holder, and the holder is what the controller is given. Moving
    // the holder along the run therefore keeps the camera's distance and angle.
    camera.transform().setLocalPosition({-5.5f, 11.5f, 4.4f});
    camera.transform().lookAt({2.5f, 0, 0.4f});
    auto& cam = camera.add<pf::Camera>();
    cam.fieldOfView = 50;
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = rgb(96, 170, 220);
    scene.create("Sun").add<pf::Light>();
    scene.world().find("Sun")->transform().setRotation(pf::math::euler(55, 30, 0));

    pf::GameObject& controllerObj = scene.create("GameController");
    controllerObj.tag = "GameController";
    controllerObj.add<pf::AudioSource>();
    auto& gc = controllerObj.add<rc::RCGGameController>();
    gc.cameraObject = holderCam;
    gc.mainMenuLevelName = "Games";
    gc.lives = 2;
    // A phone is swiped; a computer has the arrows to click and the arrow keys.
    gc.swipeControls = pf::device().isHandheld();
    // Starting at 0.35 in steps of 0.1, twelve steps give 1.55, and a thirteenth would pass the
    // maximum of 1.6.
    gc.deathLineSpeed = 0.35f;
    gc.deathLineSpeedIncrease = 0.1f;
    gc.deathLineSpeedMax = 1.6f;
    gc.levelUpEveryCoins = 10;
    gc.precreateLanes = 20;
    gc.soundLevelUp = p::blip("LevelUp", 660, 0.2f, 400);
    gc.soundGameOver = p::blip("GameOver", 330, 0.6f, -200);

    // Templates, switched off; lanes and items are copies taken from the controller's pool.
    pf::GameObject& templates = scene.create("Templates");
    // Just the parent is switched off. The templates under it keep their own active flag, so a
    // copy placed elsewhere is live at once.
    templates.setActive(false);
    auto addLane = [&](pf::GameObject& lane, int chance, float itemChance) {
        // Wraps a template with its chance and item chance. The three grass lanes have chance 1
        // apiece, the road 3 and the river 1, so the road counts as much as the grass lanes
        // together.
        rc::Types::Lane l;
        l.laneObject = lane;
        l.laneChance = chance;
        l.itemChance = itemChance;
        gc.lanes.push_back(l);
    };
    addLane(grassLane(scene, templates, "GrassA", {-4, 3}, true), 1, 0.35f);
    addLane(grassLane(scene, templates, "GrassB", {-6, -2, 5}, false), 1, 0.35f);
    addLane(grassLane(scene, templates, "GrassC", {}, true), 1, 0.35f);

    // Cars and logs.
    pf::GameObject& carRed = scene.create("Car", &templates);
    pf::GameObject& carRedModel = model(scene, carRed, "RoadCarBob");
    shape(scene, carRedModel, "Body", pf::Mesh::box({0.75f, 0.45f, 1.5f}), rgb(220, 60, 60), {0, 0.3f, 0});
    shape(scene, carRedModel, "Cabin", pf::Mesh::box({0.65f, 0.35f, 0.8f}), rgb(240, 240, 250), {0, 0.65f, -0.1f});
    // The 0 is the death type for being run over, the first entry in a player's deathEffect list.
    block(carRed, {0.75f, 0.8f, 1.5f}, "Die", "Player", 0);
    pf::GameObject& carBlue = scene.create("Truck", &templates);
    shape(scene, model(scene, carBlue, "RoadCarBob"), "Body", pf::Mesh::box({0.8f, 0.7f, 2.4f}), rgb(60, 110, 220),
          {0, 0.45f, 0});
    block(carBlue, {0.8f, 0.9f, 2.4f}, "Die", "Player", 0);
    paintTraffic(carRed, carBlue);
    pf::GameObject& road = scene.create("Road", &templates);
    ground(scene, road, rgb(88, 88, 96));
    shape(scene, road, "Stripe", pf::Mesh::box({0.06f, 0.01f, 17}), rgb(235, 235, 200), {0.47f, 0.005f, 0});
    auto& traffic = road.add<rc::RCGLane>();
    // Start and end lie half a unit beyond the ends of the 17-long ground, at z -9 and 9.
    traffic.laneStart = {0, 0, -9};
    traffic.laneEnd = {0, 0, 9};
    traffic.movingObjects = {carRed, carBlue};
    traffic.movingObjectsNumber = {1, 3};
    traffic.moveSpeed = {1.8f, 3.5f};
    traffic.minimumObjectGap = 1.5f;
    addLane(road, 3, 0.25f);

    pf::GameObject& log = scene.create("Log", &templates);
    // Centred at y 0.05 and 0.25 thick, the log reaches from -0.075 to 0.175, so its top stands
    // clear of the water surface at 0.
    shape(scene, model(scene, log, "RoadLogBob"), "Wood", pf::Mesh::box({0.7f, 0.25f, 2.6f}), rgb(140, 96, 58),
          {0, 0.05f, 0});
    // The character rides the log and glides to its middle instead of jumping there.
    block(log, {0.7f, 0.6f, 2.6f}, "AttachToThis", "TouchTarget", 0)
        .touchFunctions.push_back({"AttachAnimation", "TouchTarget", 0});
    log.add<rc::RCGPlatform>();
    pf::GameObject& river = scene.create("River", &templates);
    pf::GameObject& water = ground(scene, river, rgb(70, 150, 230));
    water.tag = "Water";
    auto& waterBox = water.add<pf::BoxCollider>();
    // The same size as the ground mesh, so the whole surface of the lane counts as water; keep the
    // two in step.
    waterBox.size = {1, 0.2f, 17};
    waterBox.isTrigger = true;
    auto& flow = river.add<rc::RCGLane>();
    flow.laneStart = {0, 0, -9};
    flow.laneEnd = {0, 0, 9};
    flow.movingObjects = {log};
    // More things and smaller gaps than on the road, yet they fit: five logs of 2.6 with four gaps
    // of 0.2 take 13.8 of the 18 units between start and end.
    flow.movingObjectsNumber = {3, 5};
    flow.moveSpeed = {0.8f, 1.5f};
    flow.minimumObjectGap = 0.2f;
    // The item chance is 0, so that coins and power-ups are not laid on the water.
    addLane(river, 1, 0);

    // Items: coins and a power-up that doubles the score for ten seconds.
    pf::GameObject& coin = scene.create("Coin", &templates);
    // The cylinder is turned a quarter about x, which stands the thin disc on its edge like a
    // coin.
    shape(scene, coin, "Disc", pf::Mesh::cylinder(0.22f, 0.06f), rgb(250, 206, 40), {0, 0.35f, 0})
        .transform()
        .setLocalRotation(pf::math::euler(90, 0, 0));
    auto& coinBlock = block(coin, {0.5f, 0.8f, 0.5f}, "AddCoin", "Player", 1);
    coinBlock.removeAfterTouches = 1;
    coinBlock.soundHit = p::blip("Coin", 990, 0.12f, 300);
    pf::GameObject& star = scene.create("PowerupDouble", &templates);
    shape(scene, star, "Gem", pf::Mesh::sphere(0.22f), rgb(190, 90, 230), {0, 0.4f, 0});
    // Aimed at the controller's tag, not the player's. The 0 matches the first and single entry
    // that is added to the controller's powerups further down.
    block(star, {0.5f, 0.8f, 0.5f}, "ActivatePowerup", "GameController", 0).removeAfterTouches = 1;
    // No clip is passed because the coin's block already has its own hit sound.
    coinBlock.deathEffect = effect(scene, templates, "Sparkle", rgb(255, 236, 120), 0.45f, 0.3f, nullptr);
    gc.objectDrops.push_back({pf::Ref<pf::GameObject>(coin), 3});
    gc.objectDrops.push_back({pf::Ref<pf::GameObject>(star), 1});

    // The ground the run starts on.
    pf::GameObject& startLane = grassLane(scene, templates, "StartLane", {-6, 6}, false);
    // Leaves the switched-off templates to become a root object, so this lane is in play from the
    // start. With no parent the local position, zero, becomes its place in the world.
    startLane.transform().setParent(nullptr, false);
    for (int x = -6; x < 0; ++x) {
        // x runs from -6 to -1. Comparing the remainder with 0 works for negative numbers too: -5
        // % 2 is -1, not 1, so -6, -4 and -2 come out light and the rest dark.
        pf::GameObject& back = grassLane(scene, templates, "BackLane", {-6, -3, 3, 6}, x % 2 == 0);
        back.transform().setParent(nullptr, false);
        back.transform().setPosition({static_cast<float>(x), 0, 0});
    }

    pf::GameObject& deathLine = scene.create("DeathLine");
    // Starts three lanes behind the start lane at x 0, over the back lanes.
    deathLine.transform().setPosition({-3, 0, 0});
    shape(scene, deathLine, "Wall", pf::Mesh::box({0.2f, 1.4f, 17}), rgb(230, 50, 60, 0.55f), {0, 0.7f, 0});
    // The box is 0.6 wide around a wall 0.2 wide, so it reaches 0.2 beyond the visible wall on
    // either side. The last number is the death type for being caught by the line.
    block(deathLine, {0.6f, 2, 17}, "Die", "Player", 2);
    gc.deathLineObject = deathLine;
    pulse(*deathLine.transform().find("Wall")->gameObject().get<pf::MeshRenderer>());

    // The characters: the chosen one plays.
    struct Character {
        const char* name;
        pf::Color body, detail;
    };
    // The order is shared: character i is playerObjects entry i, and the shop below pairs it with
    // price i and key i. Add or move an entry in all of these, and in the shop's loop count,
    // together.
    const Character characters[] = {{"Chick", rgb(255, 220, 60), rgb(250, 140, 40)},
                                    {"Frog", rgb(90, 200, 90), rgb(250, 250, 250)},
                                    {"Pup", rgb(200, 150, 100), rgb(90, 60, 40)}};
    for (const Character& c : characters) {
        rc::RCGPlayer& player = character(scene, c.name, c.body, c.detail);
        pf::GameObject& pl = player.gameObject();
        player.soundMove = {p::blip("Hop", 520, 0.06f, 200)};
        player.soundCoin = {p::blip("CoinPick", 1200, 0.1f, 200)};
        gc.playerObjects.push_back(pf::Ref<pf::GameObject>(pl));
    }

    // Screens.
    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    // Both screens keep to the part of the screen clear of a notch and the banner.
    pf::GameObject& game = w::area(scene, canvas, "GameCanvas");
    gc.gameCanvas = game;
    gc.scoreText = p::statusValue(scene, game, "ScoreText", {0.5f, 1}, {-180, -150}, "Score");
    gc.livesText = p::statusValue(scene, game, "LivesText", {0.5f, 1}, {180, -150}, "Lives");
    pf::GameObject& icon = w::rect(scene, game, "PowerupIcon", {0, 1}, {150, -330}, {200, 60});
    auto& iconBack = icon.add<pf::ui::Image>();
    iconBack.sprite = "bar_back";
    iconBack.raycastTarget = false;
    pf::GameObject& fill = w::rect(scene, icon, "FillAmount", {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Replaces the zero size given above: the fill takes the size of the icon it sits in.
    fill.get<pf::ui::UIRect>()->stretch();
    auto& fillImg = fill.add<pf::ui::Image>();
    fillImg.sprite = "bar_fill";
    // Filled lets a part of the bar be drawn, so it can show how much of the power-up is left.
    fillImg.type = pf::ui::Image::Type::Filled;
    fillImg.raycastTarget = false;
    auto& doubleLabel = w::label(scene, icon, "Double", {0.5f, 0.5f}, {0, 0}, {200, 60}, "x2", 36);
    doubleLabel.raycastTarget = false;
    sparkle(doubleLabel);
    rc::Types::Powerup doubler;
    // The icon is the one field set here; the others keep the defaults of the type.
    doubler.icon = icon;
    gc.powerups.push_back(doubler);
    w::button(scene, game, "Pause", {1, 1}, {-140, -330}, {200, 110}, "Pause").onClick.bind(gc, "Pause");
    moveButtons(scene, game, gc);

    pf::GameObject& pause = w::area(scene, canvas, "PauseCanvas");
    auto& pauseDim = pause.add<pf::ui::Image>();
    pauseDim.sprite = "dim";
    pauseDim.color = {0, 0, 0, 0.35f};
    // Light letters on a dark band, readable over any lane.
    pf::GameObject& band = w::rect(scene, pause, "TitleBand", {0.5f, 1}, {0, -330}, {1080, 340});
    auto& bandImg = band.add<pf::ui::Image>();
    bandImg.sprite = "dim";
    bandImg.color = {0, 0, 0, 0.45f};
    bandImg.raycastTarget = false;
    auto& title = w::label(scene, pause, "Title", {0.5f, 1}, {0, -260}, {1000, 160}, "Road Crossing", 100);
    title.raycastTarget = false;
    title.color = {1, 1, 1, 1};
    // The text follows the swipe setting made above, so the advice fits the controls in use.
    auto& help = w::label(
        scene, pause, "Help", {0.5f, 1}, {0, -420}, {1000, 120},
        gc.swipeControls ? "Swipe up, down, left or right to hop" : "Click the arrows or use the arrow keys to hop",
        44);
    help.raycastTarget = false;
    help.color = {1, 0.95f, 0.8f, 1};
    w::button(scene, pause, "Unpause", {0.5f, 0.5f}, {0, 60}, {560, 160}, "TAP TO START").onClick.bind(gc, "Unpause");
    w::button(scene, pause, "ExitLittleGame", {0.5f, 0.5f}, {0, -150}, {560, 140}, "Games")
        .onClick.bind(gc, "ExitLittleGame");
    gc.pauseCanvas = pause;

    p::GameModal over = p::gameModal(scene, canvas, "GameOverCanvas", {900, 1000}, "Game over");
    // The three result labels are built empty and no reference to them is kept here, so their
    // names are the handle by which they can be found and filled.
    w::label(scene, *over.box, "TextScore", {0.5f, 0.5f}, {0, 230}, {800, 80}, "", 56).raycastTarget = false;
    w::label(scene, *over.box, "TextHighScore", {0.5f, 0.5f}, {0, 140}, {800, 80}, "", 48).raycastTarget = false;
    w::label(scene, *over.box, "TextCoin", {0.5f, 0.5f}, {0, 50}, {800, 80}, "", 48).raycastTarget = false;
    // Created before the button that binds to it; startScreenParts is given it as well, for ending
    // the run.
    auto& levels = scene.create("LevelLoader").add<rc::RCGLoadLevel>();
    w::button(scene, *over.box, "RestartLevel", {0.5f, 0.5f}, {0, -120}, {560, 130}, "Play again")
        .onClick.bind(levels, "RestartLevel");
    w::button(scene, *over.box, "ExitLittleGame", {0.5f, 0.5f}, {0, -290}, {560, 130}, "Games")
        .onClick.bind(gc, "ExitLittleGame");
    gc.gameOverCanvas = *over.panel;

    // The shop, on the start screen.
    auto& shop = scene.create("Shop").add<rc::RCGShop>();
    shop.coinsText = w::label(scene, pause, "ShopCoins", {0.5f, 0}, {0, 560}, {800, 70}, "", 48);
    shop.coinsText->raycastTarget = false;
    shop.coinsText->color = {1, 1, 1, 1};
    const int prices[] = {0, 100, 250};
    const char* keys[] = {"ChickUnlock", "FrogUnlock", "PupUnlock"};
    for (int i = 0; i < 3; ++i) {
        // The buttons are centred at x -300, 0 and 300; at 270 wide they leave gaps of 30. The
        // loop index is also the argument passed to BuyItem.
        pf::ui::Button& b = w::button(scene, pause, "BuyItem " + std::to_string(i), {0.5f, 0},
                                      {static_cast<float>(i - 1) * 300, 400}, {270, 200}, characters[i].name);
        b.onClick.bind(shop, "BuyItem", i);
        w::label(scene, b.gameObject(), "TextPrice", {0.5f, 0}, {0, 35}, {260, 50}, "", 32).raycastTarget = false;
        rc::Types::ShopItem item;
        item.itemButton = b.gameObject();
        item.costToUnlock = prices[i];
        item.selectionKeyName = keys[i];
        // The first character costs nothing and starts unlocked, so there is one to play with
        // before any coins are earned.
        item.lockState = i == 0 ? 1 : 0;
        shop.shopItems.push_back(item);
    }
    shop.gameController = gc;

    // These helpers come last because they depend on what is built above: the start and restart
    // buttons, the filled player list and the start lanes as root objects.
    startScreenParts(scene, pause, levels, controllerObj);
    overScreenParts(*over.box);
    deathEffects(scene, templates, gc);
    leaveStartBehind(scene);
}

}  // namespace scenes
