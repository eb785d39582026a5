/*
 * Switches a sound between full and zero volume and keeps that choice in the preference store.
 * awake works out the state from the stored value or from the source's own volume, start puts it
 * on the source and the child graphics, and a toggle stores the new state before applying it. All
 * of them share currentState, so awake has to run before start.
 */
#include "minigames/roadcrossing/RCGToggleSound.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "minigames/roadcrossing/registration_internal.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

namespace pet::RoadCrossing {

void registerRCGToggleSoundOperations() {
    static const pf::Methods<RCGToggleSound> kMethods{"RCGToggleSound",
                                                      {{"SetSound", &RCGToggleSound::SetSound},
                                                       {"ToggleSound", &RCGToggleSound::ToggleSound},
                                                       {"StartSound", &RCGToggleSound::StartSound}}};
}

void RCGToggleSound::awake() {
    pf::AudioSource* sound = soundObject.get();
    // The source's own volume is the default, so a first run changes nothing that is heard.
    float fallback = sound ? sound->volume : currentState;
    const pf::Prefs& store = pf::prefs();
    std::optional<pf::PrefType> type = store.typeOf(playerPref);
    if (!type) {
        currentState = fallback;
        return;
    }
    float stored = store.getFloat(playerPref, fallback);
    if (*type != pf::PrefType::Float || !std::isfinite(stored)) {
        // Replaced by the next state the button stores.
        pf::log::warning("RCGToggleSound: \"{}\" holds no volume ({}); using {}", playerPref,
                         *type == pf::PrefType::Float ? "not a number" : pf::prefTypeName(*type), fallback);
        stored = fallback;
    }
    // Out-of-range numbers are kept but limited: 1.7 becomes 1, -0.2 becomes 0.
    currentState = std::clamp(stored, 0.0f, 1.0f);
}

void RCGToggleSound::start() {
    apply();
}

void RCGToggleSound::SetSound() {
    pf::prefs().setFloat(playerPref, currentState);
    apply();
}

void RCGToggleSound::apply() {
    if (pf::AudioSource* sound = soundObject.get()) sound->volume = currentState;
    // Only exactly 1 looks on; 0.4 is heard at 0.4 yet drawn at half alpha.
    float alpha = currentState == 1 ? 1.0f : 0.5f;
    for (pf::ui::Image* img : gameObject().getAllInChildren<pf::ui::Image>(true)) img->color.a = alpha;
    for (pf::ui::Text* t : gameObject().getAllInChildren<pf::ui::Text>(true)) t->color.a = alpha;
}

void RCGToggleSound::ToggleSound() {
    // A partial volume goes up first: 0.4 becomes 1, then 0.
    currentState = currentState == 1 ? 0 : 1;
    SetSound();
}

void RCGToggleSound::StartSound() {
    if (pf::AudioSource* sound = soundObject.get()) sound->play();
}

}  // namespace pet::RoadCrossing
