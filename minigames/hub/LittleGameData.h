#pragma once
// Counters the mini-games share for as long as the app runs.
#include <cstdint>

namespace pet {

struct LittleGameData {
    static inline int32_t Game_BreakOut_Ads_Num = 0;
    static inline int32_t Game_Car_Ads_Num = 0;
    static inline float Game_Start_Time = 0;
};

}  // namespace pet
