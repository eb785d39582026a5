/*
 * Sends the pet's voice player to one of ten mixer groups by effect name and keeps the chosen name
 * in the preferences. Init has to run before a choice can reach the player: it finds the player,
 * then applies the stored name through ChangedToggle. That stored name is the record of the
 * choice, and SetToggle reads it back to mark the matching toggle. Opening the panel takes the
 * banner away, and closing it brings the banner back under the menu's settings.
 */
#include "homemenu/UIMixer.h"

#include "ads/MobileAdsManager.h"
#include "homemenu/UIOutDoor.h"
#include "homemenu/registration_internal.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"

namespace pet {

void registerUIMixerOperations() {
    static const pf::Methods<UIMixer> kMethods{"UIMixer",
                                               {{"Init", &UIMixer::Init},
                                                {"ChangedToggle", &UIMixer::ChangedToggle},
                                                {"ShowPanel", &UIMixer::ShowPanel},
                                                {"SetToggle", &UIMixer::SetToggle},
                                                {"HidePanel", &UIMixer::HidePanel}}};
}

int32_t UIMixer::mixerIndex(std::string_view mixerName) {
    for (size_t i = 0; i < MixerNames.size(); ++i)
        if (MixerNames[i] == mixerName) return static_cast<int32_t>(i);
    // Zero is also the index of "Common", so a caller that must tell the two apart compares the
    // name as well, as ChangedToggle does.
    return 0;
}

void UIMixer::Init() {
    RepeatStateMachine* voice = world().findObjectOfType<RepeatStateMachine>();
    if (voice) {
        // The machine takes its own player at its start, which may come after ours.
        AudioSet = voice->AudioSouceSet ? voice->AudioSouceSet
                                        : pf::Ref<pf::AudioSource>(voice->getComponent<pf::AudioSource>());
    }
    if (!AudioSet) pf::log::warning("UIMixer: no voice player in the scene; the voice effect is only stored");
    ChangedToggle(pf::prefs().getString(keys::MixerName, defaultMixer));
}

void UIMixer::ChangedToggle(std::string mixerName) {
    int32_t index = mixerIndex(mixerName);
    if (index == 0 && mixerName != MixerNames[0])
        pf::log::warning("UIMixer: unknown voice effect \"{}\"; playing it as \"{}\"", mixerName, MixerNames[0]);
    // The index runs from 0 to 9 and Group has ten entries, so the lookup stays in range: "Echo"
    // gives 6 and takes Group[6].
    if (pf::AudioSource* voice = AudioSet.get()) voice->outputGroup = Group[static_cast<size_t>(index)];
    pf::prefs().setString(keys::MixerName, mixerName);
}

void UIMixer::ShowPanel() {
    if (auto* ads = MobileAdsManager::Instance) ads->HideBannerAds();
    if (pf::GameObject* panel = MixerPanel.get()) panel->setActive(true);
    SetToggle();
}

// Shows the stored choice without reporting it back: opening the panel is not a choice,
// and an unknown stored name stays as it was.
void UIMixer::SetToggle() {
    size_t index = static_cast<size_t>(mixerIndex(pf::prefs().getString(keys::MixerName, defaultMixer)));
    const auto& toggles = UseScreenToggles ? ScreenToggles : Toggles;
    // The toggle lists are vectors filled from outside, so they can be shorter than the ten names
    // or hold unset entries.
    if (index >= toggles.size() || !toggles[index]) {
        pf::log::warning("UIMixer: no toggle {} in the panel", index);
        return;
    }
    toggles[index]->setIsOnWithoutNotify(true);
}

void UIMixer::HidePanel() {
    if (pf::GameObject* panel = MixerPanel.get()) panel->setActive(false);
    UIOutDoor* menu = UIOutDoor::instance.get();
    if (auto* ads = MobileAdsManager::Instance; ads && menu && menu->isShowBanner)
        ads->ShowBannerAds(menu->isBannerTop ? 1 : 7);
}

}  // namespace pet
