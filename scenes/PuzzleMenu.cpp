// The puzzle menu: the pictures to choose from, the settings panel with the music and sound
// volumes, and the way home.
#include "minigames/puzzle/UIDragMenu.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/GameParts.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

namespace {

// The pictures in the menu, in the order shown.
const char* const kPictures[] = {"Panda", "1", "2", "3", "4", "5", "9", "12"};

// Makes one settings row and returns its slider. The icon comes back through the pointer
// reference, which is set on each call, so the caller may pass a null pointer. The name is a
// prefix: "Music" gives MusicRow, MusicButton, MusicCaption and MusicSlider. No sprite is set on
// the icon here.
pf::ui::Slider& volumeRow(pf::Scene& scene, pf::GameObject& box, const std::string& name, float y,
                          const std::string& caption, pf::ui::Image*& icon) {
    namespace w = widgets;
    pf::GameObject& row = w::rect(scene, box, name + "Row", {0.5f, 0.5f}, {0, y}, {800, 160});
    pf::GameObject& iconObj = w::rect(scene, row, name + "Button", {0, 0.5f}, {80, 0}, {130, 130});
    icon = &iconObj.add<pf::ui::Image>();
    icon->raycastTarget = false;
    w::label(scene, row, name + "Caption", {0.5f, 1}, {60, -10}, {500, 50}, caption, 36).raycastTarget = false;
    pf::GameObject& sliderObj = w::rect(scene, row, name + "Slider", {0.5f, 0.5f}, {60, -20}, {540, 60});
    // Its track is what the pointer lands on.
    sliderObj.add<pf::ui::Image>().sprite = "bar_back";
    auto& slider = sliderObj.add<pf::ui::Slider>();
    return slider;
}

}  // namespace

// The menu component comes first because the buttons, sliders and picture tiles bind to it by
// operation name; its own references to the settings widgets are filled in last, once those exist.
void buildPuzzleMenu(pf::Scene& scene) {
    namespace w = widgets;
    namespace p = prefabs;

    prefabs::screenCamera(scene, {0.62f, 0.83f, 0.95f, 1});

    pf::GameObject& menuObj = scene.create("UIDragMenu");
    auto& musicAudio = menuObj.add<pf::AudioSource>();
    musicAudio.loop = true;
    musicAudio.clip = p::blip("PuzzleMenuMusic", 330, 2.0f, 110);
    musicAudio.playOnAwake = true;
    pf::GameObject& soundObj = scene.create("SoundAudio");
    auto& soundAudio = soundObj.add<pf::AudioSource>();
    auto& menu = menuObj.add<pet::UIDragMenu>();
    menu.MusicAudio = musicAudio;
    menu.SoundAudio = soundAudio;
    menu.ClickClip = p::blip("Click", 880, 0.06f);
    // In both lists the on picture is first and the off picture second.
    menu.MusicSprites = {"MusicOn", "MusicOff"};
    menu.SoundSprites = {"SoundOn", "SoundOff"};

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& area = w::area(scene, canvas);
    w::label(scene, area, "Title", {0.5f, 1}, {0, -100}, {900, 120}, "Picture Puzzle", 80).raycastTarget = false;

    // The pictures centred in the band between the title and the buttons, which keeps room for
    // all four rows when a banner takes its part of a turned screen.
    constexpr float kBandBottom = 290, kBandTop = 170;
    // With the anchors stretched to the parent's corners just below, size means the difference
    // from the parent: 290 + 170 = 460 less in height, and the centre moves up by (290 - 170) / 2
    // = 60. In a 1920-high area the band is 1460 high, from 290 to 1750.
    pf::GameObject& band = w::rect(scene, area, "PictureBand", {0.5f, 0.5f}, {0, (kBandBottom - kBandTop) / 2},
                                   {0, -(kBandBottom + kBandTop)});
    band.get<pf::ui::UIRect>()->setAnchors({0, 0}, {1, 1});
    pf::GameObject& grid = w::rect(scene, band, "Pictures", {0.5f, 0.5f}, {0, 0}, {860, 1100});
    int n = static_cast<int>(std::size(kPictures));
    for (int i = 0; i < n; ++i) {
        // Two columns at x -215 and 215, with rows 280 apart from y 420 down. Index 5 is column 1,
        // row 2: (215, -140). The eighth picture is centred at y -420, so its lower edge is the
        // grid's own at -550; a ninth would fall outside.
        float x = static_cast<float>(i % 2) * 430 - 215, y = 420 - static_cast<float>(i / 2) * 280;
        std::string picture = kPictures[i];
        pf::GameObject& go = w::rect(scene, grid, "EnterGame " + picture, {0.5f, 0.5f}, {x, y}, {400, 260});
        auto& frame = go.add<pf::ui::Image>();
        frame.sprite = "panel";
        // The picture's name is both the argument passed on a tap and the file name loaded below,
        // so an entry in kPictures needs a matching png in PuzzleTexture.
        go.add<pf::ui::Button>().onClick.bind(menu, "EnterGame", picture);
        pf::GameObject& thumb = w::rect(scene, go, "Thumb", {0.5f, 0.5f}, {0, 0}, {370, 240});
        auto& raw = thumb.add<pf::ui::RawImage>();
        raw.texture = pf::Texture::load(pf::Resources::path("PuzzleTexture/" + picture + ".png"));
        raw.raycastTarget = false;
    }

    w::button(scene, area, "ExitGame", {0, 0}, {250, 200}, {380, 140}, "Home").onClick.bind(menu, "ExitGame");
    w::button(scene, area, "ShowSettingPanel true", {1, 0}, {-250, 200}, {380, 140}, "Settings")
        .onClick.bind(menu, "ShowSettingPanel", true);

    p::GameModal settings = p::gameModal(scene, canvas, "SettingPanel", {900, 900}, "Settings");
    menu.SettingPanel = *settings.panel;
    pf::ui::Image* musicIcon = nullptr;
    pf::ui::Image* soundIcon = nullptr;
    auto& music = volumeRow(scene, *settings.box, "Music", 130, "Music", musicIcon);
    // The slider's own value goes to the operation, unlike the fixed true and false bound to the
    // buttons that open and close the panel.
    music.onValueChanged.bindValue(menu, "OnMusicValueChanged");
    auto& sound = volumeRow(scene, *settings.box, "Sound", -80, "Sound", soundIcon);
    sound.onValueChanged.bindValue(menu, "OnSoundValueChanged");
    menu.MusicSlider = music;
    menu.SoundSlider = sound;
    // The icon pointers are null until the two volumeRow calls have set them, so this has to come
    // after both.
    menu.MusicButton = *musicIcon;
    menu.SoundButton = *soundIcon;
    w::button(scene, *settings.box, "ShowSettingPanel false", {0.5f, 0}, {0, 120}, {420, 130}, "Close")
        .onClick.bind(menu, "ShowSettingPanel", false);
}

}  // namespace scenes
