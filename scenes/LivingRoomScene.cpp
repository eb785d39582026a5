// The room the chat returns to: the chosen pet in its outfit, in its living room, listening and
// repeating as at home, with a way into the chat and one back to the home scene.
#include "frame/BackToMainMenu.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/Collection.h"
#include "scenes/prefabs/Pets.h"
#include "scenes/prefabs/Rooms.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

void buildLivingRoomScene(pf::Scene& scene) {
    using pet::PlayerAniController;
    namespace w = widgets;

    prefabs::roomCamera(scene);
    prefabs::livingRoom(scene);

    pf::GameObject& floor = scene.create("Floor");
    floor.layer = pf::Layers::nameToLayer("MoveLand");
    floor.transform().setPosition({0, -0.05f, 0});
    floor.add<pf::BoxCollider>().size = {8, 0.1f, 8};
    pf::GameObject& idleSpot = scene.create("PlayerPos");
    idleSpot.transform().setRotation(pf::math::euler(0, 180, 0));
    auto pet = prefabs::husky(scene, {0, 0, 0}, PlayerAniController::SceneType::LivingRoom, &idleSpot);
    prefabs::chosenPet(scene, pet);

    pf::GameObject& canvas = w::canvas(scene, "Canvas", 2);
    pf::GameObject& area = w::area(scene, canvas);
    auto& state = w::label(scene, area, "StateLabel", {0.5f, 1}, {0, -90}, {600, 80}, "", 48);
    state.raycastTarget = false;
    pet.voice->statelbl = state;
    auto& toChat = canvas.add<pet::BackToMainMenu>();
    toChat.sceneName = "ChatRoom";
    w::button(scene, area, "ChatRoom", {1, 0}, {-170, 170}, {260, 160}, "Chat").onClick.bind(toChat, "OnButtonClick");
    pf::GameObject& homeObj = scene.create("HomeRoute", &canvas);
    auto& toHome = homeObj.add<pet::BackToMainMenu>();
    toHome.sceneName = "GameScene";
    w::button(scene, area, "GameScene", {0, 0}, {170, 170}, {260, 160}, "Home").onClick.bind(toHome, "OnButtonClick");
}

}  // namespace scenes
