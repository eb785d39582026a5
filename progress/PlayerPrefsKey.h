#pragma once
// Static access to the persisted progress (needs, coins), the two over-UI tests every
// home-scene button handler consults, and the statics that live for one run.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math/math.h"
#include "progress/SceneNames.h"

namespace pet {

class PlayerPrefsKey {
public:
    enum class PlayerState : int32_t { Stand, Agent, Control };

    // Need values 0 … 100: writes are clamped, reads are not.
    static int32_t HungerValue();
    static void HungerValue(int32_t value);
    static int32_t SleepValue();
    static void SleepValue(int32_t value);
    static int32_t HappyValue();
    static void HappyValue(int32_t value);

    static int32_t GetGameCoins();
    // Never stores less than 0; no upper limit.
    static void AddGameCoins(int32_t Coins);

    // The widget kit's UI camera, cast at the pointer, hits a widget.
    static bool IsMouseOverUI();
    // The engine UI reports the pointer over an element, or less than 0.5 s of game time
    // has passed since MoreCloseTime.
    static bool IsPointerOverScreenUI();

    // Statics of one run; every start begins with these values.
    static inline bool IsFirstLoad = true;
    static inline bool IsShowAdsBefore = false;
    static inline bool IsShowNativeMore = false;
    static inline int32_t GameSceneAdsShowNum = 0;
    static inline int32_t GameSceneAdsShowNumMax = 2;
    static inline float MoreCloseTime = 0;
    static inline bool isShowFullAds = false;
    static inline int32_t WeatherID = 0;
    static inline bool IsAutoWeather = true;
    static inline bool Sound_state = false;
    static inline std::string _sceneToLoad = sceneNames::GameScene;
    static inline bool IsShowLoadingAds = false;
    static inline pf::Rect SaveArea{};
    static inline PlayerState CurrentState = PlayerState::Control;

    // Puts every run static back to its initial value (tests, and a fresh run).
    static void resetRunStatics();

    // Tick timestamp: decimal text of 100-ns ticks since 0001-01-01, local time.
    static int64_t nowTicks();
    static std::string tickText(int64_t ticks);
    // The stored stamp. A missing one reads as `now`; one that does not parse is replaced by
    // `now` with a warning, so that whatever counts from it starts again instead of standing still.
    static int64_t readTicks(std::string_view key, int64_t now);
    static void writeTicksNow(const std::string& key);
    // Birthday text: yyyy-MM-ddT00:00:00.0000000, no zone.
    static std::string birthdayText(int year, int month, int day);
};

}  // namespace pet
