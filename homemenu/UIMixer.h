#pragma once
// The voice-effect selector: the pet repeats through one of ten mixer groups, each holding
// an effect chain; the choice is kept by name under "MixerName".
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "progress/PrefsKeys.h"

namespace pet {

class UIMixer : public pf::Component {
public:
    // Index in Group and in the toggle arrays; any other name means 0.
    static constexpr std::array<std::string_view, 10> MixerNames{"Common", "Robot", "Zombie", "Child", "Deep",
                                                                 "Giant",  "Echo",  "Ghost",  "Cave",  "Chipmunk"};

    std::vector<pf::Ref<pf::ui::Toggle>> Toggles;        // the panel on the widget kit
    std::vector<pf::Ref<pf::ui::Toggle>> ScreenToggles;  // the panel on the engine UI
    bool UseScreenToggles = false;
    std::array<int32_t, 10> Group{};  // mixer group indices, in MixerNames order
    pf::Ref<pf::GameObject> MixerPanel;
    std::string defaultMixer = keys::MixerNameDefault;  // what a read of "MixerName" falls back to

    // Exact, case-sensitive match; 0 for an unknown name.
    static int32_t mixerIndex(std::string_view mixerName);

    void Init();
    void ChangedToggle(std::string mixerName);
    void ShowPanel();
    void SetToggle();
    void HidePanel();

private:
    pf::Ref<pf::AudioSource> AudioSet;
};

}  // namespace pet
