#pragma once
// Every key of the preference store the app reads or writes, in one place. Keys built
// from parts are functions; they concatenate text and decimal integers with no separator.
// Beside a key stands the default its reads use (name + "Default"), so that every read site
// falls back alike; keys whose default is worked out at the read (the current time, a
// player's current volume) or that are only written have none.
#include <cstdint>
#include <string>

namespace pet::keys {

// Pet needs and pet home.
inline constexpr const char* HungerValue = "HungerValue";
inline constexpr int32_t HungerValueDefault = 80;
inline constexpr const char* SleepValue = "SleepValue";
inline constexpr int32_t SleepValueDefault = 80;
inline constexpr const char* HappyValue = "HappyValue";
inline constexpr int32_t HappyValueDefault = 80;
inline constexpr const char* HungerEatTime = "HungerEatTime";
inline constexpr const char* SleepTime = "SleepTime";
inline constexpr const char* HappyTime = "HappyTime";
inline constexpr const char* InitState = "InitState";
inline constexpr int32_t InitStateDefault = 0;
inline constexpr const char* MixerName = "MixerName";
inline constexpr const char* MixerNameDefault = "Common";
inline constexpr const char* HaveBuyBall = "HaveBuyBall";
inline constexpr int32_t HaveBuyBallDefault = 0;
inline constexpr const char* FirstLoadMore = "FirstLoadMore";
inline constexpr int32_t FirstLoadMoreDefault = 0;
inline constexpr const char* PlayerBirthday = "PlayerBirthday";
inline constexpr const char* PlayerBirthdayDefault = "";
inline constexpr const char* GameCoins = "GameCoins";
inline constexpr int32_t GameCoinsDefault = 200;

// Pets, clothes and backgrounds.
inline constexpr const char* CurrentDog = "CurrentDog";
inline constexpr int32_t CurrentDogDefault = 0;
inline constexpr const char* PlayerBoyState = "PlayerBoyState";
inline constexpr int32_t PlayerBoyStateDefault = 0;
inline std::string StateDog(int n) {
    return "StateDog_" + std::to_string(n);
}
inline constexpr int32_t StateDogDefault = 0;
inline std::string FirstLoad(const std::string& petPrefix) {
    return "FirstLoad" + petPrefix;
}
inline constexpr int32_t FirstLoadDefault = 0;
// Read with 0 when an outfit is applied and with -1 (not worn) when its category opens.
inline std::string Worn(const std::string& petPrefix, const std::string& category) {
    return petPrefix + category;
}
inline constexpr int32_t WornAppliedDefault = 0;
inline constexpr int32_t WornOpenedDefault = -1;
inline std::string Owned(const std::string& petPrefix, const std::string& category, int item) {
    return petPrefix + category + std::to_string(item);
}
inline constexpr int32_t OwnedDefault = 0;
inline std::string Unlocked(const std::string& petPrefix, const std::string& category) {
    return petPrefix + "Unlock" + category;
}
inline constexpr int32_t UnlockedDefault = 0;
inline constexpr const char* SelectBG = "SelectBG";
inline constexpr int32_t SelectBGDefault = 0;
inline std::string OutDoorLock(int n) {
    return "OutDoorLock" + std::to_string(n);
}
inline constexpr int32_t OutDoorLockDefault = 0;

// Outdoor world.
inline constexpr const char* OutDoorBeatScore = "OutDoorBeatScore";
inline constexpr int32_t OutDoorBeatScoreDefault = 0;
inline std::string KillCount(const std::string& kind) {
    return kind + "Count";
}
inline constexpr int32_t KillCountDefault = 0;
inline constexpr const char* HorseRiderGirl = "HorseRiderGirl";
inline constexpr int32_t HorseRiderGirlDefault = 0;
inline constexpr const char* HorseCurrentRider = "HorseCurrentRider";
inline constexpr int32_t HorseCurrentRiderDefault = 0;
inline constexpr const char* HorseGuideWeapon = "HorseGuideWeapon";
inline constexpr int32_t HorseGuideWeaponDefault = 0;
inline std::string BoxReward(int n) {
    return "BoxReward" + std::to_string(n);
}
inline std::string NPCReward(int n) {
    return "NPCReward" + std::to_string(n);
}
inline constexpr int32_t NPCRewardDefault = 0;
inline std::string CatState(int n) {
    return "CatState" + std::to_string(n);
}
inline constexpr int32_t CatStateDefault = 0;
inline constexpr const char* IsCoupling = "IsCoupling";
inline constexpr int32_t IsCouplingDefault = 0;
inline constexpr const char* IsCoupling0 = "IsCoupling0";
inline constexpr int32_t IsCoupling0Default = -1;
inline constexpr const char* IsCoupling1 = "IsCoupling1";
inline constexpr int32_t IsCoupling1Default = -1;
inline constexpr const char* NextCouplingTime = "NextCouplingTime";
inline constexpr const char* BornKittenTag = "BornKittenTag";
inline constexpr int32_t BornKittenTagDefault = 0;

// Mini-games.
inline std::string HighScore(const std::string& sceneName) {
    return sceneName + "_HighScore";
}
inline constexpr int32_t HighScoreDefault = 0;
inline constexpr const char* CurrentPlayer = "CurrentPlayer";
inline constexpr const char* Memory_Score = "Memory_Score";
inline constexpr int32_t Memory_ScoreDefault = 0;
inline constexpr const char* GameDrawLineCup = "GameDrawLineCup";
inline constexpr int32_t GameDrawLineCupDefault = 0;
inline constexpr const char* GameBreakBestScore = "GameBreakBestScore";
inline constexpr int32_t GameBreakBestScoreDefault = 0;
inline constexpr const char* PuzzleMusicVolume = "PuzzleMusicVolume";
inline constexpr float PuzzleMusicVolumeDefault = 1;
inline constexpr const char* PuzzleSoundVolume = "PuzzleSoundVolume";
inline constexpr float PuzzleSoundVolumeDefault = 1;
inline constexpr const char* PuzzleTextureName = "PuzzleTextureName";
inline constexpr const char* PuzzleTextureNameDefault = "1";
// The puzzle board reads the same key with its own default picture.
inline constexpr const char* PuzzleTextureNameBoardDefault = "Panda";
inline constexpr const char* SoundVolume = "SoundVolume";
inline constexpr const char* HIGHSCORE = "HIGHSCORE";
inline constexpr int32_t HIGHSCOREDefault = 0;
inline constexpr const char* MutePreference = "MutePreference";
inline constexpr int32_t MutePreferenceDefault = -1;
inline constexpr const char* bestScore = "bestScore";
inline constexpr int32_t bestScoreDefault = 0;
inline constexpr const char* sound = "sound";
inline constexpr int32_t soundDefault = 1;

// AI chat and cross-promotion.
inline std::string ChatKey(int n) {
    return "ChatKey_" + std::to_string(n);
}
inline std::string ChatValue(int n) {
    return "ChatValue_" + std::to_string(n);
}
inline constexpr const char* AdsFullIndex = "AdsFullIndex";
inline constexpr int32_t AdsFullIndexDefault = 0;
inline constexpr const char* UpdateAdsMoreTime = "UpdateAdsMoreTime";
inline constexpr const char* MoreGameLink = "MoreGameLink";
inline constexpr int32_t MoreGameLinkDefault = 0;

// Kept by the widget kit itself.
inline constexpr const char* Sound = "Sound";

}  // namespace pet::keys
