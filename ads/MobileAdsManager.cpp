/*
 * Loads and shows ads from two SDKs and moves the game to its next scene after a full-screen ad.
 * awake() configures both SDKs, and their reports fill Impl and the ready flags, which the
 * readiness queries combine with the start-date gates. A show call keeps the wanted scene in
 * NextSceneName until a close or completion handler reads it. Closes of primary ads only set
 * flags, which update() turns into events. SDK callbacks resolve a reference to the manager before
 * they touch it, so reports that arrive after it is gone change nothing.
 */
#include "ads/MobileAdsManager.h"

#include <algorithm>
#include <cstdio>

#include "ads/AdsSettings.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "progress/PrefsKeys.h"

namespace pet {
namespace {

using namespace pf::ads;

constexpr int64_t kTicksPerDay = 86'400 * pf::kTicksPerSecond;
// Seconds after which a load that never reported back stops blocking new requests: an interstitial
// load begun at second 100 holds them off until second 400.
constexpr float kInterstitialLoadGuard = 300;
constexpr float kRewardedLoadGuard = 600;
constexpr const char* kOwnVideo = "MobileAdsManager";

// "yyyy/M/d H:mm:ss", the form of the today setting (a date alone means midnight).
bool ParseLocalDateTime(const std::string& text, pf::DateTime& out) {
    pf::DateTime d;
    char tail = 0;
    // The number of converted fields tells the forms apart: "2023/3/1" gives 3 and a full
    // date-time 6. "2023/3/1 11:42" gives 5, and text after the seconds fills tail and gives 7, so
    // both are refused.
    int n = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second,
                        &tail);
    if (n != 3 && n != 6) return false;
    if (n == 3) d.hour = d.minute = d.second = 0;
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > pf::DateTime::daysInMonth(d.year, d.month) || d.hour < 0 || d.hour > 23 || d.minute < 0 ||
        d.minute > 59 || d.second < 0 || d.second > 59)
        return false;
    out = d;
    return true;
}

std::string FormatLocalDateTime(const pf::DateTime& d) {
    return fmt::format("{}/{}/{} {}:{:02}:{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// A listener handed in by a caller may be a component that is destroyed before the SDK
// reports; such a one is held weakly and skipped once gone.
template <class L>
class ListenerRef {
public:
    explicit ListenerRef(L* listener) : ptr_(listener) {
        if (const auto* o = dynamic_cast<const pf::Object*>(listener)) {
            life_ = o->weak_from_this();
            std::weak_ptr<const pf::Object> none;
            // An object that no shared_ptr owns yields an empty weak_ptr, which locks to null just
            // like an expired one. Comparing owners with an empty weak_ptr tells the two apart. An
            // untracked listener is returned as the raw pointer, so its caller must keep it alive
            // until the show is over.
            tracked_ = life_.owner_before(none) || none.owner_before(life_);
        }
    }
    L* get() const {
        if (!ptr_) return nullptr;
        if (tracked_) {
            auto o = life_.lock();
            if (!o || o->isDestroyed()) return nullptr;
        }
        return ptr_;
    }

private:
    L* ptr_;
    std::weak_ptr<const pf::Object> life_;
    bool tracked_ = false;
};

// Passes the secondary SDK's show reports on to an IVideoAdsShowListener. The target is looked up
// again at every report, because it may go away between the start of a video and its end.
class ShowForwarder final : public VideoShowListener {
public:
    explicit ShowForwarder(IVideoAdsShowListener* target) : target_(target) {}
    void onShowFailure(const std::string& placementId, ShowError error, const std::string& message) override {
        if (auto* t = target_.get()) t->OnVideoAdsShowFailure(placementId, error, message);
    }
    void onShowStart(const std::string& placementId) override {
        if (auto* t = target_.get()) t->OnVideoAdsShowStart(placementId);
    }
    void onShowClick(const std::string& placementId) override {
        if (auto* t = target_.get()) t->OnVideoAdsShowClick(placementId);
    }
    void onShowComplete(const std::string& placementId, ShowCompletionState state) override {
        if (auto* t = target_.get()) t->OnVideoAdsShowComplete(placementId, state);
    }

private:
    ListenerRef<IVideoAdsShowListener> target_;
};

void loadSceneInBackground(const std::string& name) {
    pf::sceneManager().loadSceneAsync(name);
}

void loadSceneNow(const std::string& name) {
    pf::sceneManager().loadScene(name);
}

// A placement the manager showed itself is no longer loaded, whatever the outcome.
void reloadShownPlacement(MobileAdsManager& manager, const std::string& placementId) {
    if (placementId == manager._videoAdUnitId) {
        manager._DefaultAdReady = false;
        manager.LoadVideoAd();
    } else if (placementId == manager._videoRewardAdUnitId) {
        manager._RewardAdReady = false;
        manager.LoadVideoRewardAd();
    }
}

}  // namespace

struct MobileAdsManager::Impl {
    // The manager as the secondary SDK's initialisation and load listener.
    class VideoListener final : public VideoInitListener, public VideoLoadListener {
    public:
        explicit VideoListener(MobileAdsManager& m) : manager_(m) {}
        void onInitializationComplete() override {
            if (auto* m = manager_.get()) {
                m->LoadVideoAd();
                m->LoadVideoRewardAd();
            }
        }
        void onInitializationFailed(InitializationError error, const std::string& message) override {
            pf::log::warning("Video ads initialization failed: {} - {}", errorName(error), message);
        }
        void onAdLoaded(const std::string& placementId) override {
            auto* m = manager_.get();
            if (!m) return;
            // The start-date gate is not applied here but in isDefaultAdReady() and
            // isRewardedAdReady(), so videos load before it opens.
            if (placementId == m->_videoAdUnitId) m->_DefaultAdReady = true;
            if (placementId == m->_videoRewardAdUnitId) m->_RewardAdReady = true;
        }
        void onAdFailedToLoad(const std::string& placementId, LoadError error, const std::string& message) override {
            pf::log::warning("Error loading Ad Unit: {} - {} - {}", placementId, errorName(error), message);
        }

    private:
        pf::Ref<MobileAdsManager> manager_;
    };

    std::shared_ptr<BannerView> bannerTop;
    std::shared_ptr<BannerView> bannerBottom;
    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<RewardedAd> rewardedAd;
    std::shared_ptr<VideoListener> videoListener;
    std::shared_ptr<ShowForwarder> ownShows;  // the manager's own video show listener
    bool initRequestsDue = false;             // primary SDK ready: the first requests run next update
    bool everyOtherInterstitial = false;
    bool active = false;  // this is the live manager, not a duplicate

    // The today setting parsed, refreshed when the text changes.
    std::string todayText;
    // 0 while the text is unreadable; gateOpenAfter tests todayReadable first, so that 0 is not
    // taken for a start date.
    int64_t todayTicks = 0;
    bool todayReadable = false;
    bool todayWarned = false;

    std::shared_ptr<BannerView>& banner(bool top) { return top ? bannerTop : bannerBottom; }

    // What sets the primary SDK's interstitial and rewarded ad apart; their request, load and
    // close path is one.
    template <class Ad>
    struct FullScreenKind {
        const char* name;  // as the show-failure line calls it
        float loadGuard;   // seconds a load in flight holds off a new request
        std::string MobileAdsManager::*adUnitId;
        bool MobileAdsManager::*loading;
        float MobileAdsManager::*loadStarted;
        bool MobileAdsManager::*closed;
        std::shared_ptr<Ad> Impl::*held;
        void (MobileAdsManager::*request)();
    };
    static const FullScreenKind<InterstitialAd> kInterstitial;
    static const FullScreenKind<RewardedAd> kRewarded;

    template <class Ad>
    static void requestFullScreen(MobileAdsManager& manager, const FullScreenKind<Ad>& kind);
};

// The values follow the field order of FullScreenKind. The loading and closed members are both
// bool, so swapping them would compile and break the load guard and the close event.
const MobileAdsManager::Impl::FullScreenKind<InterstitialAd> MobileAdsManager::Impl::kInterstitial{
    "interstitial",
    kInterstitialLoadGuard,
    &MobileAdsManager::InterstitalId,
    &MobileAdsManager::IsInterstitialLoading,
    &MobileAdsManager::beforeTime,
    &MobileAdsManager::IsInterstitialClosed,
    &Impl::interstitial,
    &MobileAdsManager::RequestInterstitial};

const MobileAdsManager::Impl::FullScreenKind<RewardedAd> MobileAdsManager::Impl::kRewarded{
    "rewarded ad",
    kRewardedLoadGuard,
    &MobileAdsManager::RewardAdId,
    &MobileAdsManager::IsRewardAdLoading,
    &MobileAdsManager::beforeRewardAdTime,
    &MobileAdsManager::IsRewardAdClosed,
    &Impl::rewardedAd,
    &MobileAdsManager::RequestRewardedAd};

// Loads a new ad of one kind and wires its close and its failed show to kind.request, so that each
// finished show starts the next load. A call that passes the guard gives up the ad held so far,
// even one that could still be shown.
template <class Ad>
void MobileAdsManager::Impl::requestFullScreen(MobileAdsManager& manager, const FullScreenKind<Ad>& kind) {
    float now = pf::Time::time();
    if (manager.*kind.loading && now - manager.*kind.loadStarted < kind.loadGuard) return;
    manager.*kind.loading = true;
    manager.*kind.loadStarted = now;
    if (auto& held = manager.impl_.get()->*kind.held) {
        held->destroy();
        held.reset();
    }
    pf::Ref<MobileAdsManager> self(&manager);
    const FullScreenKind<Ad>* k = &kind;  // the kinds are static
    Ad::load(manager.*kind.adUnitId, AdRequest{}, [self, k](std::shared_ptr<Ad> ad, std::optional<LoadAdError> error) {
        auto* loader = self.get();
        if (!loader) return;
        // Cleared before the error check, so that a failed load does not hold off the next request
        // for the rest of the guard time.
        loader->*k->loading = false;
        // No retry: the next interstitial is asked for by the next show attempt that finds
        // none, the next rewarded ad only after a close, so none until a restart.
        if (error || !ad) return;
        loader->impl_.get()->*k->held = ad;
        auto closed = [self, k] {
            auto* owner = self.get();
            if (!owner) return;
            // Opens the guard, or the request that follows could return without loading. The
            // closed flag set after it is picked up by update(), so handlers of the close event
            // run there and not inside the SDK's callback.
            owner->*k->loading = false;
            (owner->*k->request)();
            owner->*k->closed = true;
        };
        ad->closed.add(closed);
        // A show that fails ends like a close (with no reward earned), so that whoever waits
        // for the ad (a scene change, an action) goes on and the next ad loads.
        ad->showFailed.add([closed, k](const AdError& e) {
            pf::log::warning("MobileAdsManager: {} failed to show: {}", k->name, e.message);
            closed();
        });
    });
}

MobileAdsManager::MobileAdsManager() : impl_(std::make_unique<Impl>()) {
    BannerId = AdsSettings::BannerId;
    InterstitalId = AdsSettings::InterstitalId;
    RewardAdId = AdsSettings::RewardAdId;
    _videoAdUnitId = AdsSettings::VideoAdUnitId;
    _videoRewardAdUnitId = AdsSettings::VideoRewardAdUnitId;
    today = AdsSettings::Today;
    adsDelayTime = AdsSettings::AdsDelayTime;
    adsBannerDelayTime = AdsSettings::AdsBannerDelayTime;
    videoAdsDelatTime = AdsSettings::VideoAdsDelatTime;
}

MobileAdsManager::~MobileAdsManager() {
    if (Instance == this) Instance = nullptr;
}

// ---- Lifecycle

void MobileAdsManager::awake() {
    pf::log::info("Today: " + FormatLocalDateTime(pf::Time::now()));
    // A duplicate leaves before any SDK call and with active still false, so its onDestroy() tears
    // down no ads.
    if (Instance && Instance != this) {
        world().destroy(gameObject());
        return;
    }
    world().dontDestroyOnLoad(gameObject());
    Instance = this;
    impl_->active = true;
    impl_->everyOtherInterstitial = pf::device().productName() == AdsSettings::EveryOtherInterstitialTitle;

    // The callbacks write plain fields that update() and the show calls use without locks, so they
    // have to arrive on the main thread.
    PrimaryAds::setRaiseAdEventsOnMainThread(true);
    RequestConfiguration configuration;
    configuration.childDirected = ChildDirectedTag::No;
    const std::string& app = pf::device().applicationIdentifier();
    // A row without whileNotAdult gives Yes without reading the birthday; a row with it gives No
    // only for an adult. The birthday is read just this once, so it must be stored before awake()
    // runs.
    for (const auto& row : AdsSettings::ChildDirectedApps)
        if (row.applicationIdentifier == app)
            configuration.childDirected = row.whileNotAdult && IsAdult() ? ChildDirectedTag::No : ChildDirectedTag::Yes;
    // Set before initialize, and so before the first requests, which have to carry the tag.
    PrimaryAds::setRequestConfiguration(configuration);
    pf::Ref<MobileAdsManager> self(this);
    PrimaryAds::initialize([self](const InitializationStatus&) {
        if (auto* m = self.get()) m->impl_->initRequestsDue = true;
    });

    impl_->videoListener = std::make_shared<Impl::VideoListener>(*this);
    impl_->ownShows = std::make_shared<ShowForwarder>(this);
    InitVideoAds();
}

void MobileAdsManager::InitVideoAds() {
    MetaData privacy("privacy");
    privacy.set("mode", "app");
    VideoAds::setMetaData(privacy);
    VideoAds::initialize(std::string(AdsSettings::VideoGameId), false, impl_->videoListener);
}

void MobileAdsManager::update() {
    // Only the banners test their gate at this point. The full-screen ads load even before the
    // start date, and IsInterstitialReady() and IsRewardedAdReady() hold them back until then.
    if (impl_->initRequestsDue) {
        impl_->initRequestsDue = false;
        requestBanner(true);
        requestBanner(false);
        RequestInterstitial();
        RequestRewardedAd();
    }
    // The flag is cleared before the event is raised, so a close recorded while the handlers run
    // is kept for the next update.
    if (IsInterstitialClosed) {
        IsInterstitialClosed = false;
        InterstitialClosed();
    }
    if (IsRewardAdClosed) {
        IsRewardAdClosed = false;
        RewardAdClosed();
    }
}

void MobileAdsManager::onDestroy() {
    if (Instance == this) Instance = nullptr;
    if (!impl_->active) return;
    // Views the SDK put on screen go with the manager that owns them.
    for (bool top : {true, false})
        if (auto& view = impl_->banner(top)) {
            view->destroy();
            view.reset();
        }
    if (impl_->interstitial) impl_->interstitial->destroy();
    if (impl_->rewardedAd) impl_->rewardedAd->destroy();
}

// ---- Gates and readiness

bool MobileAdsManager::IsCanRequestAds() const {
    return gateOpenAfter(adsDelayTime);
}

bool MobileAdsManager::IsCanRequestAdsBanner() const {
    return gateOpenAfter(adsBannerDelayTime);
}

bool MobileAdsManager::IsCanRequestVideoAds() const {
    return gateOpenAfter(videoAdsDelatTime);
}

bool MobileAdsManager::gateOpenAfter(int32_t days) const {
    // Parses again only when the text has changed, so today can be set at run time. The empty()
    // test lets an empty setting in too; it would otherwise equal the initial todayText and skip
    // the warning.
    if (impl_->todayText != today || impl_->todayText.empty()) {
        pf::DateTime d;
        impl_->todayText = today;
        impl_->todayReadable = ParseLocalDateTime(today, d);
        impl_->todayTicks = impl_->todayReadable ? d.ticks() : 0;
        // Unreadable, the start date keeps every gate shut: no ad is safer than ads too early.
        if (!impl_->todayReadable && !impl_->todayWarned)
            pf::log::warning("MobileAdsManager: cannot read today \"{}\"; no ads are shown", today);
        impl_->todayWarned = impl_->todayWarned || !impl_->todayReadable;
    }
    // With today at 2023/3/1 11:42:16 and 3 days, the gate opens at 2023/3/4 11:42:16, that moment
    // included.
    return impl_->todayReadable && pf::Time::nowTicks() >= impl_->todayTicks + days * kTicksPerDay;
}

bool MobileAdsManager::IsInterstitialReady() const {
    return IsCanRequestAds() && impl_->interstitial && impl_->interstitial->canShowAd();
}

bool MobileAdsManager::IsRewardedAdReady() const {
    return IsCanRequestAds() && impl_->rewardedAd && impl_->rewardedAd->canShowAd();
}

// Differs from IsRewardedAdReady() only in the case of its first letter, but asks about the
// secondary SDK and uses that SDK's own gate.
bool MobileAdsManager::isRewardedAdReady() const {
    return IsCanRequestVideoAds() && _RewardAdReady;
}

bool MobileAdsManager::isDefaultAdReady() const {
    return IsCanRequestVideoAds() && _DefaultAdReady;
}

// ---- Full-screen ads

void MobileAdsManager::ShowInterstitialAds(std::string nextScene) {
    // Kept in a member because the handler that loads the scene runs long after this call returns.
    // The choice falls on the interstitial, then the default video, then the rewarded ad; with
    // none ready the scene loads at once. An empty name means no scene change.
    NextSceneName = std::move(nextScene);
    if (IsInterstitialReady()) {
        showReadyInterstitial();
        return;
    }
    if (isDefaultAdReady()) {
        RequestInterstitial();
        ShowSpecialVideo(NextSceneName);
        return;
    }
    if (IsRewardedAdReady()) {
        // A rewarded ad stands in for the interstitial; it grants nothing.
        RewardAdClosed.add(this, &MobileAdsManager::handleRewardedClosed);
        ShowRewardedAd();
        return;
    }
    RequestInterstitial();
    if (!NextSceneName.empty()) loadSceneInBackground(NextSceneName);
}

void MobileAdsManager::ShowVideoAds(std::string nextScene) {
    // Only the order differs: with no default video ready, the interstitial's order finds
    // none either and goes on exactly as it would here.
    if (!isDefaultAdReady()) {
        ShowInterstitialAds(std::move(nextScene));
        return;
    }
    NextSceneName = std::move(nextScene);
    RequestInterstitial();
    ShowSpecialVideo(NextSceneName);
}

void MobileAdsManager::showReadyInterstitial() {
    // The count moves only for that product, as && skips the increment otherwise. The first ready
    // ad makes it 1 and is shown, the second makes it 2 and is skipped; the skipped ad stays
    // loaded for the third turn.
    if (impl_->everyOtherInterstitial && ++showInterstitalNum % 2 == 0) {
        // The skipped turn: straight on to the scene.
        if (!NextSceneName.empty()) loadSceneNow(NextSceneName);
        return;
    }
    // Added before show() so that the close cannot be missed. The handler removes itself when it
    // runs, or every later close would load a scene again.
    InterstitialClosed.add(this, &MobileAdsManager::handleInterstitialClosed);
    impl_->interstitial->show();
}

void MobileAdsManager::handleInterstitialClosed() {
    InterstitialClosed.remove(this, &MobileAdsManager::handleInterstitialClosed);
    if (!NextSceneName.empty()) loadSceneInBackground(NextSceneName);
}

void MobileAdsManager::handleRewardedClosed() {
    RewardAdClosed.remove(this, &MobileAdsManager::handleRewardedClosed);
    if (!NextSceneName.empty()) loadSceneInBackground(NextSceneName);
}

void MobileAdsManager::ShowSpecialVideo(std::string nextScene) {
    NextSceneName = std::move(nextScene);
    // Tests the flag without the start-date gate, which ShowInterstitialAds and ShowVideoAds have
    // checked before they come here.
    if (_DefaultAdReady) {
        VideoAdsFinish = kOwnVideo;
        VideoAds::show(_videoAdUnitId, impl_->ownShows);
    } else if (!NextSceneName.empty()) {
        loadSceneNow(NextSceneName);
    }
}

void MobileAdsManager::ShowRewardedAd() {
    auto& ad = impl_->rewardedAd;
    if (!ad || !ad->canShowAd()) return;
    // Reset before each show and set only by the reward callback, so after the close it tells
    // whether this show earned its reward.
    IsRewardFinished = false;
    pf::Ref<MobileAdsManager> self(this);
    ad->show([self](const Reward&) {
        if (auto* m = self.get()) m->IsRewardFinished = true;
    });
}

void MobileAdsManager::ShowVideoRewardAds(IVideoAdsShowListener* showListener) {
    // Neither the gate nor the ready flag is tested, so the caller asks isRewardedAdReady() first.
    // The reports go to the caller's listener alone, so reloadShownPlacement does not run for this
    // show.
    VideoAds::show(_videoRewardAdUnitId, std::make_shared<ShowForwarder>(showListener));
}

void MobileAdsManager::ShowVideoAds(IVideoAdsShowListener* showListener) {
    VideoAds::show(_videoAdUnitId, std::make_shared<ShowForwarder>(showListener));
}

void MobileAdsManager::LoadVideoAd() {
    VideoAds::load(_videoAdUnitId, impl_->videoListener);
}

void MobileAdsManager::LoadVideoRewardAd() {
    VideoAds::load(_videoRewardAdUnitId, impl_->videoListener);
}

void MobileAdsManager::RequestInterstitial() {
    Impl::requestFullScreen(*this, Impl::kInterstitial);
}

void MobileAdsManager::RequestRewardedAd() {
    Impl::requestFullScreen(*this, Impl::kRewarded);
}

// ---- The manager's own videos

void MobileAdsManager::OnVideoAdsShowFailure(const std::string& adUnitId, ShowError error, const std::string& message) {
    pf::log::warning("Error showing Ad Unit {}: {} - {}", adUnitId, errorName(error), message);
    reloadShownPlacement(*this, adUnitId);
}

void MobileAdsManager::OnVideoAdsShowStart(const std::string&) {}

void MobileAdsManager::OnVideoAdsShowClick(const std::string&) {}

void MobileAdsManager::OnVideoAdsShowComplete(const std::string& adUnitId, ShowCompletionState) {
    reloadShownPlacement(*this, adUnitId);
    // Every completion state leads on to the scene. The marker is cleared afterwards, so that a
    // completion not started by ShowSpecialVideo loads none.
    if (VideoAdsFinish == kOwnVideo && !NextSceneName.empty()) loadSceneNow(NextSceneName);
    VideoAdsFinish = "";
}

// ---- Banners

void MobileAdsManager::requestBanner(bool top) {
    // With the gate shut no view is created, so ShowBannerAds finds none and asks again at its
    // next call.
    if (!IsCanRequestAdsBanner()) return;
    auto& view = impl_->banner(top);
    if (view) {
        // Hidden through setBannerVisible before it is destroyed, so that a visible banner raises
        // BannerHidden and layouts can take back its space.
        setBannerVisible(top, false);
        view->destroy();
        view.reset();
    }
    view = BannerView::create(BannerId, AdSize::anchoredAdaptive(AdSize::kFullWidth),
                              top ? AdPosition::Top : AdPosition::Bottom);
    pf::Ref<MobileAdsManager> self(this);
    // Runs on every refresh as well.
    view->loaded.add([self, top] {
        // Reads the wish flags when the load reports, not when it was requested, so a banner
        // hidden in the meantime stays hidden.
        if (auto* m = self.get()) m->setBannerVisible(top, top ? m->showBannerTop : m->showBannerDown);
    });
    view->load(AdRequest{});
}

void MobileAdsManager::setBannerVisible(bool top, bool visible) {
    auto view = impl_->banner(top);
    if (!view) return;
    bool was = view->isVisible();
    if (visible)
        view->show();
    else
        view->hide();
    // The events follow a change in what the view itself reports: showing a banner that is already
    // visible, as a refresh does, raises nothing.
    if (view->isVisible() == was) return;
    if (view->isVisible())
        BannerShown();
    else
        BannerHidden();
}

void MobileAdsManager::ShowBannerAds(int32_t anchor) {
    bool top;
    // The wish flag is set before a view need exist, because the loaded handler in requestBanner
    // reads it. Anchors other than 1 and 7 change nothing.
    if (anchor == 1) {
        top = true;
        showBannerTop = true;
    } else if (anchor == 7) {
        top = false;
        showBannerDown = true;
    } else {
        return;
    }
    if (!impl_->banner(top))
        requestBanner(top);  // shows itself once loaded
    else
        setBannerVisible(top, true);
}

void MobileAdsManager::HideBannerAds() {
    // Clearing the flags keeps the next refresh from showing the banners again. The views are
    // hidden but kept, so ShowBannerAds can bring them back without a new load.
    showBannerTop = false;
    showBannerDown = false;
    setBannerVisible(true, false);
    setBannerVisible(false, false);
}

float MobileAdsManager::BannerHight() const {
    const pf::Screen& s = pf::screen();
    if (s.width <= 0 || s.height <= 0 || s.dpi <= 0) return 0;
    float bannerPixels = adaptiveBannerHeightPx(s.height, s.dpi);
    float referenceWidth = s.width > s.height ? 800.0f : 480.0f;
    // Scales pixels to canvas units by width: on a 1080 x 1920 screen a banner of 180 pixels gives
    // 180 * 480 / 1080 = 80. A square screen counts as portrait.
    return bannerPixels * (referenceWidth / static_cast<float>(s.width));
}

bool MobileAdsManager::IsAdult() const {
    std::string text = pf::prefs().getString(keys::PlayerBirthday, keys::PlayerBirthdayDefault);
    if (text.empty()) return true;
    pf::DateTime birth;
    if (!pf::DateTime::parse(text, birth)) {
        // Unreadable: treat the player as a child, the careful side for ad requests.
        pf::log::warning("MobileAdsManager: cannot read PlayerBirthday \"{}\"", text);
        return false;
    }
    pf::DateTime now = pf::Time::now();
    // Counts calendar years, then takes one off if this year's birthday is still to come. Born on
    // 15 June 2006, on 1 March 2024 the difference is 18, but the birth date lies after 1 March
    // 2006, so the age is 17 and the player not an adult.
    int age = now.year - birth.year;
    // Today moved back by `age` years; 29 February becomes the 28th in a common year.
    pf::DateTime back{now.year - age, now.month, 1, 0, 0, 0, 0};
    back.day = std::min(now.day, pf::DateTime::daysInMonth(back.year, back.month));
    if (birth.ticks() > back.ticks()) --age;
    return age > 17;
}

}  // namespace pet
