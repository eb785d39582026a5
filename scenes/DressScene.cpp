// The selection and dress-up screen: the husky variants one at a time on a small stage, the
// buttons that switch between them (variant 1 locked until bought), coins from a video, and
// the dress-up panels of the pet on show.
#include <string>

#include "collection/SelectPlayer.h"
#include "frame/PanelAnim.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/AgePanel.h"
#include "scenes/prefabs/Collection.h"
#include "scenes/prefabs/Pets.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {
namespace {

namespace w = widgets;

// An animated panel: its animator shows and hides it.
pet::PanelAnim& animated(pf::GameObject& panel) {
    // Both components sit on the panel object itself; PanelAnim is handed the animator through its
    // anim field, so the animator is created first.
    auto& animator = panel.add<pf::Animator>();
    animator.setController(pf::AnimatorController::loadResource("PanelAnim"));
    auto& anim = panel.add<pet::PanelAnim>();
    anim.anim = animator;
    return anim;
}

// A dimmed full-screen panel with a titled box; returns the box.
pf::GameObject& modal(pf::Scene& scene, pf::GameObject& canvas, std::string name, std::string title,
                      pf::Ref<pet::PanelAnim>& field) {
    w::Modal m = w::modal(scene, canvas, std::move(name), {880, 560}, std::move(title), {52, 100, 150});
    // The result goes two ways: the animation of the whole panel lands in the caller's field,
    // while the box is returned as the parent for the buttons.
    field = animated(*m.panel);
    return *m.box;
}

// Builds the floor, podium, wall and sun under one parent object, so the set can be moved or
// hidden as a whole.
pf::GameObject& stage(pf::Scene& scene) {
    pf::GameObject& s = scene.create("Stage");
    auto block = [&](const char* name, std::shared_ptr<pf::Mesh> mesh, pf::Color c, pf::Vec3 at) {
        pf::GameObject& go = scene.create(name, &s);
        go.transform().setLocalPosition(at);
        auto& r = go.add<pf::MeshRenderer>();
        r.mesh = std::move(mesh);
        // Each block gets a material of its own, so setting its colour leaves the others alone.
        auto m = std::make_shared<pf::Material>(go.name);
        m->setColor("_Color", c);
        r.setMaterial(std::move(m));
    };
    // With meshes centred on their origin, the floor's top lies at y = 0 (-0.05 plus half of 0.1),
    // the podium rises from there to 0.08, and the wall stands from 0 to 6.
    block("Floor", pf::Mesh::box({12, 0.1f, 12}), {0.93f, 0.86f, 0.96f, 1}, {0, -0.05f, 2});
    block("Podium", pf::Mesh::cylinder(0.75f, 0.08f, 48), {1, 0.82f, 0.45f, 1}, {0, 0.04f, 0});
    block("Wall", pf::Mesh::box({12, 6, 0.2f}), {0.78f, 0.86f, 1, 1}, {0, 3, 3});
    pf::GameObject& sun = scene.create("Sun", &s);
    sun.transform().setRotation(pf::math::euler(45, -25, 0));
    auto& light = sun.add<pf::Light>();
    light.intensity = 0.85f;
    light.ambient = {0.42f, 0.42f, 0.46f, 1};
    return s;
}

}  // namespace

void buildDressScene(pf::Scene& scene) {
    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    // The pet stands high in the picture, clear of the dress-up panels below it.
    camera.transform().setPosition({0, 0.85f, -3.7f});
    camera.transform().lookAt({0, 0.0f, 0});
    auto& cam = camera.add<pf::Camera>();
    cam.fieldOfView = 45;
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = {0.78f, 0.86f, 1, 1};
    stage(scene);

    pf::GameObject& screenObj = scene.create("SelectPlayer");
    auto& screen = screenObj.add<pet::SelectPlayer>();
    auto& player = screenObj.add<pf::AudioSource>();
    screen.AudioSet = player;
    screen.ButtonSound = prefabs::uiTone("click", 880, 0.08f);

    for (int i = 0; i < prefabs::kHuskyVariants; ++i) {
        pf::GameObject& pet = prefabs::showHusky(scene, "Player" + std::to_string(i), i);
        pet::Swapper& swapper = prefabs::wardrobe(scene, pet, prefabs::wardrobePath(i), false);
        swapper.SelectSet = screen;
        // Off until the screen shows one: a stored pet that is locked opens the screen with none.
        pet.setActive(false);
        screen.Players.push_back(pet);
        screen.playerSwappers.push_back(swapper);
    }

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& area = w::area(scene, canvas);
    // The balance, a way to more coins, and the way home along the top.
    pf::GameObject& top = w::rect(scene, area, "TopBar", {0.5f, 1}, {0, -110}, {1040, 160});
    screen.CoinLabel = w::label(scene, top, "CoinLabel", {0, 0.5f}, {170, 0}, {300, 100}, "", 56);
    screen.CoinLabel->raycastTarget = false;
    w::withCoin(scene, *screen.CoinLabel.get());
    w::button(scene, top, "ShowAddCoin", {0, 0.5f}, {390, 0}, {120, 110}, "+").onClick.bind(screen, "ShowAddCoin");
    auto& back = w::button(scene, top, "GoMenuScene", {1, 0.5f}, {-110, 0}, {200, 120}, "Home");
    back.onClick.bind(screen, "GoMenuScene");
    screen.BackButton = back.gameObject();
    w::button(scene, top, "StageButtonClick", {1, 0.5f}, {-340, 0}, {220, 120}, "Stage")
        .onClick.bind(screen, "StageButtonClick");

    // The panels stand clear of a banner at the foot of the screen.
    // The main panel: one button per pet with its highlight, and the way to dress-up.
    pf::GameObject& main = w::rect(scene, area, "MainPanel", {0.5f, 0}, {0, 480}, {1040, 520});
    screen.MainPanelAnim = animated(main);
    const char* names[] = {"Grey", "Copper", "Black", "Snow"};
    for (int i = 0; i < prefabs::kHuskyVariants; ++i) {
        const float x = -390 + 260 * static_cast<float>(i);
        auto& b =
            w::button(scene, main, "ClickPlayer " + std::to_string(i), {0.5f, 1}, {x, -120}, {230, 200}, names[i]);
        b.onClick.bind(screen, "ClickPlayer", std::to_string(i));
        pf::GameObject& mark = w::rect(scene, b.gameObject(), "Selected", {0.5f, 0}, {0, -14}, {200, 18});
        auto& markImage = mark.add<pf::ui::Image>();
        markImage.color = {1, 0.6f, 0.1f, 1};
        markImage.raycastTarget = false;
        mark.setActive(false);
        screen.SelectSprite.push_back(mark);
        // Every pet but the first is locked until it is bought, here or in the store.
        if (i == 0) {
            screen.lockMarks.emplace_back();
            continue;
        }
        const bool boy = i == pet::SelectPlayer::kLockedPlayer;
        pf::GameObject& lock =
            w::rect(scene, b.gameObject(), boy ? "LockBoy" : "LockMark", {0.5f, 1}, {0, -30}, {200, 60});
        auto& lockImage = lock.add<pf::ui::Image>();
        lockImage.color = {0.15f, 0.12f, 0.1f, 0.85f};
        lockImage.raycastTarget = false;
        auto& price = w::label(scene, lock, "Label", {0.5f, 0.5f}, {10, 0}, {140, 60},
                               std::to_string(pet::SelectPlayer::kPlayerPrice), 40);
        price.color = {1, 1, 1, 1};
        w::withCoin(scene, price);
        if (boy) screen.LockBoy = lock;
        screen.lockMarks.push_back(lock);
    }
    auto& dress = w::button(scene, main, "ShowClothPanel", {0.5f, 0}, {0, 110}, {420, 140}, "Dress up");
    dress.onClick.bind(screen, "ShowClothPanel");
    screen.dressButton = dress.gameObject();
    dress.gameObject().setActive(false);

    // The dress-up categories, then the item list of the open one.
    pf::GameObject& clothes = w::rect(scene, area, "ClothesPanel", {0.5f, 0}, {0, 480}, {1040, 520});
    screen.ClothesPanelAnim = animated(clothes);
    const char* categories[] = {"Hat", "Collar", "Glasses", "Scarf", "Cape"};
    for (int i = 0; i < 5; ++i) {
        const float x = -416 + 208 * static_cast<float>(i);
        w::button(scene, clothes, "ClickClothes " + std::to_string(i), {0.5f, 1}, {x, -110}, {196, 160}, categories[i])
            .onClick.bind(screen, "ClickClothes", std::to_string(i));
    }
    w::button(scene, clothes, "HideClothPanel", {0.5f, 0}, {0, 110}, {420, 140}, "Done")
        .onClick.bind(screen, "HideClothPanel");
    clothes.setActive(false);

    pf::GameObject& list = w::rect(scene, area, "ClotheListPanel", {0.5f, 0}, {0, 880}, {1040, 240});
    screen.ClotheListPanelAnim = animated(list);
    list.add<pf::ui::Image>().sprite = "panel";
    w::button(scene, list, "ChangePrevious", {0, 0.5f}, {90, 0}, {140, 180}, "<")
        .onClick.bind(screen, "ChangePrevious");
    w::button(scene, list, "ChangeNext", {1, 0.5f}, {-90, 0}, {140, 180}, ">").onClick.bind(screen, "ChangeNext");
    auto& price = w::label(scene, list, "Price", {0.5f, 0.5f}, {-190, 0}, {300, 120}, "", 56);
    price.raycastTarget = false;
    w::withCoin(scene, price);
    auto& buy = w::button(scene, list, "ClickBuy", {0.5f, 0.5f}, {170, 0}, {320, 150}, "Buy");
    buy.onClick.bind(screen, "ClickBuy");
    // The wear switch: a slider the code sets (0 worn, 1 not), its picture, pressed as a button.
    pf::GameObject& confirm = w::rect(scene, list, "ClickConfirm", {0.5f, 0.5f}, {170, 0}, {320, 150});
    auto& switchImage = confirm.add<pf::ui::Image>();
    switchImage.sprite = "SwitchOff";
    auto& slider = confirm.add<pf::ui::Slider>();
    slider.interactable = false;
    slider.setValueWithoutNotify(1);
    auto& wear = confirm.add<pf::ui::Button>();
    wear.targetGraphic = switchImage;
    wear.onClick.bind(screen, "ClickConfirm");
    // Left of the switch drawn on the plate.
    w::label(scene, confirm, "Label", {0.5f, 0.5f}, {-70, 0}, {170, 150}, "Wear", 40).raycastTarget = false;
    screen.usl = slider;
    screen.usp = switchImage;
    screen.uspTextures = {"SwitchOn", "SwitchOff"};
    confirm.setActive(false);
    for (const auto& s : screen.playerSwappers) {
        s->ConfirmButton = confirm;
        s->BuyButton = buy.gameObject();
        s->CoinLabel = price;
    }
    list.setActive(false);

    // Coins and the locked pet.
    pf::GameObject& noCoin = modal(scene, canvas, "NoCoinPanel", "Not enough coins", screen.NoCoinPanelAnim);
    w::button(scene, noCoin, "CloseNoCoinPanel", {0.5f, 0}, {0, 110}, {340, 130}, "OK")
        .onClick.bind(screen, "CloseNoCoinPanel");
    pf::GameObject& tv = modal(scene, canvas, "WatchTvPanel", "Watch a video for 50 coins?", screen.WatchTvPanelAnim);
    w::button(scene, tv, "WatchTv", {0.5f, 0}, {-200, 110}, {340, 130}, "Watch").onClick.bind(screen, "WatchTv");
    w::button(scene, tv, "CancelWatchTV", {0.5f, 0}, {200, 110}, {340, 130}, "No")
        .onClick.bind(screen, "CancelWatchTV");
    pf::GameObject& unlock =
        modal(scene, canvas, "UnlockPlayerPanel", "Unlock this pet for 500 coins?", screen.UnlockPlayerPanelAnim);
    // The offer is its own buy confirmation.
    screen.BuyPlayerPanelAnim = screen.UnlockPlayerPanelAnim;
    w::button(scene, unlock, "BuyPlayer", {0.5f, 0}, {-200, 110}, {340, 130}, "Unlock")
        .onClick.bind(screen, "BuyPlayer");
    w::button(scene, unlock, "CloseUnlockPlayerPanel", {0.5f, 0}, {200, 110}, {340, 130}, "No")
        .onClick.bind(screen, "CloseUnlockPlayerPanel");
}

}  // namespace scenes
