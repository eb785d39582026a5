// The simulated ad network: its clock, timers, callback queue, full-screen cards and banner rects.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "platform/ads/ads.h"
#include "platform/ads/internal.h"
#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace pf::ads {
namespace {

// Simulates ad delivery on a clock that moves when tick() is given time. Delayed work goes in
// through after() and fires from tick(), while what the game should hear is queued by post() and
// runs in pump(), so a load passes through both before its answer arrives. At most one full-screen
// ad lives in show_: beginShow() builds its card, and a tap, the close button, the back key, act()
// or the countdown in tick() ends it through endShow(), which calls the stored finish function. An
// inert network drops timers and posts and refuses shows.
constexpr std::string_view kKindNames[kAdKindCount] = {"banner", "interstitial", "rewarded", "video", "rewardedVideo"};
constexpr std::string_view kCardNames[kAdKindCount] = {"Banner", "InterstitialAd", "RewardedAd", "DefaultVideoAd",
                                                       "RewardedVideoAd"};
// Indexed by UserAction's value, and the reverse lookup casts the position back, so reordering the
// enum without this table would swap actions silently.
constexpr std::string_view kActionNames[] = {"complete", "skip", "close", "fail"};
}  // namespace

std::string_view adKindName(AdKind kind) {
    return kKindNames[static_cast<size_t>(kind)];
}

std::optional<AdKind> adKindFromName(std::string_view name) {
    for (int i = 0; i < kAdKindCount; ++i)
        if (kKindNames[i] == name) return static_cast<AdKind>(i);
    return std::nullopt;
}

std::string_view userActionName(UserAction action) {
    return kActionNames[static_cast<size_t>(action)];
}

std::optional<UserAction> userActionFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kActionNames); ++i)
        if (kActionNames[i] == name) return static_cast<UserAction>(i);
    return std::nullopt;
}

void traceAd(AdKind kind, std::string_view word) {
    log::trace("ad {} {}", adKindName(kind), word);
}

// The fallback network is inert: post() and after() drop their work, so the game's callbacks never
// come, but the SDK calls can still be made without a null check.
AdNetwork& network() {
    World& world = World::current();
    return world.serviceOr<AdNetwork>(
        [&world] {
            NetworkSettings settings;
            settings.inert = true;
            return std::make_unique<AdNetwork>(world, std::move(settings));
        },
        "ads: no ad network is registered with the world; requests are never answered");
}

AdNetwork::AdNetwork(World& world, NetworkSettings settings) : world_(world), settings_(std::move(settings)) {}

AdNetwork::~AdNetwork() = default;

// Without a kind the setting goes to all kinds. requestLoad() copies the fill flag when a request
// arrives, so a change here leaves requests already under way as they were.
void AdNetwork::setFill(bool on, std::optional<AdKind> kind) {
    for (int i = 0; i < kAdKindCount; ++i)
        if (!kind || *kind == static_cast<AdKind>(i)) settings_.kinds[static_cast<size_t>(i)].fill = on;
}

void AdNetwork::setLatency(float seconds, std::optional<AdKind> kind) {
    seconds = std::max(0.0f, seconds);
    for (int i = 0; i < kAdKindCount; ++i)
        if (!kind || *kind == static_cast<AdKind>(i)) settings_.kinds[static_cast<size_t>(i)].latency = seconds;
}

// Unlike fill and latency, this is read when a show starts and again when it ends by itself, so
// changing it affects the ad on screen.
void AdNetwork::setUserAction(UserAction action, std::optional<AdKind> kind) {
    for (int i = 0; i < kAdKindCount; ++i)
        if (!kind || *kind == static_cast<AdKind>(i)) settings_.kinds[static_cast<size_t>(i)].user = action;
}

// An explicit entry in settings_.placements wins; otherwise the id is judged by its text.
// "MyRewardAd" becomes "myrewardad", contains "reward" and gives RewardedVideo, while "level_end"
// gives DefaultVideo.
AdKind AdNetwork::placementKind(const std::string& placementId) const {
    if (auto it = settings_.placements.find(placementId); it != settings_.placements.end()) return it->second;
    std::string lower(placementId);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("reward") != std::string::npos ? AdKind::RewardedVideo : AdKind::DefaultVideo;
}

std::optional<std::string> AdNetwork::metaData(const std::string& category, const std::string& key) const {
    auto c = metaData_.find(category);
    if (c == metaData_.end()) return std::nullopt;
    auto v = c->second.find(key);
    if (v == c->second.end()) return std::nullopt;
    return v->second;
}

void AdNetwork::post(std::function<void()> callback) {
    if (settings_.inert) return;
    posted_.push_back(std::move(callback));
}

void AdNetwork::after(double seconds, std::function<void()> fire) {
    if (settings_.inert) return;
    timers_.push_back({time_ + std::max(0.0, seconds), ++timerSeq_, std::move(fire)});
}

void AdNetwork::pump() {
    std::vector<std::function<void()>> batch;
    // Swapping the queue out first means a callback may post() without disturbing this loop; what
    // it adds waits for the next pump(). A throwing callback is logged, and the rest of the batch
    // still runs.
    batch.swap(posted_);
    for (auto& callback : batch) {
        try {
            callback();
        } catch (const std::exception& e) {
            log::error("ads: an ad callback failed: {}", e.what());
        } catch (...) {
            log::error("ads: an ad callback failed");
        }
    }
}

void AdNetwork::tick(double unscaledDelta) {
    time_ += std::max(0.0, unscaledDelta);
    // Earliest first, ties in request order; a timer may start another that is already due.
    for (;;) {
        // kDueSlack lets a timer fire when summed frame times fall a hair short of its due time.
        // The scan restarts after each firing because the fired function may change timers_.
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->due <= time_ + kDueSlack &&
                (due == timers_.end() || it->due < due->due || (it->due == due->due && it->seq < due->seq)))
                due = it;
        if (due == timers_.end()) break;
        // Moved out and erased before the call: fire() may call after(), and a push_back that
        // reallocates would leave the iterator dangling.
        auto fire = std::move(due->fire);
        timers_.erase(due);
        fire();
    }
    if (show_ && settings_.autoUser && show_->due <= time_ + kDueSlack) {
        // Fail is an outcome of starting a show, so for an ad already up it is treated as Close.
        UserAction a = settings_.of(show_->kind).user;
        endShow(a == UserAction::Fail ? UserAction::Close : a, false);
    }
    updateCountdown();
}

void AdNetwork::requestLoad(AdKind kind, std::function<void(bool filled)> answer) {
    ++loadRequests_[static_cast<size_t>(kind)];
    // The network's mind is made up when the request arrives.
    const KindSettings& k = settings_.of(kind);
    bool filled = k.fill;
    // The timer traces the result, then post() hands it on. With time_ at 10 and a latency of 0.5
    // it is due at 10.5, and the caller hears it in the next pump() after that tick().
    after(k.latency, [this, kind, filled, answer = std::move(answer)]() mutable {
        traceAd(kind, filled ? "loaded" : "nofill");
        post([answer = std::move(answer), filled] { answer(filled); });
    });
}

std::optional<AdKind> AdNetwork::showing() const {
    if (!show_) return std::nullopt;
    return show_->kind;
}

namespace {

// What the card says it is.
constexpr std::string_view kCardTitles[kAdKindCount] = {"Banner", "Interstitial", "Rewarded", "Video",
                                                        "Rewarded video"};

ui::Text& cardText(GameObject& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, std::string text, float size) {
    GameObject& go = parent.world().create(name, &parent);
    go.layer = Layers::kUI;
    auto& r = go.add<ui::UIRect>();
    r.setAnchors(anchorMin, anchorMax);
    r.sizeDelta = {0, 0};
    auto& t = go.add<ui::Text>();
    t.text = std::move(text);
    t.fontSize = std::max(1, static_cast<int>(std::lround(size)));
    t.color = {1, 1, 1, 1};
    t.alignment = ui::Text::Alignment::MiddleCenter;
    t.raycastTarget = false;
    return t;
}

}  // namespace

bool AdNetwork::beginShow(AdKind kind, Finish finish) {
    if (show_ || settings_.inert) return false;
    GameObject& card = world_.create(std::string(kCardNames[static_cast<size_t>(kind)]));
    card.layer = Layers::kUI;
    auto& canvas = card.add<ui::Canvas>();
    canvas.scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
    canvas.sortOrder = kCardSortOrder;
    card.add<ui::UIRect>().stretch();
    auto& image = card.add<ui::Image>();
    image.sprite = "ad_card";
    image.color = {0.08f, 0.08f, 0.12f, 1};
    image.raycastTarget = true;
    // The buttons can outlive the network, and their handlers hold a raw this; the weak pointer
    // tells them when alive_ is gone.
    std::weak_ptr<int> alive = alive_;
    card.add<ui::Button>().onClick.add([this, alive] {
        if (!alive.expired()) clickCard();
    });

    // The canvas counts in pixels; sizes follow the screen so the card reads the same on any.
    const Screen& screen = screenOf(world_);
    // One unit is a twentieth of the shorter side: on 1080 x 1920 it is 54 pixels, so the title
    // font is 86 and the close button 108 pixels square. The lower bound of 1 covers a screen that
    // reports no size.
    float unit = static_cast<float>(std::max(1, std::min(screen.width, screen.height))) / 20.0f;
    cardText(card, "AdLabel", {0, 0.55f}, {1, 0.75f}, std::string(kCardTitles[static_cast<size_t>(kind)]), unit * 1.6f);
    auto& countdown = cardText(card, "AdCountdown", {0, 0.4f}, {1, 0.5f}, "", unit * 0.9f);

    // Closing early forfeits the reward (a skip, for the skippable video); after the countdown
    // it counts as watched.
    GameObject& close = world_.create("AdClose", &card);
    close.layer = Layers::kUI;
    auto& cr = close.add<ui::UIRect>();
    cr.setAnchors({1, 1}, {1, 1});
    cr.pivot = {1, 1};
    cr.anchoredPosition = {-unit * 0.5f, -unit * 0.5f};
    cr.sizeDelta = {unit * 2, unit * 2};
    auto& closeImage = close.add<ui::Image>();
    closeImage.sprite = "ad_close";
    closeImage.color = {0.85f, 0.85f, 0.9f, 1};
    close.add<ui::Button>().onClick.add([this, alive] {
        if (!alive.expired()) pressClose();
    });
    auto& cross = cardText(close, "AdCloseLabel", {0, 0}, {1, 1}, "\u00d7", unit * 1.4f);
    cross.color = {0.1f, 0.1f, 0.15f, 1};
    world_.dontDestroyOnLoad(card);

    // Queued here, before the caller posts its opened or start callback, so the game is paused
    // before it hears that the ad opened.
    postAppFocus(false);
    show_ = Show{kind, Ref<GameObject>(card), time_ + std::max(0.0f, settings_.showSeconds), std::move(finish),
                 Ref<ui::Text>(countdown)};
    updateCountdown();
    traceAd(kind, "show");
    return true;
}

void AdNetwork::updateCountdown() {
    ui::Text* t = show_ ? show_->countdown.get() : nullptr;
    if (!t) return;
    double left = show_->due - time_;
    // Whole seconds are rounded up: 2.3 left reads 3. Taking the slack off first keeps a value
    // barely above 2 from reading 3 as well.
    t->text = left > kDueSlack ? fmt::format("Ad ends in {}", static_cast<int>(std::ceil(left - kDueSlack)))
                               : std::string("Tap to close");
}

// Refusals are reported through the queue too, and the order of the checks decides which error is
// heard: a used ad gets kErrorAdAlreadyUsed even while another ad is up. finish is not called for
// a refused show.
bool AdNetwork::showFullScreen(AdKind kind, bool canShow, std::function<void(const AdError&)> failed,
                               std::function<void()> opened, Finish finish) {
    auto fail = [&](int code, std::string message) {
        traceAd(kind, "fail");
        post([failed, e = AdError{code, std::move(message)}] { failed(e); });
        return false;
    };
    if (!canShow) return fail(kErrorAdAlreadyUsed, "The ad has already been shown or destroyed.");
    if (show_) return fail(kErrorAnotherAdShowing, "Another full-screen ad is showing.");
    if (settings_.of(kind).user == UserAction::Fail) return fail(kErrorInternal, "The ad failed to show.");
    beginShow(kind, std::move(finish));
    post(std::move(opened));
    return true;
}

bool AdNetwork::clickCard() {
    if (!show_) return false;
    endShow(UserAction::Complete, true);
    return true;
}

void AdNetwork::pressClose() {
    if (!show_) return;
    // After the countdown the close button acts as a tap on the card, giving Complete with clicked
    // set; the back key comes here too.
    if (show_->due > time_ + kDueSlack)
        act(show_->kind == AdKind::DefaultVideo ? UserAction::Skip : UserAction::Close);
    else
        clickCard();
}

void AdNetwork::takeInput(Input& input) {
    bool back = input.getKeyDown(Key::Back);
    input.withholdFrame();
    if (back) pressClose();
}

void AdNetwork::postAppFocus(bool focused) {
    post([this, focused] {
        // appPaused_ is tested when the callback runs, not when it is posted, so a second pause or
        // an unmatched resume does nothing. Resuming undoes the two calls in reverse order.
        if (!focused) {
            if (appPaused_) return;
            appPaused_ = true;
            world_.applicationFocus(false);
            world_.applicationPause(true);
        } else if (appPaused_) {
            appPaused_ = false;
            world_.applicationPause(false);
            world_.applicationFocus(true);
        }
    });
}

bool AdNetwork::act(UserAction action) {
    if (!show_) return false;
    endShow(action == UserAction::Fail ? UserAction::Close : action, false);
    return true;
}

void AdNetwork::endShow(UserAction action, bool clicked) {
    if (!show_) return;
    // Taken out and cleared before finish runs, so showing() is already empty and finish may start
    // another show without losing it to a late reset.
    Show s = std::move(*show_);
    show_.reset();
    if (GameObject* card = s.card.get()) {
        card->setActive(false);  // gone for input and dumps now; freed with the destroy queue
        world_.destroy(*card);
    }
    postAppFocus(true);  // the app is back before it hears how the ad ended
    s.finish(action, clicked);
}

GameObject& AdNetwork::bannerRoot() {
    // Banners share one root, made on first use; if the Ref no longer yields an object, a new root
    // is built.
    if (GameObject* root = bannerRoot_.get()) return *root;
    GameObject& root = world_.create("AdBanners");
    root.layer = Layers::kUI;
    auto& canvas = root.add<ui::Canvas>();
    canvas.scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
    canvas.sortOrder = kBannerSortOrder;
    root.add<ui::UIRect>().stretch();
    world_.dontDestroyOnLoad(root);
    bannerRoot_ = root;
    return root;
}

GameObject* AdNetwork::makeBannerRect(AdPosition position, float heightPx) {
    if (settings_.inert) return nullptr;
    bool top = position == AdPosition::Top;
    GameObject& go = world_.create(top ? "BannerTop" : "BannerBottom", &bannerRoot());
    go.layer = Layers::kUI;
    auto& r = go.add<ui::UIRect>();
    float edge = top ? 1.0f : 0.0f;
    r.anchorMin = {0, edge};
    r.anchorMax = {1, edge};
    r.pivot = {0.5f, edge};
    r.anchoredPosition = {0, 0};
    r.sizeDelta = {0, heightPx};  // the canvas counts in pixels
    auto& image = go.add<ui::Image>();
    image.sprite = "ad_banner";
    image.color = {0.9f, 0.9f, 0.9f, 1};
    image.raycastTarget = true;  // taps on a banner go to the ad, not to the game below
    GameObject& label = world_.create("BannerLabel", &go);
    label.layer = Layers::kUI;
    label.add<ui::UIRect>().stretch();
    auto& text = label.add<ui::Text>();
    text.text = "Advertisement";
    text.fontSize = std::max(1, static_cast<int>(std::lround(heightPx * 0.4f)));
    text.color = {0.35f, 0.35f, 0.4f, 1};
    text.alignment = ui::Text::Alignment::MiddleCenter;
    text.raycastTarget = false;
    // Hidden until BannerView::updateVisual() finds it both loaded and wanted.
    go.setActive(false);
    return &go;
}

}  // namespace pf::ads
