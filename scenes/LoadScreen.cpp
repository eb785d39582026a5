// The loading scene: progress bar, Play button and age panel (manual builds), the fader,
// and the switched-off object of the ad manager that this scene switches on.
#include "ads/MobileAdsManager.h"
#include "frame/LoadingSceneManager.h"
#include "platform/render/render.h"
#include "scenes/prefabs/AgePanel.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

void buildLoadScreen(pf::Scene& scene) {
    namespace w = widgets;

    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    camera.add<pf::Camera>().clearFlags = pf::Camera::ClearFlags::SolidColor;

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& bg = w::rect(scene, canvas, "Background", {0.5f, 0.5f}, {0, 0}, {0, 0});
    bg.get<pf::ui::UIRect>()->stretch();
    bg.add<pf::ui::Image>().sprite = "loading_bg";
    pf::GameObject& area = w::area(scene, canvas);

    pf::GameObject& loading = w::rect(scene, area, "LoadingObj", {0.5f, 0}, {0, 260}, {800, 120});
    w::label(scene, loading, "LoadingText", {0.5f, 1}, {0, 0}, {800, 60}, "Loading...", 40).raycastTarget = false;
    pf::GameObject& back = w::rect(scene, loading, "LoadingBarBack", {0.5f, 0}, {0, 20}, {800, 40});
    auto& backImg = back.add<pf::ui::Image>();
    backImg.sprite = "bar_back";
    backImg.raycastTarget = false;
    pf::GameObject& fill = w::rect(scene, back, "LoadingProgressBar", {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill.get<pf::ui::UIRect>()->stretch();
    auto& bar = fill.add<pf::ui::Image>();
    bar.sprite = "bar_fill";
    bar.type = pf::ui::Image::Type::Filled;
    bar.fillAmount = 0;
    bar.raycastTarget = false;

    pf::ui::Button& play = w::button(scene, area, "PlayBtnClick", {0.5f, 0}, {0, 260}, {420, 140}, "Play");
    pet::UIAge& age = prefabs::agePanel(scene, area, &play);
    age.gameObject().setActive(false);  // only manual builds without a birthday show it

    pf::GameObject& faderCanvas = w::canvas(scene, "FaderCanvas", 100);
    pf::GameObject& faderGo = w::rect(scene, faderCanvas, "Fader", {0.5f, 0.5f}, {0, 0}, {0, 0});
    faderGo.get<pf::ui::UIRect>()->stretch();
    auto& fader = faderGo.add<pf::ui::Image>();
    fader.color = {0, 0, 0, 0};
    fader.raycastTarget = false;

    // Switched on by the loading manager once ads may run; the manager then keeps itself.
    pf::GameObject& ads = scene.create("AdsManager");
    ads.add<pet::MobileAdsManager>();
    ads.setActive(false);

    auto& manager = scene.create("LoadingSceneManager").add<pet::LoadingSceneManager>();
    manager.Fader = fader;
    manager.LoadingProgressBar = bar;
    manager.PlayBtn = play.gameObject();
    manager.LoadingObj = loading;
    manager.AdsManager = ads;
    manager.AgePanel = age.gameObject();
    play.onClick.bind(manager, "PlayBtnClick");
}

}  // namespace scenes
