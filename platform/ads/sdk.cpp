// The two SDK stand-ins. Every answer goes through the network: a timer for what takes time,
// the callback queue for what the game hears, so nothing is reported inside the call.
#include <algorithm>

#include "platform/ads/ads.h"
#include "platform/ads/internal.h"
#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/log/log.h"

namespace pf::ads {

namespace {
// Density-independent units are pixels at 160 dpi; a screen that reports no dpi counts as that.
float pixelsPerDp(float dpi) {
    return dpi > 0 ? dpi / 160.0f : 1.0f;
}
}  // namespace

// The three heights are chosen in dp and turned back into pixels. 1920 pixels at 320 dpi is a
// scale of 2 and 960 dp, so 90 units and 180 pixels; both limits are exclusive, so exactly 720 dp
// gives 50.
float adaptiveBannerHeightPx(int screenHeightPx, float dpi) {
    float scale = pixelsPerDp(dpi);
    float heightDp = static_cast<float>(screenHeightPx) / scale;
    float units = heightDp > 720 ? 90.0f : heightDp > 400 ? 50.0f : 32.0f;
    return units * scale;
}

// ---- Primary SDK

void PrimaryAds::setRaiseAdEventsOnMainThread(bool on) {
    network().mainThreadEvents_ = on;
}

void PrimaryAds::setRequestConfiguration(const RequestConfiguration& configuration) {
    network().requestConfiguration_ = configuration;
}

// If already initialized the answer is posted at once; otherwise it waits initSeconds. Calls made
// before the first one finishes get a timer and a completion each, as the flag is set when a timer
// fires.
void PrimaryAds::initialize(std::function<void(const InitializationStatus&)> onComplete) {
    AdNetwork* net = &network();
    auto report = [net, onComplete = std::move(onComplete)] {
        net->primaryInitialized_ = true;
        if (onComplete) net->post([onComplete] { onComplete(InitializationStatus{}); });
    };
    if (net->primaryInitialized_) {
        report();
        return;
    }
    net->primaryInitRequested_ = true;
    net->after(net->settings_.initSeconds, std::move(report));
}

// ---- Banners

std::shared_ptr<BannerView> BannerView::create(std::string adUnitId, AdSize size, AdPosition position) {
    auto view = std::make_shared<BannerView>(Key{}, std::move(adUnitId), size, position);
    AdNetwork& net = network();
    const Screen& s = screenOf(net.world_);
    float scale = pixelsPerDp(s.dpi);
    // Full width is already in pixels, while fixed sizes are dp and get scaled: 320 x 50 on a 320
    // dpi screen becomes 640 x 100.
    view->widthPx_ =
        size.width == AdSize::kFullWidth ? static_cast<float>(s.width) : static_cast<float>(size.width) * scale;
    view->heightPx_ = size.adaptive ? adaptiveBannerHeightPx(s.height, s.dpi) : static_cast<float>(size.height) * scale;
    view->rect_ = net.makeBannerRect(position, view->heightPx_);
    return view;
}

BannerView::BannerView(Key, std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

void BannerView::load(const AdRequest&) {
    if (destroyed_) return;
    // A new load makes earlier ones stale: their answers and refresh timers carry the old number
    // and are ignored, so two refresh chains don't run side by side.
    ++generation_;
    requestAd(network());
}

void BannerView::requestAd(AdNetwork& net) {
    // The pending work holds the view weakly, so a view the game has let go is not kept alive by
    // its refresh timer.
    std::weak_ptr<BannerView> weak = weak_from_this();
    uint64_t generation = generation_;
    AdNetwork* n = &net;
    net.requestLoad(AdKind::Banner, [weak, generation, n](bool filled) {
        auto self = weak.lock();
        if (!self || self->destroyed_ || self->generation_ != generation) return;
        if (filled) {
            self->loaded_ = true;
            // The handlers run before updateVisual(), so a show(), hide() or destroy() made from
            // them is already in the flags it reads.
            self->loaded();
            self->updateVisual();
        } else {
            self->loadFailed(LoadAdError{kErrorNoFill, "No fill."});
        }
        // destroyed_ is tested again because a handler may have destroyed the view. A failed first
        // load stops here, but once an ad has loaded the chain goes on even after a no-fill
        // answer.
        if (self->destroyed_ || !self->loaded_ || n->settings_.bannerRefreshSeconds <= 0) return;
        // A banner on screen keeps loading new ads by itself.
        n->after(n->settings_.bannerRefreshSeconds, [weak, generation, n] {
            auto view = weak.lock();
            if (view && !view->destroyed_ && view->generation_ == generation) view->requestAd(*n);
        });
    });
}

void BannerView::show() {
    if (destroyed_) return;
    // Before an ad has loaded this just records the wish; requestAd() makes the banner visible
    // when one arrives.
    wantShown_ = true;
    updateVisual();
}

void BannerView::hide() {
    if (destroyed_) return;
    wantShown_ = false;
    updateVisual();
}

void BannerView::destroy() {
    if (destroyed_) return;
    // Set before updateVisual(), which then works out not visible, hides the rect and traces
    // "hide" if it was up. The rect can be released after that.
    destroyed_ = true;
    updateVisual();
    if (GameObject* r = rect_.get()) r->world().destroy(*r);
    rect_.reset();
}

void BannerView::updateVisual() {
    bool visible = wantShown_ && loaded_ && !destroyed_;
    // Acts on changes alone, so a refresh of a visible banner or a second show() leaves no extra
    // trace line.
    if (visible == visible_) return;
    visible_ = visible;
    if (GameObject* r = rect_.get()) r->setActive(visible);
    traceAd(AdKind::Banner, visible ? "show" : "hide");
}

// ---- Interstitials and rewarded ads

void InterstitialAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback callback) {
    AdNetwork* net = &network();
    if (!callback) return;
    // A bad id is still answered through the queue, but it makes no network request and so isn't
    // counted by requestLoad().
    if (adUnitId.empty()) {
        net->post([callback] { callback(nullptr, LoadAdError{kErrorInvalidRequest, "Invalid ad unit id."}); });
        return;
    }
    net->requestLoad(AdKind::Interstitial, [adUnitId, callback](bool filled) {
        if (filled)
            callback(std::make_shared<InterstitialAd>(Key{}, adUnitId), std::nullopt);
        else
            callback(nullptr, LoadAdError{kErrorNoFill, "No fill."});
    });
}

void InterstitialAd::show() {
    AdNetwork* net = &network();
    // The callbacks hold self, so the ad object lives until the last of them has run, even if the
    // game drops it.
    auto self = shared_from_this();
    // Asked before shown_ is set, since asking afterwards could refuse this very show. With
    // another ad up shown_ stays as it was, and the ad can be shown later.
    bool canShow = canShowAd();
    if (canShow && !net->showing()) shown_ = true;  // a failed show uses the ad up too
    net->showFullScreen(
        AdKind::Interstitial, canShow, [self](const AdError& e) { self->showFailed(e); }, [self] { self->opened(); },
        [net, self](UserAction, bool) {
            traceAd(AdKind::Interstitial, "close");
            // endShow() has queued the app's return before calling this, so closed() reaches the
            // game after the resume.
            net->post([self] { self->closed(); });
        });
}

void RewardedAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback callback) {
    AdNetwork* net = &network();
    if (!callback) return;
    if (adUnitId.empty()) {
        net->post([callback] { callback(nullptr, LoadAdError{kErrorInvalidRequest, "Invalid ad unit id."}); });
        return;
    }
    net->requestLoad(AdKind::Rewarded, [adUnitId, callback](bool filled) {
        if (filled)
            callback(std::make_shared<RewardedAd>(Key{}, adUnitId), std::nullopt);
        else
            callback(nullptr, LoadAdError{kErrorNoFill, "No fill."});
    });
}

void RewardedAd::show(std::function<void(const Reward&)> onReward) {
    AdNetwork* net = &network();
    auto self = shared_from_this();
    bool canShow = canShowAd();
    if (canShow && !net->showing()) shown_ = true;
    net->showFullScreen(
        AdKind::Rewarded, canShow, [self](const AdError& e) { self->showFailed(e); }, [self] { self->opened(); },
        [net, self, onReward = std::move(onReward)](UserAction action, bool) {
            // Anything but Complete closes without a reward. The reward is posted first, so the
            // game hears onReward before closed().
            if (action == UserAction::Complete) {
                traceAd(AdKind::Rewarded, "reward");
                if (onReward) net->post([onReward] { onReward(Reward{}); });
            }
            traceAd(AdKind::Rewarded, "close");
            net->post([self] { self->closed(); });
        });
}

// ---- Secondary SDK

std::string_view errorName(InitializationError error) {
    switch (error) {
        case InitializationError::INTERNAL_ERROR:
            return "INTERNAL_ERROR";
        case InitializationError::INVALID_ARGUMENT:
            return "INVALID_ARGUMENT";
        case InitializationError::AD_BLOCKER_DETECTED:
            return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

std::string_view errorName(LoadError error) {
    switch (error) {
        case LoadError::INITIALIZE_FAILED:
            return "INITIALIZE_FAILED";
        case LoadError::INTERNAL_ERROR:
            return "INTERNAL_ERROR";
        case LoadError::INVALID_ARGUMENT:
            return "INVALID_ARGUMENT";
        case LoadError::NO_FILL:
            return "NO_FILL";
        case LoadError::TIMEOUT:
            return "TIMEOUT";
    }
    return "UNKNOWN";
}

std::string_view errorName(ShowError error) {
    switch (error) {
        case ShowError::NOT_INITIALIZED:
            return "NOT_INITIALIZED";
        case ShowError::NOT_READY:
            return "NOT_READY";
        case ShowError::VIDEO_PLAYER_ERROR:
            return "VIDEO_PLAYER_ERROR";
        case ShowError::INVALID_ARGUMENT:
            return "INVALID_ARGUMENT";
        case ShowError::NO_CONNECTION:
            return "NO_CONNECTION";
        case ShowError::ALREADY_SHOWING:
            return "ALREADY_SHOWING";
        case ShowError::INTERNAL_ERROR:
            return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

std::string_view stateName(ShowCompletionState state) {
    switch (state) {
        case ShowCompletionState::SKIPPED:
            return "SKIPPED";
        case ShowCompletionState::COMPLETED:
            return "COMPLETED";
        case ShowCompletionState::UNKNOWN:
            return "UNKNOWN";
    }
    return "UNKNOWN";
}

void VideoAds::setMetaData(const MetaData& metaData) {
    AdNetwork* net = &network();
    // Merges into what is stored: a key set again in the same category is replaced, and other keys
    // and categories stay.
    for (const auto& [key, value] : metaData.values()) net->metaData_[metaData.category()][key] = value;
}

void VideoAds::initialize(const std::string& gameId, bool testMode, std::shared_ptr<VideoInitListener> listener) {
    AdNetwork* net = &network();
    net->videoGameId_ = gameId;
    net->videoTestMode_ = testMode;
    net->videoInitRequested_ = true;
    // Even a repeated initialize goes through a timer, with no delay, so its answer still waits
    // for tick() and pump(). The id and videoInitFails are judged when the timer fires, and an
    // empty id wins over the setting.
    net->after(net->videoInitialized_ ? 0 : net->settings_.initSeconds, [net, gameId, listener] {
        bool badId = gameId.empty();
        if (badId || net->settings_.videoInitFails) {
            if (!listener) return;
            InitializationError e = badId ? InitializationError::INVALID_ARGUMENT : InitializationError::INTERNAL_ERROR;
            std::string message = badId ? "The game id is empty." : "Initialization failed.";
            net->post([listener, e, message] { listener->onInitializationFailed(e, message); });
            return;
        }
        net->videoInitialized_ = true;
        if (listener) net->post([listener] { listener->onInitializationComplete(); });
    });
}

bool VideoAds::isInitialized() {
    return network().videoInitialized_;
}

void VideoAds::load(const std::string& placementId, std::shared_ptr<VideoLoadListener> listener) {
    AdNetwork* net = &network();
    auto fail = [&](LoadError e, std::string message) {
        if (listener)
            net->post([listener, placementId, e, message] { listener->onAdFailedToLoad(placementId, e, message); });
    };
    if (placementId.empty()) return fail(LoadError::INVALID_ARGUMENT, "The placement id is empty.");
    if (!net->videoInitialized_) return fail(LoadError::INITIALIZE_FAILED, "The SDK is not initialized.");
    // Remembered past this load so that show() can reload the placement after a failed show; a
    // load without a listener keeps the former one.
    if (listener) net->placementListeners_[placementId] = listener;
    // A placement has one request in flight at a time. Further loads join it, and a listener
    // passed twice is told once.
    if (auto inFlight = net->placementLoads_.find(placementId); inFlight != net->placementLoads_.end()) {
        auto& waiting = inFlight->second;
        if (listener && std::find(waiting.begin(), waiting.end(), listener) == waiting.end())
            waiting.push_back(listener);
        return;
    }
    // The entry is made even with no listener, since its presence is what marks the load as in
    // flight.
    auto& waiting = net->placementLoads_[placementId];
    if (listener) waiting.push_back(listener);
    net->requestLoad(net->placementKind(placementId), [net, placementId](bool filled) {
        // Extracted before the listeners run: a load() made from one of them starts a new request,
        // and can't change the list being walked.
        auto node = net->placementLoads_.extract(placementId);
        // Recorded before the listeners are told, so a show() from onAdLoaded() finds the
        // placement ready.
        if (filled) net->loadedPlacements_.insert(placementId);
        if (node.empty()) return;
        for (const auto& l : node.mapped()) {
            if (filled)
                l->onAdLoaded(placementId);
            else
                l->onAdFailedToLoad(placementId, LoadError::NO_FILL, "No fill for placement " + placementId + ".");
        }
    });
}

void VideoAds::show(const std::string& placementId, std::shared_ptr<VideoShowListener> listener) {
    AdNetwork* net = &network();
    AdKind kind = net->placementKind(placementId);
    auto fail = [&](ShowError e, std::string message) {
        traceAd(kind, "fail");
        if (listener)
            net->post([listener, placementId, e, message] { listener->onShowFailure(placementId, e, message); });
    };
    // The first check that fails names the error. Those down to ALREADY_SHOWING leave a loaded
    // placement untouched, so the game can try again without loading.
    if (!net->videoInitialized_) return fail(ShowError::NOT_INITIALIZED, "The SDK is not initialized.");
    if (placementId.empty()) return fail(ShowError::INVALID_ARGUMENT, "The placement id is empty.");
    if (!net->loadedPlacements_.contains(placementId))
        return fail(ShowError::NOT_READY, "Placement " + placementId + " is not ready.");
    if (net->showing()) return fail(ShowError::ALREADY_SHOWING, "Another ad is showing.");
    net->loadedPlacements_.erase(placementId);  // a shown placement must be loaded again
    if (net->settings_.of(kind).user == UserAction::Fail) {
        fail(ShowError::VIDEO_PLAYER_ERROR, "The video player failed.");
        // The failure used the placement up; like a real SDK this one fetches the next ad itself,
        // or no later show of the placement could ever succeed.
        auto last = net->placementListeners_.find(placementId);
        // The last listener is passed on so the game hears about the new ad; it gets onAdLoaded()
        // without having called load() again.
        load(placementId, last == net->placementListeners_.end() ? nullptr : last->second);
        return;
    }

    net->beginShow(kind, [net, kind, placementId, listener](UserAction action, bool clicked) {
        // Close has no state of its own and arrives as UNKNOWN, so closing a rewarded video early
        // reads UNKNOWN, while a plain video's early close, a Skip, reads SKIPPED.
        ShowCompletionState state = action == UserAction::Complete ? ShowCompletionState::COMPLETED
                                    : action == UserAction::Skip   ? ShowCompletionState::SKIPPED
                                                                   : ShowCompletionState::UNKNOWN;
        // Just a trace line: the listener gets COMPLETED for both kinds and has to grant the
        // reward itself.
        if (kind == AdKind::RewardedVideo && state == ShowCompletionState::COMPLETED) traceAd(kind, "reward");
        traceAd(kind, "close");
        if (!listener) return;
        if (clicked) net->post([listener, placementId] { listener->onShowClick(placementId); });
        net->post([listener, placementId, state] { listener->onShowComplete(placementId, state); });
    });
    // Comes after the pause that beginShow() queued and before anything the finish function posts,
    // which runs from a later call.
    if (listener) net->post([listener, placementId] { listener->onShowStart(placementId); });
}

}  // namespace pf::ads
