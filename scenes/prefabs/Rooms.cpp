#include "scenes/prefabs/Rooms.h"

#include <memory>
#include <string>

#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace scenes::prefabs {
namespace {

pf::Color rgb(int r, int g, int b, float a = 1) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

// One piece of furniture: a primitive mesh with a plain colour under `parent`.
pf::GameObject& piece(pf::Scene& scene, pf::GameObject& parent, std::string name, std::shared_ptr<pf::Mesh> mesh,
                      pf::Color color, pf::Vec3 position, pf::Vec3 euler = {0, 0, 0}) {
    pf::GameObject& go = scene.create(std::move(name), &parent);
    go.transform().setLocalPosition(position);
    go.transform().setLocalRotation(pf::math::euler(euler.x, euler.y, euler.z));
    auto& r = go.add<pf::MeshRenderer>();
    r.mesh = std::move(mesh);
    auto m = std::make_shared<pf::Material>(go.name);
    m->setColor("_Color", color);
    r.setMaterial(std::move(m));
    return go;
}

// The solid part of a piece of furniture, which the home pet walks round and is never dropped in.
void solid(pf::GameObject& furniture, pf::Vec3 size, float lift = 0) {
    furniture.layer = pf::Layers::nameToLayer("Furniture");
    auto& box = furniture.add<pf::BoxCollider>();
    box.size = size;
    box.center = {0, size.y / 2 + lift, 0};
}

}  // namespace

pf::GameObject& livingRoom(pf::Scene& scene) {
    using pf::Mesh;
    pf::GameObject& room = scene.create("LivingRoom");

    // The camera stands at z = −3.2 looking at the pet at the origin: the back wall is behind
    // the pet, the left wall runs towards the camera.
    piece(scene, room, "Floorboards", Mesh::box({9, 0.1f, 9}), rgb(196, 150, 108), {0, -0.05f, 0.5f});
    piece(scene, room, "BackWall", Mesh::box({9, 4, 0.2f}), rgb(250, 226, 196), {0, 2, 2.6f});
    piece(scene, room, "LeftWall", Mesh::box({0.2f, 4, 9}), rgb(244, 214, 182), {-2.6f, 2, 0.5f});
    piece(scene, room, "Skirting", Mesh::box({9, 0.18f, 0.06f}), rgb(255, 255, 255), {0, 0.09f, 2.48f});

    // A window with the sky behind it, its frame and a sill.
    pf::GameObject& window = scene.create("Window", &room);
    window.transform().setLocalPosition({0.9f, 1.75f, 2.48f});
    piece(scene, window, "Sky", Mesh::box({1.3f, 1.0f, 0.02f}), rgb(150, 210, 250), {0, 0, 0});
    piece(scene, window, "FrameTop", Mesh::box({1.45f, 0.08f, 0.08f}), rgb(255, 255, 255), {0, 0.54f, -0.03f});
    piece(scene, window, "FrameBottom", Mesh::box({1.55f, 0.1f, 0.16f}), rgb(255, 255, 255), {0, -0.54f, -0.06f});
    piece(scene, window, "FrameLeft", Mesh::box({0.08f, 1.08f, 0.08f}), rgb(255, 255, 255), {-0.69f, 0, -0.03f});
    piece(scene, window, "FrameRight", Mesh::box({0.08f, 1.08f, 0.08f}), rgb(255, 255, 255), {0.69f, 0, -0.03f});
    piece(scene, window, "FrameMiddle", Mesh::box({0.05f, 1.0f, 0.05f}), rgb(255, 255, 255), {0, 0, -0.03f});
    // Clouds painted flat on the sky.
    for (pf::Vec4 c :
         {pf::Vec4{-0.3f, 0.2f, 0.16f, 0}, pf::Vec4{-0.12f, 0.24f, 0.12f, 0}, pf::Vec4{0.3f, -0.1f, 0.1f, 0}})
        piece(scene, window, "Cloud", Mesh::sphere(c.z), rgb(255, 255, 255), {c.x, c.y, -0.012f})
            .transform()
            .setLocalScale({1.4f, 0.8f, 0.02f});

    // The rug the pet sits on: a flat round mat with a border.
    piece(scene, room, "Rug", Mesh::cylinder(1.05f, 0.02f, 48), rgb(120, 178, 214), {0, 0.012f, 0.1f});
    piece(scene, room, "RugCentre", Mesh::cylinder(0.8f, 0.022f, 48), rgb(168, 212, 236), {0, 0.016f, 0.1f});

    // A sofa against the back wall, to the left.
    pf::GameObject& sofa = scene.create("Sofa", &room);
    sofa.transform().setLocalPosition({-1.45f, 0, 2.05f});
    piece(scene, sofa, "Seat", Mesh::box({1.5f, 0.36f, 0.7f}), rgb(236, 120, 110), {0, 0.26f, 0});
    piece(scene, sofa, "Back", Mesh::box({1.5f, 0.55f, 0.22f}), rgb(226, 108, 100), {0, 0.62f, 0.26f});
    piece(scene, sofa, "ArmLeft", Mesh::capsule(0.13f, 0.7f), rgb(226, 108, 100), {-0.74f, 0.42f, 0}, {90, 0, 0});
    piece(scene, sofa, "ArmRight", Mesh::capsule(0.13f, 0.7f), rgb(226, 108, 100), {0.74f, 0.42f, 0}, {90, 0, 0});
    piece(scene, sofa, "Cushion", Mesh::sphere(0.2f), rgb(255, 214, 120), {-0.4f, 0.56f, 0.08f});
    solid(sofa, {1.74f, 0.9f, 0.74f});

    // A plant in the corner on the right.
    pf::GameObject& plant = scene.create("Plant", &room);
    plant.transform().setLocalPosition({1.3f, 0, 2.0f});
    piece(scene, plant, "Pot", Mesh::cylinder(0.2f, 0.4f), rgb(210, 120, 80), {0, 0.2f, 0});
    piece(scene, plant, "Leaves", Mesh::sphere(0.34f), rgb(96, 176, 96), {0, 0.68f, 0});
    piece(scene, plant, "Leaves2", Mesh::sphere(0.26f), rgb(112, 192, 104), {0.16f, 0.92f, -0.05f});
    piece(scene, plant, "Leaves3", Mesh::sphere(0.22f), rgb(84, 160, 90), {-0.16f, 0.86f, 0.05f});
    solid(plant, {0.5f, 1.1f, 0.5f});

    // A floor lamp on the left and the toy basket on the right of the rug.
    pf::GameObject& lamp = scene.create("Lamp", &room);
    lamp.transform().setLocalPosition({-2.0f, 0, 1.2f});
    piece(scene, lamp, "Foot", Mesh::cylinder(0.18f, 0.04f), rgb(90, 90, 100), {0, 0.02f, 0});
    piece(scene, lamp, "Pole", Mesh::cylinder(0.025f, 1.5f), rgb(90, 90, 100), {0, 0.77f, 0});
    pf::GameObject& shade = piece(scene, lamp, "Shade", Mesh::cylinder(0.24f, 0.3f), rgb(255, 240, 200), {0, 1.6f, 0});
    shade.get<pf::MeshRenderer>()->material()->enableKeyword("_EMISSION");
    shade.get<pf::MeshRenderer>()->material()->setColor("_EmissionColor", rgb(120, 100, 60));
    solid(lamp, {0.36f, 1.75f, 0.36f});
    pf::GameObject& basket = scene.create("ToyBasket", &room);
    basket.transform().setLocalPosition({0.95f, 0, 1.3f});
    piece(scene, basket, "Basket", Mesh::cylinder(0.26f, 0.26f), rgb(222, 184, 120), {0, 0.13f, 0});
    piece(scene, basket, "Ball", Mesh::sphere(0.12f), rgb(250, 90, 90), {-0.06f, 0.3f, 0});
    piece(scene, basket, "Bone", Mesh::capsule(0.045f, 0.3f), rgb(250, 246, 236), {0.08f, 0.29f, 0.04f}, {0, 30, 90});
    solid(basket, {0.52f, 0.4f, 0.52f});

    // Warm daylight from the window side, from above and behind the camera.
    pf::GameObject& sun = scene.create("Sun", &room);
    sun.transform().setRotation(pf::math::euler(50, -30, 0));
    auto& light = sun.add<pf::Light>();
    light.color = rgb(255, 246, 232);
    light.intensity = 0.8f;
    light.ambient = rgb(96, 92, 104);
    return room;
}

pf::GameObject& roomCamera(pf::Scene& scene, const CameraView& view) {
    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().setPosition(view.position);
    camera.transform().lookAt(view.target);
    auto& cam = camera.add<pf::Camera>();
    cam.fieldOfView = view.fieldOfView;
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = view.background;
    return camera;
}

}  // namespace scenes::prefabs
