// The scene the app opens with: a splash while the microphone permission is asked for.
#include "frame/StartScreen.h"

#include "platform/render/render.h"
#include "progress/SceneNames.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

// Shows a picture and a title with nothing to press, so moving on is left to the StartScreen
// component.
void buildStartScreen(pf::Scene& scene) {
    namespace w = widgets;

    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    auto& cam = camera.add<pf::Camera>();
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& bg = w::rect(scene, canvas, "Background", {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Created with no size and then stretched over the canvas, so it covers a screen of any shape.
    bg.get<pf::ui::UIRect>()->stretch();
    bg.add<pf::ui::Image>().sprite = "start_bg";
    w::label(scene, canvas, "Title", {0.5f, 0.5f}, {0, 200}, {900, 160}, "Talking Pet", 96).raycastTarget = false;

    // FirstLevel names the scene that follows the splash.
    scene.create("StartScreen").add<pet::StartScreen>().FirstLevel = pet::sceneNames::LoadScreen;
}

}  // namespace scenes
