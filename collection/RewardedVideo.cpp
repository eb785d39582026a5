/*
 * Starts rewarded videos and decides whether a report of one earns coins, using a pending flag per
 * network that a show sets and a settlement or failure clears.
 */
#include "collection/RewardedVideo.h"

#include "platform/log/log.h"

namespace pet::rewarded {

bool eitherReady() {
    const MobileAdsManager* ads = MobileAdsManager::Instance;
    // The two calls differ in their first letter's case: the lowercase one is the secondary
    // network, the uppercase one the primary.
    return ads && (ads->isRewardedAdReady() || ads->IsRewardedAdReady());
}

bool Ledger::showSecondary(IVideoAdsShowListener* listener) {
    MobileAdsManager* ads = MobileAdsManager::Instance;
    if (!ads || !ads->isRewardedAdReady()) return false;
    secondaryPending_ = true;
    ads->ShowVideoRewardAds(listener);
    return true;
}

bool Ledger::settleSecondary(pf::ads::ShowCompletionState state) {
    // Read before the flag is cleared below, so a second COMPLETED report yields false.
    const bool pays = secondaryPending_ && state == pf::ads::ShowCompletionState::COMPLETED;
    if (!secondaryPending_)
        pf::log::warning("rewarded video: a report for a video this screen did not start; no coins");
    secondaryPending_ = false;
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        ads->_RewardAdReady = false;
        ads->LoadVideoRewardAd();
    }
    return pays;
}

void Ledger::failedSecondary(const std::string& adUnitId, pf::ads::ShowError error, const std::string& message) {
    secondaryPending_ = false;
    pf::log::info("Error showing Ad Unit {}: {} - {}", adUnitId, pf::ads::errorName(error), message);
}

}  // namespace pet::rewarded
