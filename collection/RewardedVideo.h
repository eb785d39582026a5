#pragma once
// Rewarded videos for coins as the collection screens offer them: the reward, whether a video
// is ready, and settling each video at most once.
#include <cstdint>
#include <string>

#include "ads/MobileAdsManager.h"

namespace pet::rewarded {

inline constexpr int32_t kVideoCoins = 50;

// Either network has a rewarded video ready.
bool eitherReady();

// One screen's videos: a reward is paid only for a video this screen started and has not been
// paid for, so a late or repeated report pays nothing.
class Ledger {
public:
    // Shows the secondary network's video with `listener`; false when none is ready.
    bool showSecondary(IVideoAdsShowListener* listener);
    // Shows the primary network's video; `subscribe` is called once per show.
    template <class T>
    bool showPrimary(T* screen, void (T::*onClosed)()) {
        MobileAdsManager* ads = MobileAdsManager::Instance;
        if (!ads || !ads->IsRewardedAdReady()) return false;
        if (!primaryPending_) ads->RewardAdClosed.add(screen, onClosed);
        primaryPending_ = true;
        ads->ShowRewardedAd();
        return true;
    }
    // The secondary report: true when it pays. Whatever it says, the ready flag clears and the
    // next video loads.
    bool settleSecondary(pf::ads::ShowCompletionState state);
    // The primary close: true when it pays; unsubscribes.
    template <class T>
    bool settlePrimary(T* screen, void (T::*onClosed)()) {
        MobileAdsManager* ads = MobileAdsManager::Instance;
        if (ads) ads->RewardAdClosed.remove(screen, onClosed);
        const bool pays = primaryPending_ && ads && ads->IsRewardFinished;
        primaryPending_ = false;
        return pays;
    }
    // A secondary show that failed: logged with the screens' line, nothing paid.
    void failedSecondary(const std::string& adUnitId, pf::ads::ShowError error, const std::string& message);

private:
    bool secondaryPending_ = false;
    bool primaryPending_ = false;
};

}  // namespace pet::rewarded
