#pragma once
// Build settings of the app frame: which builds of this code start manually (Play button
// and age panel), which products skip the first-load ad, and the privacy-policy page.
// This app ("com.petapp.talkingpet", "Talking Pet") is on neither list: it starts
// automatically and shows the first-load ad.
#include <algorithm>
#include <array>
#include <string_view>

#include "ads/AdsSettings.h"

namespace pet::FrameSettings {

// Application identifiers of the builds that wait for the Play button. They ask for the
// birthday, so they are the build whose ad requests that birthday tags.
inline constexpr std::array<std::string_view, 1> ManualStartIdentifiers{
    AdsSettings::AgeGatedApplicationIdentifier,
};

// Product names of the builds that never show the first-load ad.
inline constexpr std::array<std::string_view, 2> NoFirstLoadAdProducts{
    "Talking Pet Classroom",
    "Talking Pet Junior",
};

inline constexpr std::string_view PrivacyPolicyUrl = "https://www.petapp.example/privacy-policy.html";

inline bool isManualStart(std::string_view applicationIdentifier) {
    return std::find(ManualStartIdentifiers.begin(), ManualStartIdentifiers.end(), applicationIdentifier) !=
           ManualStartIdentifiers.end();
}

inline bool skipsFirstLoadAd(std::string_view productName) {
    return std::find(NoFirstLoadAdProducts.begin(), NoFirstLoadAdProducts.end(), productName) !=
           NoFirstLoadAdProducts.end();
}

}  // namespace pet::FrameSettings
