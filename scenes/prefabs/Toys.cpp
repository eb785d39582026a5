#include "scenes/prefabs/Toys.h"

#include <string>

#include "pethome/ActionProps.h"
#include "pethome/MovePrologue.h"
#include "pethome/SpinAnimation.h"
#include "platform/kits/path.h"
#include "platform/nav/nav.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/timeline/timeline.h"
#include "platform/ui/ui.h"

namespace scenes::prefabs {
namespace {

pf::GameObject& empty(pf::Scene& scene, pf::GameObject* parent, std::string name, pf::Vec3 position,
                      pf::Vec3 euler = {0, 0, 0}) {
    pf::GameObject& go = scene.create(std::move(name), parent);
    go.transform().setLocalPosition(position);
    go.transform().setLocalEulerAngles(euler);
    return go;
}

// A camera viewpoint: a marker placed at `at` and looking at `lookAt`.
pf::GameObject& viewpoint(pf::Scene& scene, std::string name, pf::Vec3 at, pf::Vec3 lookAt) {
    pf::GameObject& go = scene.create(std::move(name));
    go.transform().setPosition(at);
    go.transform().lookAt(lookAt);
    return go;
}

pf::Color rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1};
}

}  // namespace

pf::GameObject& modelObject(pf::Scene& scene, pf::GameObject* parent, std::string name, const std::string& model,
                            pf::Vec3 position, pf::Vec3 euler, float scale) {
    pf::GameObject& go = empty(scene, parent, std::move(name), position, euler);
    go.transform().setLocalScale(pf::Vec3{scale});
    pf::buildModel(*pf::ModelAsset::load(model), go);
    return go;
}

ToyParts homeToys(pf::Scene& scene, const PetParts& pet, const HomeMenuParts& menu, pf::GameObject& idleSpot,
                  pf::GameObject& floor, pf::GameObject* thinkCanvas) {
    ToyParts parts;
    pet::PlayerAniController& controller = *pet.controller;
    pf::GameObject& petObj = *pet.root;
    const int playerLayer = pf::Layers::nameToLayer("Player");
    const int treeLayer = pf::Layers::nameToLayer("Tree");

    // ---- the ground the pet walks, and the trees

    auto& surface = floor.add<pf::NavMeshSurface>();
    surface.settings.walkableMask = pf::Layers::mask({"MoveLand"});
    // Trees and furniture are carved out, so that no walk or drop ends inside them.
    surface.settings.obstacleMask = pf::Layers::mask({"Tree", "Furniture"});
    surface.settings.agentRadius = 0.25f;
    auto tree = [&](std::string name, pf::Vec3 at, float scale) {
        pf::GameObject& t = modelObject(scene, nullptr, std::move(name), "toys/Tree", at, {0, 0, 0}, scale);
        t.tag = "Tree";
        t.layer = treeLayer;
        auto& trunk = t.add<pf::CapsuleCollider>();
        trunk.radius = 0.3f;
        trunk.height = 1.7f;
        trunk.center = {0, 0.85f, 0};
        return &t;
    };
    // Between the sofa and the plant, clear of the furniture and of the menu's columns on every
    // screen shape, so that a tap on a tree is never a tap on a button.
    tree("Tree", {-0.8f, 0, 1.4f}, 0.85f);
    tree("Tree2", {0.8f, 0, 1.95f}, 0.8f);

    // ---- the pet's walker, its agent and the parts the toys show on it

    auto& agent = petObj.add<pf::NavMeshAgent>();
    agent.speed = 1.6f;
    agent.angularSpeed = 360;
    agent.acceleration = 10;
    agent.radius = 0.25f;
    agent.setEnabled(false);  // on only while the pet walks or fetches
    controller.PlayerAgent = agent;
    auto& walker = petObj.add<pet::PlayerMove>();
    walker.PlayerAgent = agent;
    controller.playerMove = walker;
    parts.walker = &walker;

    pf::GameObject& select = empty(scene, &petObj, "SelectParticle", {0, 0.02f, 0});
    auto& glow = select.add<pf::MeshRenderer>();
    glow.mesh = pf::Mesh::cylinder(0.5f, 0.01f, 40);
    glow.material()->setColor("_Color", {1, 0.9f, 0.35f, 1});
    glow.material()->enableKeyword("_EMISSION");
    glow.material()->setColor("_EmissionColor", {0.5f, 0.42f, 0.1f, 1});
    select.setActive(false);

    pf::Vec3 head{0, 0.8f, 0.38f};
    if (pf::Transform* h = petObj.transform().find("Head")) head = h->localPosition();
    pf::GameObject& mouth = modelObject(scene, &petObj, "MouthFrisBee", "toys/FrisBee",
                                        head + pf::Vec3{0, -0.12f, 0.2f}, {-20, 0, 0}, 0.75f);
    mouth.setActive(false);

    // ---- the ball court: the child's end near the camera, the pet's end down the room. The
    // court is turned half round, so that its markers' local z runs from the pet to the child.

    pf::GameObject& court = empty(scene, nullptr, "BallCourt", {0, 0, 0}, {0, 180, 0});
    pf::GameObject& ballPos = empty(scene, &court, "BallPos", {0, 0.5f, 1.5f});
    pf::GameObject& ballEndPos = empty(scene, &court, "BallEndPos", {0, 0.62f, -1.45f});
    pf::GameObject& targetPos = empty(scene, &court, "TargetPlayerPos", {0, 0, -1.85f});
    pf::GameObject& ball = empty(scene, nullptr, "PlayBall", {0, 0.5f, -1.5f}, {0, 180, 0});
    ball.tag = "ball";
    ball.layer = playerLayer;
    auto& ballCollider = ball.add<pf::SphereCollider>();
    ballCollider.radius = 0.2f;  // a little larger than the ball, for small fingers
    ballCollider.isTrigger = true;
    // A tap on the ball hits the ball, whatever button is drawn behind its arc.
    ball.add<pf::ui::PointerClaim>();
    pf::GameObject& ballMesh = modelObject(scene, &ball, "BallMesh", "toys/Ball", {0, 0, 0}, {0, 0, 0}, 0.8f);
    auto& spin = ballMesh.add<pet::SpinAnimation>();
    spin.axis = {1, 0, 0};
    spin.degreesPerSecond = 540;
    spin.setEnabled(false);
    ball.setActive(false);
    pf::GameObject& ring = empty(scene, nullptr, "BallCircle", {0, 0.025f, -1.5f});
    auto& ringMesh = ring.add<pf::MeshRenderer>();
    ringMesh.mesh = pf::Mesh::cylinder(0.2f, 0.01f, 40);
    ringMesh.material()->setColor("_TintColor", rgb(120, 220, 120));
    ring.setActive(false);

    pf::GameObject& ballGame = scene.create("MoveItemBall");
    auto& ballToy = ballGame.add<pet::MoveItemBall>();
    ballToy.PlayerPos = idleSpot;
    ballToy.Player = petObj;
    ballToy.TargetPlayerPos = targetPos;
    ballToy.Ball = ball;
    ballToy.BallPos = ballPos;
    ballToy.BallEndPos = ballEndPos;
    ballToy.BallRotate = spin;
    ballToy.Color1 = rgb(110, 210, 120);
    ballToy.Color2 = rgb(250, 210, 80);
    ballToy.Color3 = rgb(240, 90, 80);
    ballToy.Circle = ring;
    ballToy.CircleRender = ringMesh;
    ballToy.BounceAudio = sound("bounce");
    ballToy.DogAudio1 = sound("action1");
    ballToy.DogAudio2 = sound("greeting");
    // A small room: a lower, quicker lob than the open court's three seconds at −10.
    ballToy.time = 1.6f;
    ballToy.g = -4;
    ballToy.useGameTimer = true;
    parts.ball = &ballToy;

    // ---- the frisbee, thrown from beside the camera down the room

    pf::GameObject& launcher = empty(scene, nullptr, "FrisBeeLauncher", {0.55f, 0.6f, -1.9f});
    pf::GameObject& disc = modelObject(scene, &launcher, "FrisBee", "toys/FrisBee", {0, 0, 0});
    // Out of the rays' way (a tap through it reaches the floor), and it flies past the running
    // pet instead of bouncing off it.
    disc.layer = pf::Layers::kIgnoreRaycast;
    pf::Physics::ignoreLayerCollision(pf::Layers::kIgnoreRaycast, playerLayer);
    // Nor is it caught on the furniture, out of the pet's reach.
    pf::Physics::ignoreLayerCollision(pf::Layers::kIgnoreRaycast, pf::Layers::nameToLayer("Furniture"));
    auto& discBody = disc.add<pf::Rigidbody>();
    discBody.mass = 1;
    discBody.drag = 0.4f;
    discBody.isKinematic = true;
    auto& discCollider = disc.add<pf::BoxCollider>();
    discCollider.size = {0.34f, 0.05f, 0.34f};
    pf::GameObject& discSpin = disc.transform().child(0)->gameObject();
    auto& discTurn = discSpin.add<pet::SpinAnimation>();
    discTurn.axis = {0, 1, 0};
    discTurn.degreesPerSecond = 900;
    discTurn.setEnabled(false);
    auto& flight = disc.add<pet::FrisBeeMove>();
    flight.FrisBeeAni = discTurn;
    flight.FrisBeeRigid = discBody;
    flight.FrisBeeForce = {0, 2.2f, 0};
    flight.FrisBeeForce2 = {0, 0, 0};
    flight.force = 1.05f;
    disc.setActive(false);
    pf::GameObject& frisbeeGame = scene.create("MoveItemFrisBee");
    auto& frisbee = frisbeeGame.add<pet::MoveItemFrisBee>();
    frisbee.PlayerPos = idleSpot;
    frisbee.Player = petObj;
    frisbee.FrisBee = flight;
    frisbee.MouthFrisBee = mouth;
    // On the ground means on this floor: the low throw is below 0.5 long before it lands.
    frisbee.FrisBeeEndY = 0.1f;
    frisbee.DogAudio = sound("action2");
    frisbee.DogAudio2 = sound("greeting");
    frisbee.MoveStartAudio = sound("whoosh");
    parts.frisbee = &frisbee;

    // ---- the trampoline: the pet drops onto the rug, the board starts to the left of it

    // High above the view: the fall lasts past the one second before the game watches for a
    // drop, and the shadow shows the child where to slide the board.
    pf::GameObject& dropFrom = empty(scene, nullptr, "TrampolinePlayerPos", {0, 7, 0.3f});
    pf::GameObject& boardStart = empty(scene, nullptr, "TrampolineStartPos", {-0.75f, 0, 0.3f});
    pf::GameObject& board =
        modelObject(scene, nullptr, "Trampoline", "toys/Trampoline", boardStart.transform().position());
    auto& mat = board.add<pf::BoxCollider>();
    mat.size = {1.0f, 0.12f, 1.0f};
    mat.center = {0, 0.26f, 0};
    board.add<pet::TrampolineDrag>();
    board.add<pf::ui::PointerClaim>();
    // The zone fills the mat, so a landing is heard in the step the pet touches it and the
    // spring adds to a stopped fall.
    pf::GameObject& zoneObj = empty(scene, &board, "SpringZone", {0, 0, 0});
    auto& zone = zoneObj.add<pf::BoxCollider>();
    zone.size = {0.9f, 0.14f, 0.9f};
    zone.center = {0, 0.27f, 0};
    zone.isTrigger = true;
    board.setActive(false);
    pf::GameObject& trampolineGame = scene.create("ItemTrampoline");
    auto& trampoline = trampolineGame.add<pet::ItemTrampoline>();
    trampoline.PlayerPos = dropFrom;
    trampoline.trampolineTrans = board;
    trampoline.trampolineStartTrans = boardStart;
    trampoline.trampolineAudio = sound("spring");
    trampoline.dropAudio = sound("thud");
    zoneObj.add<pet::TrampolineSpringZone>().trampoline = trampoline;
    parts.trampoline = &trampoline;

    // ---- the kit: the toy row above the actions, the hand, the hint and the progress bar

    pf::GameObject& main = *menu.mainPanel;
    const pf::Vec2 size{kKitButtonSize, kKitButtonSize};
    const float rowY = kKitMargin + kKitButtonSize / 2 + kKitCaptionHeight + kKitButtonStep + kKitCaptionHeight;
    pf::GameObject& toyRow = kitContainer(scene, main, "ToyRow", {0.5f, 0});
    auto toyButton = [&](std::string name, float x, std::string caption, std::string sprite) -> pf::ui::Button& {
        return kitButton(scene, toyRow, std::move(name), {x, rowY}, size, std::move(caption), std::move(sprite));
    };
    const float step = kKitButtonStep;
    pf::ui::Button& ballButton = toyButton("ClickPlayerAni 11", -2 * step, "Ball", "Action11");
    ballButton.onClick.bind(*menu.menu, "ClickPlayerAni", std::string("11"));
    pf::ui::Button& frisbeeButton = toyButton("ClickPlayerAni 12", -step, "Frisbee", "Action12");
    frisbeeButton.onClick.bind(*menu.menu, "ClickPlayerAni", std::string("12"));
    pf::ui::Button& jumpButton = toyButton("ClickPlayerAni 15", 0, "Jump", "Action15");
    jumpButton.onClick.bind(*menu.menu, "ClickPlayerAni", std::string("15"));
    pf::ui::Button& dragButton = toyButton("DragButton", step, "Carry", "Drag");
    pf::ui::Button& offer = toyButton("ClickButton", 2 * step, "Gift", "BallOffer");
    pf::GameObject& marker = scene.create("ButtonPoint", &offer.gameObject());
    marker.layer = main.layer;
    marker.transform().setLocalPosition({16, 16, 0});
    auto& markerRect = marker.add<pf::ui::KitWidget>();
    markerRect.width = markerRect.height = 22;
    markerRect.depth = 2;
    marker.add<pf::ui::Image>().sprite = "VideoMark";

    pf::GameObject& guide = scene.create("TouchGuide", &main);
    guide.layer = main.layer;
    auto& guideRect = guide.add<pf::ui::KitWidget>();
    guideRect.width = guideRect.height = 44;
    guideRect.depth = 5;
    guide.add<pf::ui::Image>().sprite = "Hand";
    guide.setActive(false);

    pf::GameObject& hintRow = kitContainer(scene, main, "HintRow", {0.5f, 0});
    pf::GameObject& hint = scene.create("TrampolineGuide", &hintRow);
    hint.layer = main.layer;
    hint.transform().setLocalPosition({0, rowY + kKitButtonStep, 0});
    auto& hintRect = hint.add<pf::ui::KitWidget>();
    hintRect.width = 300;
    hintRect.height = 26;
    hintRect.depth = 3;
    auto& hintText = hint.add<pf::ui::Text>();
    hintText.text = "Slide the trampoline under your pet!";
    hintText.fontSize = 16;
    hintText.color = {0.2f, 0.16f, 0.3f, 1};
    hintText.alignment = pf::ui::Text::Alignment::MiddleCenter;
    hintText.raycastTarget = false;
    hint.setActive(false);
    menu.menu->trampolineGuideObj = hint;
    trampoline.trampolineGuideObj = hint;

    pf::GameObject& barRow = kitContainer(scene, main, "ProgressRow", {0.5f, 1});
    pf::GameObject& barObj = scene.create("BallProgress", &barRow);
    barObj.layer = main.layer;
    barObj.transform().setLocalPosition({0, -(kKitMargin + 60), 0});
    auto& barRect = barObj.add<pf::ui::KitWidget>();
    barRect.width = 160;
    barRect.height = 14;
    barRect.depth = 3;
    auto& bar = barObj.add<pf::ui::ProgressBar>();
    barObj.setActive(false);

    pf::GameObject& dragObj = scene.create("DragPlayerAni");
    auto& dragger = dragObj.add<pet::DragPlayerAni>();
    dragger.Player = petObj;
    dragger.PlayerAni = controller.playerAni;
    dragger.PlayerControl = controller;
    dragger.SelectParticle = select;
    dragger.MinX = -1.1f;
    dragger.MaxX = 1.1f;
    dragger.MinZ = -1.4f;
    dragger.MaxZ = 1.6f;
    dragger.setEnabled(false);
    parts.dragger = &dragger;

    pf::GameObject& panelObj = scene.create("CanDragPlayer");
    auto& panel = panelObj.add<pet::CanDragPlayer>();
    panel.Button = dragButton;
    panel.ButtonPoint = marker;
    panel.DragPlayerSet = dragger;
    panel.Progress = bar;
    panel.TouchGuide = guide;
    // Index 6 is the frisbee, which stays on screen during its game for another throw.
    const std::vector<pf::GameObject*>& actions = menu.actionButtons;
    for (size_t i = 0; i < actions.size() && i < 6; ++i) panel.ActionButtons.push_back(*actions[i]);
    panel.ActionButtons.push_back(frisbeeButton.gameObject());
    panel.ActionButtons.push_back(ballButton.gameObject());
    for (size_t i = 6; i < actions.size(); ++i) panel.ActionButtons.push_back(*actions[i]);
    panel.ActionButtons.push_back(jumpButton.gameObject());
    panel.ActionButtons.push_back(offer.gameObject());
    // Carrying the pet off in the middle of a game would fight the toy for it.
    panel.ActionButtons.push_back(dragButton.gameObject());
    offer.onClick.bind(panel, "ClickButton");
    parts.dragPanel = &panel;

    // ---- the dispatcher

    pf::GameObject& dogObj = scene.create("MoveItemDog");
    auto& dog = dogObj.add<pet::MoveItemDog>();
    dog.playerControl = controller;
    dog.FrisBeeControl = frisbee;
    dog.BallControl = ballToy;
    dog.playerMoveControl = walker;
    dog.trampolineControl = trampoline;
    dog.DragSet = panel;
    if (thinkCanvas) dog.ThinkObj = *thinkCanvas;
    walker.MoveControl = dog;
    trampoline.MoveControl = dog;
    // The extra prop of code 2 (other pets' scenes): a toy bone by the rug.
    pf::GameObject& bone = empty(scene, nullptr, "ExtraItem", {0.55f, 0.05f, -0.3f}, {0, 30, 90});
    auto& boneMesh = bone.add<pf::MeshRenderer>();
    boneMesh.mesh = pf::Mesh::capsule(0.05f, 0.34f);
    boneMesh.material()->setColor("_Color", rgb(250, 246, 236));
    bone.setActive(false);
    dog.itemObj = bone;
    parts.dispatcher = &dog;

    // ---- the entrance walk: in from the left of the rug to the idle spot, then face the child

    auto& prologue = petObj.add<pet::MovePrologue>();
    prologue.playerControl = controller;
    prologue.startPos = {-1.7f, 0, 0.25f};
    prologue.endRotate = idleSpot.transform().localEulerAngles();

    // ---- the action props

    // Sit (1): a heart over the pet; hearing the child takes it away.
    pf::GameObject& sitShow = scene.create("SitHeart");
    pf::GameObject& heart = modelObject(scene, &sitShow, "Heart", "toys/Heart", {0.3f, 1.35f, 0}, {0, 0, 0}, 1.3f);
    heart.setActive(false);
    auto& sit = sitShow.add<pet::IdleItems>();
    sit.CurrentAniType = 1;
    sit.ChildItem = heart;
    sit.SetItemPos = true;
    sit.DelayStart = 0.4f;
    sit.MoveTime = 2.6f;

    // Paw (2): a walk round the rug along the path "PawWalk".
    auto& walkPath = petObj.add<pf::kits::PathMotion>();
    walkPath.path = pf::kits::Path::load("PawWalk");
    walkPath.options.orientToPath = true;
    pf::GameObject& pathObj = scene.create("PawWalk");
    auto& pathShow = pathObj.add<pet::MoveItemPath>();
    pathShow.CurrentAniType = 2;
    pathShow.tweenPath = walkPath;

    // Howl (3): music notes over the head, a child of the pet found by name.
    modelObject(scene, &petObj, "HowlNotes", "toys/Notes", head + pf::Vec3{0.12f, 0.35f, 0}, {0, 180, 0}, 1.4f);
    pf::GameObject& howlObj = scene.create("HowlNotesShow");
    auto& howl = howlObj.add<pet::MoveItemInPlayer>();
    howl.CurrentAniType = 3;
    howl.itemName = "HowlNotes";
    howl.DelayStart = 0.3f;
    howl.MoveTime = 2.2f;

    // Roll (4): a play mat laid under the pet.
    pf::GameObject& rollShow = scene.create("RollMat");
    pf::GameObject& rollMat = modelObject(scene, &rollShow, "Mat", "toys/Mat", {0, 0.015f, 0});
    rollMat.setActive(false);
    auto& roll = rollShow.add<pet::MoveItems3>();
    roll.CurrentAniType = 4;
    roll.ChildItem = rollMat;
    roll.SetItemPos = true;
    roll.DelayStart = 0.2f;
    roll.MoveTime = 3.4f;

    // Dance (5): a disco ball, a cheer on cue and the camera swooping in from the side.
    pf::GameObject& danceShow = scene.create("DanceShow");
    pf::GameObject& disco = modelObject(scene, &danceShow, "DiscoBall", "toys/DiscoBall", {0, 1.5f, 0.15f});
    disco.setActive(false);
    auto& dance = danceShow.add<pet::MoveItems2>();
    dance.CurrentAniType = 5;
    dance.ChildItem = disco;
    dance.Clips = {sound("touch_belly2")};
    dance.ClipTime = {1.2f};
    dance.IsCameraMove = true;
    dance.Movetarget = viewpoint(scene, "DanceView", {1.1f, 0.95f, -2.2f}, {0, 0.6f, 0});
    dance.DelayTime = 0.3f;
    dance.MoveCameraTime = 0.8f;
    dance.DelayBackTime = 1.4f;
    dance.MoveTime = 3;

    // Eat (13): the food bowl of the timeline "EatShow" and its crunches.
    pf::GameObject& eatObj = scene.create("EatShow");
    eatObj.add<pf::AudioSource>();
    pf::GameObject& bowl = modelObject(scene, &eatObj, "FoodBowl", "toys/Bowl", {0, 0, -0.45f});
    bowl.setActive(false);
    auto& director = eatObj.add<pf::PlayableDirector>();
    director.playableAsset = pf::Timeline::load("EatShow");
    // Bound here: a path lookup does not see the bowl while it is hidden.
    director.setGenericBinding("Bowl", bowl);
    auto& eat = eatObj.add<pet::PlayTimeLine>();
    eat.playerControl = controller;
    eat.playableDirector = director;
    eat.CurrentAniType = 13;
    eat.MoveTime = 3.5f;

    // Sleep (14): the camera drifts close to the sleeping pet and back.
    pf::GameObject& sleepObj = scene.create("SleepCamera");
    auto& sleep = sleepObj.add<pet::CamereMove>();
    sleep.CurrentAniType = 14;
    sleep.IsCameraMove = true;
    sleep.Movetarget = viewpoint(scene, "SleepView", {-0.6f, 0.85f, -1.9f}, {0, 0.45f, 0});
    sleep.DelayTime = 0.6f;
    sleep.MoveCameraTime = 1.2f;
    sleep.DelayBackTime = 3;
    sleep.MoveTime = 6;
    return parts;
}

}  // namespace scenes::prefabs
