#pragma once
// Build settings of the ad manager: ad unit and placement ids, the secondary network's game
// id, the start date of the ad gates, and the apps whose requests are tagged child-directed.
// The ids are placeholders in the forms the two networks issue; a release build puts its own.
#include <cstdint>
#include <string_view>

namespace pet::AdsSettings {

inline constexpr std::string_view BannerId = "ca-app-pub-0000000000000000/0000000001";
inline constexpr std::string_view InterstitalId = "ca-app-pub-0000000000000000/0000000002";
inline constexpr std::string_view RewardAdId = "ca-app-pub-0000000000000000/0000000003";

inline constexpr std::string_view VideoAdUnitId = "video_default";
inline constexpr std::string_view VideoRewardAdUnitId = "video_rewarded";
inline constexpr std::string_view VideoGameId = "0000000";

// Local date-time "yyyy/M/d H:mm:ss"; each gate opens its number of days after it.
inline constexpr std::string_view Today = "2023/3/1 11:42:16";
inline constexpr int32_t AdsDelayTime = 3;
inline constexpr int32_t AdsBannerDelayTime = 3;
inline constexpr int32_t VideoAdsDelatTime = 3;

// The build of this code that asks for the child's birthday before any ad code runs; its
// requests are child-directed while that birthday says the user is not an adult, which is what
// the age gate is for.
inline constexpr std::string_view AgeGatedApplicationIdentifier = "com.petapp.petschool";

// Other apps built from the same code whose ad requests are child-directed; this app is not
// among them. A row with whileNotAdult applies only while IsAdult() is false.
struct ChildDirectedApp {
    std::string_view applicationIdentifier;
    bool whileNotAdult;
};
inline constexpr ChildDirectedApp ChildDirectedApps[] = {
    {"com.example.kids.colouring", false},
    {"com.example.kids.puzzles", false},
    {AgeGatedApplicationIdentifier, true},
};

// The product title that shows only every second ready interstitial (another product of the
// same code; this app shows every one).
inline constexpr std::string_view EveryOtherInterstitialTitle = "Talking Pet Lite";

}  // namespace pet::AdsSettings
