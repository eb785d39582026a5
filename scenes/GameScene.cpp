// The home scene: the husky in its living room, its thought bubble, a label showing what
// the voice machine is doing, and the home menu with its panels.
#include "frame/BackToMainMenu.h"
#include "frame/TakeScreenshot.h"
#include "pethome/HideTittleBubble.h"
#include "pethome/PlayerStateManager.h"
#include "platform/ui/follower.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/Collection.h"
#include "scenes/prefabs/HomeMenu.h"
#include "scenes/prefabs/Pets.h"
#include "scenes/prefabs/Rooms.h"
#include "scenes/prefabs/Toys.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

void buildGameScene(pf::Scene& scene) {
    using pet::PlayerAniController;
    namespace w = widgets;

    prefabs::roomCamera(scene);

    // The chosen surroundings ("SelectBG"; the living room by default).
    prefabs::homeSurroundings(scene);
    scene.create("TakeScreenshot").add<pet::TakeScreenshot>();

    pf::GameObject& floor = scene.create("Floor");
    floor.layer = pf::Layers::nameToLayer("MoveLand");
    // Inside the walls (back z 2.6, left x -2.6), so that no tap walks the pet through them.
    floor.transform().setPosition({0, -0.05f, -0.5f});
    floor.add<pf::BoxCollider>().size = {4.9f, 0.1f, 6};

    pf::GameObject& idleSpot = scene.create("PlayerPos");
    idleSpot.transform().setRotation(pf::math::euler(0, 180, 0));

    // The room kind that lets floor and tree taps walk the pet (the controller's outdoor rules).
    auto pet = prefabs::husky(scene, {0, 0, 0}, PlayerAniController::SceneType::OutDoor, &idleSpot);

    pf::GameObject& ring = scene.create("ClickCircle");
    auto& ringFx = ring.add<pf::ParticleSystem>();
    ringFx.loop = false;
    ringFx.duration = 0.6f;
    ringFx.playOnAwake = false;

    // The thought bubble, over the pet and kept where it can be seen and tapped: inside the part
    // of the screen clear of a notch and the banner, even while the pet stands near an edge.
    pf::GameObject& think = w::canvas(scene, "CanvasThink", 1);
    pf::GameObject& thinkArea = w::area(scene, think, "ThinkArea");
    pf::GameObject& bubble = w::rect(scene, thinkArea, "ThinkBubble", {0, 0}, {0, 0}, {260, 220});
    auto& bubbleAnim = bubble.add<pf::Animator>();
    bubbleAnim.setController(pf::AnimatorController::loadResource("ThinkBubble"));
    bubble.add<pf::ScreenFollower>().keepInside = true;
    auto& tittle = bubble.add<pet::HideTittleBubble>();
    tittle.TittleAni = bubbleAnim;
    tittle.playerSet = *pet.controller;
    pf::GameObject& body = w::rect(scene, bubble, "Think", {0.5f, 0.5f}, {0, 0}, {260, 220});
    body.add<pf::ui::Image>().sprite = "bubble";
    body.add<pf::ui::Button>().onClick.bind(tittle, "ThinkClick");
    tittle.Think = body;
    const char* prompts[] = {"PromptEat", "PromptSleep", "PromptPlay"};
    const char* sprites[] = {"bowl", "bed", "ball"};
    for (int i = 0; i < 3; ++i) {
        pf::GameObject& p = w::rect(scene, body, prompts[i], {0.5f, 0.5f}, {0, 10}, {140, 140});
        auto& img = p.add<pf::ui::Image>();
        img.sprite = sprites[i];
        img.raycastTarget = false;
        p.setActive(false);
        tittle.States.push_back(p);
    }
    bubble.setActive(false);

    pf::GameObject& needs = scene.create("PlayerState");
    auto& manager = needs.add<pet::PlayerStateManager>();
    manager.playerController = *pet.controller;
    manager.thinkBubble = tittle;
    manager.thinkFollowObj = *pet.bubbleAnchor;

    // The voice machine's state at the top, then the menu with its panels above it.
    pf::GameObject& menu = w::canvas(scene, "Canvas", 2);
    pf::GameObject& area = w::area(scene, menu);
    auto& state = w::label(scene, area, "StateLabel", {0.5f, 1}, {0, -90}, {600, 80}, "", 48);
    state.raycastTarget = false;
    pet.voice->statelbl = state;
    prefabs::HomeMenuParts menuParts = prefabs::homeMenu(scene, menu, pet);
    prefabs::homeToys(scene, pet, menuParts, idleSpot, floor, &think);
    prefabs::homeCollection(scene, area, pet, menuParts);

    // The way into the chat: a scene control set to the chat scene's name, its button at the foot
    // of the kit's left column, clear of the top middle where the ball game's bar and the pet's
    // thought bubble show, and under every panel's backdrop.
    pf::GameObject& route = scene.create("ChatRoute", &menu);
    auto& toChat = route.add<pet::BackToMainMenu>();
    toChat.sceneName = "ChatRoom";
    prefabs::kitButton(scene, *menuParts.leftColumn, "ChatRoom", menuParts.leftColumnNext,
                       {prefabs::kKitButtonSize, prefabs::kKitButtonSize}, "Chat", "bubble")
        .onClick.bind(toChat, "OnButtonClick");
}

}  // namespace scenes
