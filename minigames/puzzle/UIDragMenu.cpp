/*
 * Drives the puzzle menu: picture choice, volume settings and the ways out. Slider changes arrive
 * in the value-changed methods and go on to SetMusicValue() and SetSoundValue(), which update the
 * button picture, the preferences and the playing source together. The puzzle scene learns its
 * picture and volumes through the preferences, so they are written before that scene loads.
 */
#include "minigames/puzzle/UIDragMenu.h"

#include "ads/MobileAdsManager.h"
#include "minigames/puzzle/registration_internal.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {

void registerUIDragMenuOperations() {
    static const pf::Methods<UIDragMenu> kMethods{"UIDragMenu",
                                                  {{"SetMusicValue", &UIDragMenu::SetMusicValue},
                                                   {"OnMusicValueChanged", &UIDragMenu::OnMusicValueChanged},
                                                   {"SetSoundValue", &UIDragMenu::SetSoundValue},
                                                   {"OnSoundValueChanged", &UIDragMenu::OnSoundValueChanged},
                                                   {"ShowSettingPanel", &UIDragMenu::ShowSettingPanel},
                                                   {"EnterGame", &UIDragMenu::EnterGame},
                                                   {"ExitGame", &UIDragMenu::ExitGame}}};
}

namespace {

// A slider rarely stops at exactly zero, so values up to this one already show the muted picture.
constexpr float kMutedAt = 0.01f;

void showVolume(const pf::Ref<pf::ui::Image>& button, const std::vector<std::string>& sprites, float value) {
    pf::ui::Image* img = button.get();
    // A value of 0.005 picks entry 1, a value of 0.5 entry 0. If the list is too short, the button
    // keeps its picture.
    size_t i = value <= kMutedAt ? 1 : 0;
    if (img && i < sprites.size()) img->sprite = sprites[i];
}

}  // namespace

void UIDragMenu::start() {
    float music = pf::prefs().getFloat(keys::PuzzleMusicVolume, keys::PuzzleMusicVolumeDefault);
    float sound = pf::prefs().getFloat(keys::PuzzleSoundVolume, keys::PuzzleSoundVolumeDefault);
    // The sliders are set without notifying, and the setters below then apply each value once.
    // They also write it back, so a default becomes a stored setting on the first visit.
    if (auto* s = MusicSlider.get()) s->setValueWithoutNotify(music);
    if (auto* s = SoundSlider.get()) s->setValueWithoutNotify(sound);
    SetMusicValue(music);
    SetSoundValue(sound);
}

void UIDragMenu::update() {
    // The back key closes the settings, else leads back to the games hub.
    if (!pf::input().getKeyDown(pf::Key::Back)) return;
    if (pf::GameObject* panel = SettingPanel.get(); panel && panel->activeSelf())
        ShowSettingPanel(false);
    else
        pf::sceneManager().loadScene(sceneNames::Games);
}

void UIDragMenu::SetMusicValue(float value) {
    showVolume(MusicButton, MusicSprites, value);
    pf::prefs().setFloat(keys::PuzzleMusicVolume, value);
    if (auto* a = MusicAudio.get()) a->volume = value;
}

void UIDragMenu::OnMusicValueChanged(float value) {
    SetMusicValue(value);
}

void UIDragMenu::SetSoundValue(float value) {
    showVolume(SoundButton, SoundSprites, value);
    pf::prefs().setFloat(keys::PuzzleSoundVolume, value);
    if (auto* a = SoundAudio.get()) a->volume = value;
}

void UIDragMenu::OnSoundValueChanged(float value) {
    SetSoundValue(value);
}

void UIDragMenu::ShowSettingPanel(bool isShow) {
    click();
    if (auto* p = SettingPanel.get()) p->setActive(isShow);
}

void UIDragMenu::EnterGame(std::string TextureName) {
    click();
    // Stored before the scene change, because puzzlePictureName() and GetLinkID() read the choice
    // from the preferences.
    pf::prefs().setString(keys::PuzzleTextureName, TextureName);
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->HideBannerAds();
    pf::sceneManager().loadScene(sceneNames::PuzzleGame);
}

void UIDragMenu::ExitGame() {
    click();
    // With an ads manager the target scene is handed over to it and not loaded here; without one
    // the menu loads it directly.
    if (MobileAdsManager* ads = MobileAdsManager::Instance)
        ads->ShowInterstitialAds(sceneNames::GameScene);
    else
        pf::sceneManager().loadScene(sceneNames::GameScene);
}

void UIDragMenu::click() {
    if (!ClickClip) return;
    // Played through the effects source, so clicks follow the sound volume.
    if (auto* a = SoundAudio.get()) a->playOneShot(ClickClip);
}

}  // namespace pet
