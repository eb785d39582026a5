// The selection screen's stage: the chosen pet in its outfit on a podium between curtains,
// under footlights, where it can be touched and talked to as at home; the way back to the
// selection screen and the way home.
#include <memory>

#include "frame/BackToMainMenu.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/Collection.h"
#include "scenes/prefabs/Pets.h"
#include "scenes/prefabs/Rooms.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {
namespace {

// Builds one piece of scenery: a child of parent with its mesh and a flat colour. Position and
// scale are local, so the piece moves with its parent.
pf::GameObject& block(pf::Scene& scene, pf::GameObject& parent, const char* name, std::shared_ptr<pf::Mesh> mesh,
                      pf::Color color, pf::Vec3 at, pf::Vec3 scale = {1, 1, 1}) {
    pf::GameObject& go = scene.create(name, &parent);
    go.transform().setLocalPosition(at);
    go.transform().setLocalScale(scale);
    auto& r = go.add<pf::MeshRenderer>();
    r.mesh = std::move(mesh);
    // Each call makes its own material, so recolouring one piece leaves the others as they are.
    auto m = std::make_shared<pf::Material>(go.name);
    m->setColor("_Color", color);
    r.setMaterial(std::move(m));
    return go;
}

void theatre(pf::Scene& scene) {
    using pf::Mesh;
    pf::GameObject& s = scene.create("Stage");
    // The slab is 0.1 thick and centred at y -0.05, which puts its top at y = 0, the level the
    // podium and curtains are measured from.
    block(scene, s, "Boards", Mesh::box({24, 0.1f, 12}), {0.55f, 0.36f, 0.22f, 1}, {0, -0.05f, 1.5f});
    block(scene, s, "Backdrop", Mesh::box({24, 9, 0.2f}), {0.16f, 0.2f, 0.42f, 1}, {0, 4, 3.2f});
    block(scene, s, "Podium", Mesh::cylinder(0.8f, 0.1f, 48), {0.95f, 0.76f, 0.3f, 1}, {0, 0.05f, 0});
    // The rim is 0.06 wider than the podium but only 0.04 high, so it shows as a low step around
    // the foot.
    block(scene, s, "PodiumRim", Mesh::cylinder(0.86f, 0.04f, 48), {0.75f, 0.55f, 0.18f, 1}, {0, 0.02f, 0});
    // The curtains gathered at either side and the valance across the top.
    for (float side : {-1.0f, 1.0f}) {
        for (int fold = 0; fold < 3; ++fold) {
            // The folds stand at x 1.55, 1.77 and 1.99, mirrored on the other side. With a radius
            // of 0.16 they overlap their neighbours and leave no gap, and each outer fold sits 0.1
            // nearer the camera.
            const float x = side * (1.55f + 0.22f * static_cast<float>(fold));
            block(scene, s, "Curtain", Mesh::cylinder(0.16f, 2.6f, 16), {0.72f, 0.08f, 0.12f, 1},
                  {x, 1.3f, 2.6f - 0.1f * static_cast<float>(fold)});
        }
    }
    block(scene, s, "Valance", Mesh::box({24, 0.5f, 0.3f}), {0.62f, 0.06f, 0.1f, 1}, {0, 2.55f, 2.5f});
    // Covers the valance's lower edge at y 2.3. It is 0.02 deeper than the valance, so their front
    // faces do not coincide and flicker.
    block(scene, s, "Trim", Mesh::box({24, 0.08f, 0.32f}), {0.95f, 0.78f, 0.3f, 1}, {0, 2.28f, 2.5f});
    // Footlights along the front edge.
    for (int i = -3; i <= 3; ++i)
        block(scene, s, "Footlight", Mesh::sphere(0.05f), {1, 0.93f, 0.6f, 1},
              {0.42f * static_cast<float>(i), 0.03f, -1.3f});
    pf::GameObject& sun = scene.create("Spotlight", &s);
    sun.transform().setRotation(pf::math::euler(40, -15, 0));
    auto& light = sun.add<pf::Light>();
    light.color = {1, 0.96f, 0.88f, 1};
    light.intensity = 1.0f;
    light.ambient = {0.4f, 0.38f, 0.44f, 1};
}

}  // namespace

void buildGame(pf::Scene& scene) {
    using pet::PlayerAniController;
    namespace w = widgets;

    prefabs::roomCamera(scene, {{0, 1.1f, -4.3f}, {0, 0.55f, 0}, 50, {0.1f, 0.1f, 0.18f, 1}});
    theatre(scene);

    pf::GameObject& floor = scene.create("Floor");
    // An unseen collider, not a mesh. Its top is at 0.05 + 0.05 = 0.1, level with the podium's top
    // and the pet's starting height, so these three heights must change together.
    floor.layer = pf::Layers::nameToLayer("MoveLand");
    floor.transform().setPosition({0, 0.05f, 0});
    floor.add<pf::BoxCollider>().size = {1.6f, 0.1f, 1.6f};
    pf::GameObject& idleSpot = scene.create("PlayerPos");
    // Half a turn about y, since the camera stands on the negative z side.
    idleSpot.transform().setRotation(pf::math::euler(0, 180, 0));
    auto pet = prefabs::husky(scene, {0, 0.1f, 0}, PlayerAniController::SceneType::LivingRoom, &idleSpot);
    prefabs::chosenPet(scene, pet);

    pf::GameObject& canvas = w::canvas(scene, "Canvas", 2);
    pf::GameObject& area = w::area(scene, canvas);
    // Each route has an object of its own because a BackToMainMenu holds a single sceneName.
    pf::GameObject& backObj = scene.create("SelectRoute", &canvas);
    auto& toSelection = backObj.add<pet::BackToMainMenu>();
    toSelection.sceneName = "DressScene";
    w::button(scene, area, "DressScene", {0, 1}, {130, -110}, {220, 120}, "Back")
        .onClick.bind(toSelection, "OnButtonClick");
    pf::GameObject& homeObj = scene.create("HomeRoute", &canvas);
    auto& toHome = homeObj.add<pet::BackToMainMenu>();
    toHome.sceneName = "GameScene";
    w::button(scene, area, "GameScene", {1, 1}, {-130, -110}, {220, 120}, "Home").onClick.bind(toHome, "OnButtonClick");
}

}  // namespace scenes
