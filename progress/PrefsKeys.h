#pragma once
// Every key of the preference store the app reads or writes, in one place. Keys built
// from parts are functions; they concatenate text and decimal integers with no separator.
#include <string>

namespace pet::keys {

// Pet needs and pet home.
inline constexpr const char* HungerValue = "HungerValue";
inline constexpr const char* SleepValue = "SleepValue";
inline constexpr const char* HappyValue = "HappyValue";
inline constexpr const char* HungerEatTime = "HungerEatTime";
inline constexpr const char* SleepTime = "SleepTime";
inline constexpr const char* HappyTime = "HappyTime";
inline constexpr const char* InitState = "InitState";
inline constexpr const char* MixerName = "MixerName";
inline constexpr const char* HaveBuyBall = "HaveBuyBall";
inline constexpr const char* FirstLoadMore = "FirstLoadMore";
inline constexpr const char* PlayerBirthday = "PlayerBirthday";
inline constexpr const char* GameCoins = "GameCoins";

// Pets, clothes and backgrounds.
inline constexpr const char* CurrentDog = "CurrentDog";
inline constexpr const char* PlayerBoyState = "PlayerBoyState";
inline std::string StateDog(int n) {
    return "StateDog_" + std::to_string(n);
}
inline std::string FirstLoad(const std::string& petPrefix) {
    return "FirstLoad" + petPrefix;
}
inline std::string Worn(const std::string& petPrefix, const std::string& category) {
    return petPrefix + category;
}
inline std::string Owned(const std::string& petPrefix, const std::string& category, int item) {
    return petPrefix + category + std::to_string(item);
}
inline std::string Unlocked(const std::string& petPrefix, const std::string& category) {
    return petPrefix + "Unlock" + category;
}
inline constexpr const char* SelectBG = "SelectBG";
inline std::string OutDoorLock(int n) {
    return "OutDoorLock" + std::to_string(n);
}

// Outdoor world.
inline constexpr const char* OutDoorBeatScore = "OutDoorBeatScore";
inline std::string KillCount(const std::string& kind) {
    return kind + "Count";
}
inline constexpr const char* HorseRiderGirl = "HorseRiderGirl";
inline constexpr const char* HorseCurrentRider = "HorseCurrentRider";
inline constexpr const char* HorseGuideWeapon = "HorseGuideWeapon";
inline std::string BoxReward(int n) {
    return "BoxReward" + std::to_string(n);
}
inline std::string NPCReward(int n) {
    return "NPCReward" + std::to_string(n);
}
inline std::string CatState(int n) {
    return "CatState" + std::to_string(n);
}
inline constexpr const char* IsCoupling = "IsCoupling";
inline constexpr const char* IsCoupling0 = "IsCoupling0";
inline constexpr const char* IsCoupling1 = "IsCoupling1";
inline constexpr const char* NextCouplingTime = "NextCouplingTime";
inline constexpr const char* BornKittenTag = "BornKittenTag";

// Mini-games.
inline std::string HighScore(const std::string& sceneName) {
    return sceneName + "_HighScore";
}
inline constexpr const char* CurrentPlayer = "CurrentPlayer";
inline constexpr const char* Memory_Score = "Memory_Score";
inline constexpr const char* GameDrawLineCup = "GameDrawLineCup";
inline constexpr const char* GameBreakBestScore = "GameBreakBestScore";
inline constexpr const char* PuzzleMusicVolume = "PuzzleMusicVolume";
inline constexpr const char* PuzzleSoundVolume = "PuzzleSoundVolume";
inline constexpr const char* PuzzleTextureName = "PuzzleTextureName";
inline constexpr const char* SoundVolume = "SoundVolume";
inline constexpr const char* HIGHSCORE = "HIGHSCORE";
inline constexpr const char* MutePreference = "MutePreference";
inline constexpr const char* bestScore = "bestScore";
inline constexpr const char* sound = "sound";

// AI chat and cross-promotion.
inline std::string ChatKey(int n) {
    return "ChatKey_" + std::to_string(n);
}
inline std::string ChatValue(int n) {
    return "ChatValue_" + std::to_string(n);
}
inline constexpr const char* AdsFullIndex = "AdsFullIndex";
inline constexpr const char* UpdateAdsMoreTime = "UpdateAdsMoreTime";
inline constexpr const char* MoreGameLink = "MoreGameLink";

// Kept by the widget kit itself.
inline constexpr const char* Sound = "Sound";

}  // namespace pet::keys
