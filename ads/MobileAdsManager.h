#pragma once
// The one long-lived ad manager: banners, interstitials and rewarded ads from the primary
// SDK, default and rewarded videos from the secondary SDK, start-date gates, and the
// "closed" callbacks turned into events on the main loop. Reached through Instance.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/event.h"
#include "platform/core/world.h"

namespace pet {

// What a screen that shows a secondary-SDK video with its own listener implements.
class IVideoAdsShowListener {
public:
    virtual ~IVideoAdsShowListener() = default;
    virtual void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                       const std::string& message) = 0;
    virtual void OnVideoAdsShowStart(const std::string& adUnitId) = 0;
    virtual void OnVideoAdsShowClick(const std::string& adUnitId) = 0;
    virtual void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) = 0;
};

class MobileAdsManager : public pf::Component, public IVideoAdsShowListener {
public:
    // Parameterless callback lists.
    using EventHandler = pf::Event<>;

    // The live manager; a later duplicate leaves it alone, and it clears when its object goes.
    static inline MobileAdsManager* Instance = nullptr;

    // Settings (build settings; see AdsSettings.h for the values of this build).
    std::string BannerId;
    std::string InterstitalId;
    std::string RewardAdId;
    std::string _videoAdUnitId;
    std::string _videoRewardAdUnitId;
    std::string today = "2023/3/1 11:42:16";  // local date-time "yyyy/M/d H:mm:ss"
    int32_t adsDelayTime = 3;
    int32_t adsBannerDelayTime = 3;
    int32_t videoAdsDelatTime = 3;

    // State.
    bool showBannerTop = false;
    bool showBannerDown = false;
    bool IsInterstitialLoading = false;
    float beforeTime = 0;
    bool IsRewardAdLoading = false;
    float beforeRewardAdTime = 0;
    bool IsRewardFinished = false;
    bool IsInterstitialClosed = false;
    bool IsRewardAdClosed = false;
    std::string NextSceneName;
    std::string VideoAdsFinish;
    bool _DefaultAdReady = false;
    bool _RewardAdReady = false;
    // Ready interstitials met so far, for the product that shows only every second one.
    int32_t showInterstitalNum = 0;

    EventHandler InterstitialClosed;
    EventHandler RewardAdClosed;
    // Raised when a banner view becomes visible or invisible, so that layouts can make room.
    EventHandler BannerShown;
    EventHandler BannerHidden;

    MobileAdsManager();
    ~MobileAdsManager() override;

    // Readiness queries.
    bool IsInterstitialReady() const;
    bool IsRewardedAdReady() const;  // primary SDK
    bool isRewardedAdReady() const;  // secondary SDK
    bool isDefaultAdReady() const;   // secondary SDK

    void ShowInterstitialAds(std::string nextScene);
    void ShowVideoAds(std::string nextScene);
    void ShowSpecialVideo(std::string nextScene);
    void ShowRewardedAd();
    void ShowVideoRewardAds(IVideoAdsShowListener* showListener);
    void ShowVideoAds(IVideoAdsShowListener* showListener);
    void LoadVideoAd();
    void LoadVideoRewardAd();
    void RequestInterstitial();
    void RequestRewardedAd();
    void ShowBannerAds(int32_t anchor);  // 1 upper-centre (top), 7 lower-centre (bottom)
    void HideBannerAds();
    // The banner's height in units of a reference canvas 800 wide in landscape, 480 in portrait.
    float BannerHight() const;
    // From "PlayerBirthday"; true when none is stored.
    bool IsAdult() const;
    // The secondary SDK's start-date gate (screens test it before offering its video).
    bool IsCanRequestVideoAds() const;

    // The manager's own video listener.
    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

private:
    void awake() override;
    void update() override;
    void onDestroy() override;

    bool IsCanRequestAds() const;
    bool IsCanRequestAdsBanner() const;
    bool gateOpenAfter(int32_t days) const;  // the three gates; shut while today is unreadable
    void InitVideoAds();
    void requestBanner(bool top);
    void setBannerVisible(bool top, bool visible);
    void showReadyInterstitial();
    void handleInterstitialClosed();
    void handleRewardedClosed();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pet
