/*
 * Lays out the home scene's menu: kit buttons in a bottom row and two side columns, and modal
 * panels on the screen canvas, wired to handler components by method name. homeMenu() creates the
 * menu and mixer components first and gives them the pet's controller and voice, because the
 * buttons bind to them. Each panel is then stored in the component its buttons call. The returned
 * HomeMenuParts points at objects in the scene, so other builders can extend the menu, for
 * instance from the next free place in the left column.
 */
#include "scenes/prefabs/HomeMenu.h"

#include <algorithm>
#include <array>
#include <vector>

#include "frame/UIPosition.h"
#include "platform/audio/voice_effects.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes::prefabs {
namespace {

namespace w = widgets;

// The maker's other apps on the more-apps panel (store ids; a build setting).
constexpr std::array<const char*, 2> kMoreApps{"com.petapp.talkingkitten", "com.petapp.petschool"};

constexpr float kCaptionHeight = kKitCaptionHeight;

// The voice-effect panel: ten toggles in one group, two columns, and a close button.
pf::GameObject& mixerPanel(pf::Scene& scene, pf::GameObject& canvas, pet::UIMixer& mixer) {
    w::Modal m = w::modal(scene, canvas, "MixerPanel", {900, 1300}, "Voice");
    pf::GameObject& list = w::rect(scene, *m.box, "Effects", {0.5f, 0.5f}, {0, -20}, {820, 1000});
    auto& group = list.add<pf::ui::ToggleGroup>();
    // Toggles are pushed in the order of MixerNames, so a toggle's index in ScreenToggles is also
    // its effect's index.
    for (size_t i = 0; i < pet::UIMixer::MixerNames.size(); ++i) {
        std::string effect(pet::UIMixer::MixerNames[i]);
        float x = i % 2 == 0 ? -205.0f : 205.0f;
        // The integer division puts two toggles on each row. For i = 5, x is 205 and y is 400 -
        // 200 * 2 = 0. Ten effects fill rows from 400 down to -400; the list is 1000 high, so a
        // further row would fall outside it.
        float y = 400.0f - 200.0f * static_cast<float>(i / 2);
        pf::GameObject& go = w::rect(scene, list, "ChangedToggle " + effect, {0.5f, 0.5f}, {x, y}, {380, 170});
        // The tile takes the touch; its badge on the left, the name beside it, not over it.
        go.add<pf::ui::Image>().sprite = "panel_inner";
        pf::GameObject& badgeObj = w::rect(scene, go, "Badge", {0, 0.5f}, {90, 0}, {150, 150});
        auto& badge = badgeObj.add<pf::ui::Image>();
        badge.sprite = "Voice" + effect;
        badge.preserveAspect = true;
        badge.raycastTarget = false;
        // The badge covers 15…165 from the tile's left edge and the name 169…375, inside the
        // tile's width of 380.
        auto& name = w::label(scene, go, "Label", {0, 0.5f}, {272, 0}, {206, 80}, effect, 38);
        name.alignment = pf::ui::Text::Alignment::MiddleLeft;
        name.raycastTarget = false;
        auto& toggle = go.add<pf::ui::Toggle>();
        toggle.group = group;
        toggle.onValueChanged.bind(mixer, "ChangedToggle", effect);
        mixer.ScreenToggles.push_back(toggle);
    }
    w::button(scene, *m.box, "HidePanel", {1, 1}, {-70, -70}, {110, 110}, "X").onClick.bind(mixer, "HidePanel");
    return *m.panel;
}

}  // namespace

// Makes an empty holder that places itself at `anchor` of the screen, so (0, 1) is the top left
// corner. Buttons under it use offsets from that point and need no knowledge of the screen size.
// kitButton() copies the layer set here.
pf::GameObject& kitContainer(pf::Scene& scene, pf::GameObject& mainPanel, std::string name, pf::Vec2 anchor) {
    pf::GameObject& go = scene.create(std::move(name), &mainPanel);
    go.layer = mainPanel.layer;
    auto& place = go.add<pet::UIPosition>();
    place.ContainerWidget = go;
    place.anchored = true;
    place.anchor = anchor;
    place.bannerAdapt = true;
    return go;
}

// Makes an icon button with a caption below it. `position` is the centre of the icon; the caption
// adds kCaptionHeight underneath, which callers have to leave free.
pf::ui::Button& kitButton(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 position, pf::Vec2 size,
                          std::string caption, std::string sprite) {
    pf::GameObject& go = scene.create(std::move(name), &parent);
    go.layer = parent.layer;
    go.transform().setLocalPosition({position.x, position.y, 0});
    auto& widget = go.add<pf::ui::KitWidget>();
    widget.width = size.x;
    widget.height = size.y;
    widget.depth = 1;
    widget.collider = true;
    auto& image = go.add<pf::ui::Image>();
    // Copied here because the button takes the same string by move at the end.
    image.sprite = sprite;
    image.preserveAspect = true;
    // The caption sits under the icon, where it does not cover it.
    pf::GameObject& captionObj = scene.create("Caption", &go);
    captionObj.layer = parent.layer;
    // Half the icon plus half the caption puts the caption's top edge exactly on the icon's bottom
    // edge.
    captionObj.transform().setLocalPosition({0, -size.y * 0.5f - kCaptionHeight / 2, 0});
    auto& captionRect = captionObj.add<pf::ui::KitWidget>();
    captionRect.width = size.x + 8;
    captionRect.height = kCaptionHeight;
    captionRect.depth = 1;
    auto& text = captionObj.add<pf::ui::Text>();
    text.text = std::move(caption);
    text.fontSize = 14;
    // Over trees, sofa and window alike: light letters in a dark rim read on any of them.
    text.color = kCaptionInk;
    text.outlineColor = kCaptionRim;
    text.outlineWidth = 1.6f;
    text.alignment = pf::ui::Text::Alignment::MiddleCenter;
    text.raycastTarget = false;
    auto& button = go.add<pf::ui::Button>();
    button.targetGraphic = image;
    button.normalSprite = std::move(sprite);
    return button;
}

HomeMenuParts homeMenu(pf::Scene& scene, pf::GameObject& screenCanvas, const PetParts& pet) {
    HomeMenuParts parts;

    pf::GameObject& menuObj = scene.create("UIOutDoor");
    auto& menu = menuObj.add<pet::UIOutDoor>();
    // `pet.controller` and `pet.voice` are dereferenced without a check, so the pet has to be
    // built before its menu.
    menu.playerSet = *pet.controller;
    menu.repeatSet = *pet.voice;
    parts.menu = &menu;

    pf::GameObject& mixerObj = scene.create("UIMixer");
    auto& mixer = mixerObj.add<pet::UIMixer>();
    mixer.UseScreenToggles = true;
    // The chains carry what the pet's microphone hears: half its capture rate.
    pf::voice::ChainOptions chains;
    // A recording sampled at a given rate can hold frequencies up to half that rate: 16000 samples
    // a second carry nothing above 8000 Hz.
    chains.bandHz = pet.voice->_Mic_Rec_Freq / 2;
    const std::vector<int> groups = pf::voice::installGroups(pf::AudioSystem::current().mixer(), chains);
    // Copies as many groups as both sides have room for. With fewer groups the remaining entries
    // of mixer.Group keep their values; surplus groups are left out.
    std::copy_n(groups.begin(), std::min(groups.size(), mixer.Group.size()), mixer.Group.begin());
    menu.MixerSet = mixer;
    parts.mixer = &mixer;

    // The main panel on the widget kit, 480 units across the shorter screen side so that the
    // same buttons fit a phone and a tablet, upright or turned.
    pf::GameObject& root = pf::ui::createKitRoot(scene.world(), "UI Root");
    auto& kit = *root.get<pf::ui::KitRoot>();
    kit.manualWidth = kit.manualHeight = 480;
    kit.fitWidth = kit.fitHeight = true;
    parts.kitRoot = &root;
    // homeCollection() looks this object up as "MainPanel" to add its own buttons, so the name has
    // to stay.
    pf::GameObject& main = scene.create("MainPanel", &root);
    menu.MainPanel = main;

    parts.mainPanel = &main;
    constexpr float kSize = kKitButtonSize, kStep = kKitButtonStep, kMargin = kKitMargin;
    auto container = [&](std::string name, pf::Vec2 anchor) -> pf::GameObject& {
        return kitContainer(scene, main, std::move(name), anchor);
    };
    const pf::Vec2 size{kSize, kSize};
    // With this offset a button's outer side lies kMargin away from the screen edge.
    const float edge = kMargin + kSize / 2;  // from the container's corner to a button's centre

    // The pet's actions in a row along the bottom.
    struct Action {
        const char* number;
        const char* caption;
    };
    const Action actions[] = {{"1", "Sit"},   {"2", "Paw"},  {"3", "Howl"},  {"4", "Roll"},
                              {"5", "Dance"}, {"13", "Eat"}, {"14", "Sleep"}};
    pf::GameObject& row = container("ActionRow", {0.5f, 0});
    // Centres the row: seven actions have six steps between them, so x runs from -3 to +3 steps.
    float x = -kStep * static_cast<float>(std::size(actions) - 1) / 2;
    for (const Action& a : actions) {
        // Raised by the caption's height, since the caption hangs below the icon and would
        // otherwise reach into the bottom margin.
        pf::ui::Button& b = kitButton(scene, row, std::string("ClickPlayerAni ") + a.number, {x, edge + kCaptionHeight},
                                      size, a.caption, std::string("Action") + a.number);
        // The number is passed as text and is not the loop index: the sixth button sends "13".
        b.onClick.bind(menu, "ClickPlayerAni", std::string(a.number));
        parts.actionButtons.push_back(&b.gameObject());
        x += kStep;
    }

    // Left column from the top: the pet and the home scene's own panels.
    pf::GameObject& left = container("LeftColumn", {0, 1});
    float y = -edge;
    // Each call takes the current `y` and then moves it one step down, so the order of the calls
    // is the order on screen.
    auto leftButton = [&](std::string name, std::string caption, std::string sprite) -> pf::ui::Button& {
        pf::ui::Button& b = kitButton(scene, left, std::move(name), {edge, y}, size, std::move(caption), sprite);
        y -= kStep;
        return b;
    };
    auto& stance = leftButton("ChangeStance", "Stance", "Stance0");
    stance.onClick.bind(menu, "ChangeStance");
    menu.stanceSprite = stance.targetGraphic;
    leftButton("ShowPanel", "Voice", "Voice").onClick.bind(mixer, "ShowPanel");
    leftButton("ShowRatePanel", "Rate", "Rate").onClick.bind(menu, "ShowRatePanel");
    leftButton("ShowMoreApp", "More", "More").onClick.bind(menu, "ShowMoreApp");

    // The pet photo: its button on the kit, its panel on the engine UI (it pauses the game).
    pf::GameObject& photoObj = scene.create("ScreenShotControl");
    auto& photo = photoObj.add<pet::ScreenShotControl>();
    menu.ScreenShot = photo;
    leftButton("CaptureRenderTexture", "Photo", "Photo").onClick.bind(photo, "CaptureRenderTexture");
    parts.leftColumn = &left;
    // Read after the fifth button, so it is five steps below the first. A button added to this
    // column has to go before this line, or it would share its place with whatever the caller puts
    // there.
    parts.leftColumnNext = {edge, y};

    // Right column from the top: the exit button, then the other scenes.
    struct Exit {
        // Serves three purposes: the button's name, the menu method it calls and, except for the
        // exit button, its sprite.
        const char* operation;
        const char* caption;
    };
    const Exit exits[] = {{"ShowExitPanel", "Exit"},     {"SmallGames", "Games"}, {"StoreScene", "Store"},
                          {"PuzzleGameScene", "Puzzle"}, {"FlyGameScene", "Fly"}, {"OutDoorScene", "Outdoor"}};
    pf::GameObject& right = container("RightColumn", {1, 1});
    // Reuses the variable that leftButton() captured by reference, so no left button may be made
    // from here on.
    y = -edge;
    for (const Exit& e : exits) {
        const std::string sprite = std::string(e.operation) == "ShowExitPanel" ? "Exit" : e.operation;
        kitButton(scene, right, e.operation, {-edge, y}, size, e.caption, sprite).onClick.bind(menu, e.operation);
        y -= kStep;
    }

    // The panels, on the engine UI above the kit.
    w::Modal rate = w::modal(scene, screenCanvas, "RatePanel", {900, 700}, "Do you like me?");
    w::button(scene, *rate.box, "Rate", {0.5f, 0.5f}, {-200, -80}, {340, 150}, "Rate").onClick.bind(menu, "Rate");
    w::button(scene, *rate.box, "Share", {0.5f, 0.5f}, {200, -80}, {340, 150}, "Share").onClick.bind(menu, "Share");
    w::button(scene, *rate.box, "CloseRatePanel", {1, 1}, {-70, -70}, {110, 110}, "X")
        .onClick.bind(menu, "CloseRatePanel");
    menu.RatePanel = *rate.panel;

    w::Modal exit = w::modal(scene, screenCanvas, "ExitPanel", {900, 600}, "Leave the game?");
    w::button(scene, *exit.box, "Exit", {0.5f, 0.5f}, {-200, -80}, {340, 150}, "Yes").onClick.bind(menu, "Exit");
    w::button(scene, *exit.box, "HideExitPanel", {0.5f, 0.5f}, {200, -80}, {340, 150}, "No")
        .onClick.bind(menu, "HideExitPanel");
    menu.ExitPanel = *exit.panel;

    w::Modal more = w::modal(scene, screenCanvas, "MoreAppPanel", {900, 1000}, "More games");
    // Two entries sit at 180 and -80, with 60 units between the 200-high buttons. The box reaches
    // down to -500, so a third at -340 still fits, but a fourth at -600 would not.
    y = 180;
    for (const char* id : kMoreApps) {
        w::button(scene, *more.box, std::string("ClickMoreApp ") + id, {0.5f, 0.5f}, {0, y}, {700, 200}, id)
            .onClick.bind(menu, "ClickMoreApp", std::string(id));
        y -= 260;
    }
    w::button(scene, *more.box, "CloseMoreApp", {1, 1}, {-70, -70}, {110, 110}, "X").onClick.bind(menu, "CloseMoreApp");
    menu.MoreAppPanel = *more.panel;

    w::Modal shot = w::modal(scene, screenCanvas, "ScreenShotPanel", {900, 1400}, "My pet");
    // 600 × 1066 is close to 9:16, the shape of an upright phone screen. The picture's lower edge
    // is at -493 and the buttons below it begin at -545.
    pf::GameObject& picture = w::rect(scene, *shot.box, "TextureShot", {0.5f, 0.5f}, {0, 40}, {600, 1066});
    photo.TextureShot = picture.add<pf::ui::RawImage>();
    w::button(scene, *shot.box, "SaveScreenShot", {0.5f, 0}, {-200, 90}, {340, 130}, "Save")
        .onClick.bind(photo, "SaveScreenShot");
    w::button(scene, *shot.box, "ShareTexture", {0.5f, 0}, {200, 90}, {340, 130}, "Share")
        .onClick.bind(photo, "ShareTexture");
    w::button(scene, *shot.box, "CloseScreenShot", {1, 1}, {-70, -70}, {110, 110}, "X")
        .onClick.bind(photo, "CloseScreenShot");
    photo.ScreenShotPanel = *shot.panel;

    // Fills mixer.ScreenToggles as well as returning the panel, so it is to be called once per
    // mixer.
    mixer.MixerPanel = mixerPanel(scene, screenCanvas, mixer);
    return parts;
}

}  // namespace scenes::prefabs
