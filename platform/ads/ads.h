#pragma once
// Stand-ins for the two mobile ad SDKs the game uses, on a simulated ad network.
//
// The primary SDK serves banners, interstitials and rewarded ads; the secondary one serves
// video placements (a skippable default video and a rewarded video). Like real SDKs they
// answer from outside the frame: the network keeps its own unscaled clock, advanced by
// tick() at the end of each frame, and posts every callback to a queue that pump() drains
// on the main loop at the start of the next frame. No callback ever runs inside the call
// that caused it.
//
// The network decides per kind of ad whether a load fills, how long it takes, and what the
// user does with a full-screen ad. While a full-screen ad is up, a card named after its
// kind ("InterstitialAd", "RewardedAd", "DefaultVideoAd", "RewardedVideoAd") covers the
// screen UI, titled with the kind and counting down showSeconds; a click on it completes the
// ad, its close button "AdClose" closes it (skips the default video) while the countdown runs
// and completes it after. Headless (autoUser) the configured action happens showSeconds after
// the show. As on a phone, the app loses the focus and pauses while the ad is up (posted
// like any callback: focus, then pause; resume, then focus, before the ad's close reports),
// and the ad takes every key and touch: the back key acts as its close button. Banners are full-width rects "BannerTop"
// and "BannerBottom", active while the view is visible.
//
// Trace lines "ad KIND WORD", KIND = banner | interstitial | rewarded | video | rewardedVideo:
//   loaded, nofill  a load answered with or without an ad
//   show            a full-screen ad went up; a banner became visible
//   hide            a banner became invisible
//   reward          the user earned the reward (watched a rewarded ad or video to the end)
//   close           a full-screen ad went away
//   fail            a show failed
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"

namespace pf {

class GameObject;
class Input;
class World;
namespace ui {
class Text;
}

namespace ads {

class AdNetwork;

// ---- The network's knobs

enum class AdKind { Banner, Interstitial, Rewarded, DefaultVideo, RewardedVideo };
inline constexpr int kAdKindCount = 5;
// "banner", "interstitial", "rewarded", "video", "rewardedVideo".
std::string_view adKindName(AdKind kind);
std::optional<AdKind> adKindFromName(std::string_view name);

// What the user does with a full-screen ad: watches it to the end, skips it, closes it
// early, or the show itself fails.
enum class UserAction { Complete, Skip, Close, Fail };
std::string_view userActionName(UserAction action);  // "complete", "skip", "close", "fail"
std::optional<UserAction> userActionFromName(std::string_view name);

struct KindSettings {
    bool fill = true;
    float latency = 0.5f;  // seconds from a load request to its answer
    UserAction user = UserAction::Complete;
};

struct NetworkSettings {
    std::array<KindSettings, kAdKindCount> kinds{};
    float showSeconds = 2;            // a full-screen ad stays up this long before the user acts
    bool autoUser = true;             // false (desktop): only a click on the card ends a show
    float initSeconds = 0;            // until an SDK reports that it is initialised
    bool videoInitFails = false;      // the secondary SDK reports a failed initialisation
    float bannerRefreshSeconds = 60;  // a loaded banner loads a new ad this often; 0: never
    // Secondary placements by id, as the network's dashboard would list them. An id not
    // listed is a rewarded video when it contains "reward" (any case), else a default video.
    std::map<std::string, AdKind> placements;
    // Takes requests and never answers or shows anything: the fallback of a world without one.
    bool inert = false;

    KindSettings& of(AdKind kind) { return kinds[static_cast<size_t>(kind)]; }
    const KindSettings& of(AdKind kind) const { return kinds[static_cast<size_t>(kind)]; }
};

// ---- Primary SDK

enum class ChildDirectedTag { Unspecified = -1, No = 0, Yes = 1 };

struct RequestConfiguration {
    ChildDirectedTag childDirected = ChildDirectedTag::Unspecified;
};

struct InitializationStatus {
    bool ready = true;
};

// The game sends empty requests only.
struct AdRequest {};

// Error codes of the primary SDK.
inline constexpr int kErrorInternal = 0;
inline constexpr int kErrorInvalidRequest = 1;
inline constexpr int kErrorNoFill = 3;
inline constexpr int kErrorAdAlreadyUsed = 4;  // show of an ad that was shown or destroyed
inline constexpr int kErrorAnotherAdShowing = 5;

struct AdError {
    int code = kErrorInternal;
    std::string message;
};
using LoadAdError = AdError;

struct Reward {
    std::string type = "reward";
    double amount = 1;
};

class PrimaryAds {
public:
    static void setRaiseAdEventsOnMainThread(bool on);
    static void setRequestConfiguration(const RequestConfiguration& configuration);
    // The callback arrives on a later frame, once the SDK is ready.
    static void initialize(std::function<void(const InitializationStatus&)> onComplete);
};

// Density-independent units.
struct AdSize {
    static constexpr int kFullWidth = -1;
    int width = 320;
    int height = 50;
    bool adaptive = false;

    // The anchored adaptive size for the current orientation; kFullWidth spans the screen.
    static AdSize anchoredAdaptive(int width = kFullWidth) { return {width, 0, true}; }
};

// The height a full-width adaptive banner takes on a screen of this many pixels at this dpi:
// 32, 50 or 90 density-independent units by the screen's height. The game's layout makes room
// by the same number, so there is only this one.
float adaptiveBannerHeightPx(int screenHeightPx, float dpi);

enum class AdPosition { Top, Bottom };

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    // Created hidden-until-loaded: a new view shows itself when its first ad arrives.
    static std::shared_ptr<BannerView> create(std::string adUnitId, AdSize size, AdPosition position);

    void load(const AdRequest& request);
    void show();
    void hide();
    void destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const { return loaded_; }
    bool isVisible() const { return visible_; }
    bool isDestroyed() const { return destroyed_; }
    float heightInPixels() const { return heightPx_; }
    float widthInPixels() const { return widthPx_; }

    Event<> loaded;  // every filled load, the automatic refreshes included
    Event<const LoadAdError&> loadFailed;

    struct Key {};  // construction goes through create()
    BannerView(Key, std::string adUnitId, AdSize size, AdPosition position);

private:
    friend class AdNetwork;
    void requestAd(AdNetwork& net);
    void updateVisual();

    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    Ref<GameObject> rect_;
    float heightPx_ = 0, widthPx_ = 0;
    uint64_t generation_ = 0;  // a newer load() retires the refreshes of older ones
    bool wantShown_ = true;
    bool loaded_ = false;
    bool visible_ = false;
    bool destroyed_ = false;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    // Exactly one of (ad, error) is set.
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<LoadAdError> error)>;
    static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);

    bool canShowAd() const { return !shown_ && !destroyed_; }
    void show();
    void destroy() { destroyed_ = true; }
    const std::string& adUnitId() const { return adUnitId_; }

    Event<> opened;
    Event<> closed;
    Event<const AdError&> showFailed;

    struct Key {};
    InterstitialAd(Key, std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

private:
    std::string adUnitId_;
    bool shown_ = false;
    bool destroyed_ = false;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<LoadAdError> error)>;
    static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);

    bool canShowAd() const { return !shown_ && !destroyed_; }
    // onReward runs before closed when the user watched to the end.
    void show(std::function<void(const Reward&)> onReward);
    void destroy() { destroyed_ = true; }
    const std::string& adUnitId() const { return adUnitId_; }

    Event<> opened;
    Event<> closed;
    Event<const AdError&> showFailed;

    struct Key {};
    RewardedAd(Key, std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

private:
    std::string adUnitId_;
    bool shown_ = false;
    bool destroyed_ = false;
};

// ---- Secondary (video) SDK. Error and state names are what the game logs

enum class InitializationError { INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
enum class LoadError { INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT };
enum class ShowError {
    NOT_INITIALIZED,
    NOT_READY,
    VIDEO_PLAYER_ERROR,
    INVALID_ARGUMENT,
    NO_CONNECTION,
    ALREADY_SHOWING,
    INTERNAL_ERROR
};
enum class ShowCompletionState : int32_t { SKIPPED = 0, COMPLETED = 1, UNKNOWN = 2 };

std::string_view errorName(InitializationError error);
std::string_view errorName(LoadError error);
std::string_view errorName(ShowError error);
std::string_view stateName(ShowCompletionState state);

class MetaData {
public:
    explicit MetaData(std::string category) : category_(std::move(category)) {}
    void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    const std::string& category() const { return category_; }
    const std::map<std::string, std::string>& values() const { return values_; }

private:
    std::string category_;
    std::map<std::string, std::string> values_;
};

class VideoInitListener {
public:
    virtual ~VideoInitListener() = default;
    virtual void onInitializationComplete() = 0;
    virtual void onInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class VideoLoadListener {
public:
    virtual ~VideoLoadListener() = default;
    virtual void onAdLoaded(const std::string& placementId) = 0;
    virtual void onAdFailedToLoad(const std::string& placementId, LoadError error, const std::string& message) = 0;
};

class VideoShowListener {
public:
    virtual ~VideoShowListener() = default;
    virtual void onShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
    virtual void onShowStart(const std::string& placementId) = 0;
    virtual void onShowClick(const std::string& placementId) = 0;
    virtual void onShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

// Listeners are shared: the SDK keeps each one until it has made its last report.
class VideoAds {
public:
    static void setMetaData(const MetaData& metaData);
    static void initialize(const std::string& gameId, bool testMode, std::shared_ptr<VideoInitListener> listener);
    static bool isInitialized();
    // A placement stays loaded until it is shown. A load while one for the same placement is
    // in flight joins it: one request, every listener hears the answer. A show that fails
    // after taking the placement loads it again for the listener of its last load.
    static void load(const std::string& placementId, std::shared_ptr<VideoLoadListener> listener);
    static void show(const std::string& placementId, std::shared_ptr<VideoShowListener> listener);
};

// ---- The simulated network: a service the runtime owns (world.service<AdNetwork>())

class AdNetwork {
public:
    static constexpr int kCardSortOrder = 32767;  // above every scene canvas
    static constexpr int kBannerSortOrder = 32000;

    explicit AdNetwork(World& world, NetworkSettings settings = {});
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    NetworkSettings& settings() { return settings_; }
    const NetworkSettings& settings() const { return settings_; }
    // The runner's knobs; no kind means every kind. They apply to requests made afterwards.
    void setFill(bool on, std::optional<AdKind> kind = std::nullopt);
    void setLatency(float seconds, std::optional<AdKind> kind = std::nullopt);
    void setUserAction(UserAction action, std::optional<AdKind> kind = std::nullopt);

    // Start of each frame, on the main loop: runs the callbacks posted since the last pump,
    // in the order they were posted. Callbacks posted meanwhile wait for the next pump.
    void pump();
    // End of each frame: the network's clock moves by unscaled seconds; loads answer and
    // users act when their time has come.
    void tick(double unscaledDelta);

    double time() const { return time_; }
    // The kind of the full-screen ad up now.
    std::optional<AdKind> showing() const;
    // The user taps the card: the ad counts as watched to the end. False when none is up.
    bool clickCard();
    // The user does `action` with the ad up now. False when none is up.
    bool act(UserAction action);
    // The runtime hands over a frame's input once the UI has had it, while an ad was up at its
    // start: the back key closes the ad as its close button does; the game sees none of it.
    void takeInput(Input& input);

    // What the SDKs were told.
    bool raiseAdEventsOnMainThread() const { return mainThreadEvents_; }
    const RequestConfiguration& requestConfiguration() const { return requestConfiguration_; }
    bool primaryInitialized() const { return primaryInitialized_; }
    bool videoInitialized() const { return videoInitialized_; }
    const std::string& videoGameId() const { return videoGameId_; }
    bool videoTestMode() const { return videoTestMode_; }
    // The value set under category/key through VideoAds::setMetaData.
    std::optional<std::string> metaData(const std::string& category, const std::string& key) const;
    int loadRequests(AdKind kind) const { return loadRequests_[static_cast<size_t>(kind)]; }
    AdKind placementKind(const std::string& placementId) const;
    bool placementLoaded(const std::string& placementId) const { return loadedPlacements_.contains(placementId); }
    size_t pendingCallbacks() const { return posted_.size(); }

private:
    friend class PrimaryAds;
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardedAd;
    friend class VideoAds;

    struct Timer {
        double due;
        uint64_t seq;
        std::function<void()> fire;
    };
    // How a full-screen ad ends: (user action, whether it ended by a click on the card).
    using Finish = std::function<void(UserAction, bool clicked)>;
    struct Show {
        AdKind kind;
        Ref<GameObject> card;
        double due;
        Finish finish;
        Ref<ui::Text> countdown;
    };

    void post(std::function<void()> callback);
    void after(double seconds, std::function<void()> fire);
    // Asks the network for an ad of `kind`; `answer(filled)` runs on the main loop.
    void requestLoad(AdKind kind, std::function<void(bool filled)> answer);
    bool beginShow(AdKind kind, Finish finish);
    // A primary-SDK show: up, or a posted failure when it cannot be.
    bool showFullScreen(AdKind kind, bool canShow, std::function<void(const AdError&)> failed,
                        std::function<void()> opened, Finish finish);
    void endShow(UserAction action, bool clicked);
    void pressClose();  // the card's close button, or the back key
    // The app behind the ad loses (false) or regains the focus, with its pause.
    void postAppFocus(bool focused);
    void updateCountdown();
    GameObject& bannerRoot();
    GameObject* makeBannerRect(AdPosition position, float heightPx);

    World& world_;
    NetworkSettings settings_;
    double time_ = 0;
    uint64_t timerSeq_ = 0;
    std::vector<Timer> timers_;
    std::vector<std::function<void()>> posted_;
    std::optional<Show> show_;
    bool appPaused_ = false;  // this network paused the app for its ad
    Ref<GameObject> bannerRoot_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // card clicks after the network is gone do nothing
    std::array<int, kAdKindCount> loadRequests_{};

    bool mainThreadEvents_ = false;
    RequestConfiguration requestConfiguration_;
    bool primaryInitRequested_ = false;
    bool primaryInitialized_ = false;
    std::map<std::string, std::map<std::string, std::string>> metaData_;
    std::string videoGameId_;
    bool videoTestMode_ = false;
    bool videoInitRequested_ = false;
    bool videoInitialized_ = false;
    std::set<std::string> loadedPlacements_;
    std::map<std::string, std::vector<std::shared_ptr<VideoLoadListener>>> placementLoads_;  // in flight
    std::map<std::string, std::shared_ptr<VideoLoadListener>> placementListeners_;           // of the last load
};

// The current world's network (the runtime registers it with world.setService).
// Fallback (World::serviceOr): an inert network owned by the world; requests are never answered.
AdNetwork& network();

}  // namespace ads
}  // namespace pf
