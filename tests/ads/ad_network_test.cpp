// The simulated ad network and the two SDK stand-ins on it: answers arrive only on a later
// frame, the per-kind knobs, what the user does with a full-screen ad, the covering card,
// banner rects, show errors, and the runner's "ads" commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/runner.h"
#include "app/script.h"
#include "platform/ads/ads.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace {

using namespace pf::ads;
using testing_support::Headless;
using testing_support::HeadlessOptions;

// Traces on for the test's lifetime.
struct Tracing {
    // The switch belongs to the log as a whole, not to this object. The destructor turns it off
    // outright rather than restoring an earlier value, so nesting two of these would end tracing
    // early.
    Tracing() { pf::log::setTracing(true); }
    ~Tracing() { pf::log::setTracing(false); }
};

// Records every report of the secondary SDK as a short text.
struct VideoRecorder : VideoInitListener, VideoLoadListener, VideoShowListener {
    // Reports stay in order of arrival, across all three listener roles, so tests can check both
    // the last one and what came just before it.
    std::vector<std::string> calls;
    void onInitializationComplete() override { calls.push_back("init"); }
    void onInitializationFailed(InitializationError e, const std::string&) override {
        // Only the error's name is kept and the message is dropped, so expectations depend on the
        // error code and not on wording.
        calls.push_back("initFailed " + std::string(errorName(e)));
    }
    void onAdLoaded(const std::string& id) override { calls.push_back("loaded " + id); }
    void onAdFailedToLoad(const std::string& id, LoadError e, const std::string&) override {
        calls.push_back("loadFailed " + id + " " + std::string(errorName(e)));
    }
    void onShowFailure(const std::string& id, ShowError e, const std::string&) override {
        calls.push_back("showFailure " + id + " " + std::string(errorName(e)));
    }
    void onShowStart(const std::string& id) override { calls.push_back("start " + id); }
    void onShowClick(const std::string& id) override { calls.push_back("click " + id); }
    void onShowComplete(const std::string& id, ShowCompletionState s) override {
        calls.push_back("complete " + id + " " + std::string(stateName(s)));
    }
    // Matches a whole entry, not a part of it: a failure has to be asked for with its placement
    // and error name, as in "showFailure video_default NOT_INITIALIZED".
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// Gives each test its own headless engine with tracing on, and helpers that carry an ad up to the
// point where it can be shown. The helpers run frames themselves, so time passes inside them and
// anything already on screen moves on too.
class AdNetworkTest : public ::testing::Test {
protected:
    AdNetworkTest() : h(options()) {}
    // Static because the constructor calls it to build h, before the fixture's members exist.
    static HeadlessOptions options() {
        HeadlessOptions o;
        // A nearly empty scene for the test that reloads it to see what survives a scene change.
        o.extraScenes = [](pf::SceneRegistry& r) { r.add("AdsTestScene", [](pf::Scene& s) { s.create("Marker"); }); };
        return o;
    }
    AdNetwork& net() { return h.engine().adNetwork(); }

    // An interstitial loaded and held.
    std::shared_ptr<InterstitialAd> loadInterstitial() {
        std::shared_ptr<InterstitialAd> ad;
        InterstitialAd::load("unit", AdRequest{},
                             [&](std::shared_ptr<InterstitialAd> a, std::optional<LoadAdError>) { ad = a; });
        // The answer comes on a later frame, so frames must run before there is anything to
        // return. A refused load leaves ad null, which is why callers assert on the result before
        // using it.
        h.runUntil([&] { return ad != nullptr; }, 5);
        return ad;
    }
    std::shared_ptr<RewardedAd> loadRewarded() {
        std::shared_ptr<RewardedAd> ad;
        RewardedAd::load("unit", AdRequest{},
                         [&](std::shared_ptr<RewardedAd> a, std::optional<LoadAdError>) { ad = a; });
        h.runUntil([&] { return ad != nullptr; }, 5);
        return ad;
    }
    // The secondary SDK initialised and `placement` loaded, reporting to `rec`.
    void loadVideo(const std::string& placement, const std::shared_ptr<VideoRecorder>& rec) {
        VideoAds::initialize("1234", false, rec);
        // Initialisation has to be heard before the load is made; a load sent earlier is answered
        // with INITIALIZE_FAILED.
        h.runUntil([&] { return rec->has("init"); }, 5);
        VideoAds::load(placement, rec);
        h.runUntil([&] { return rec->has("loaded " + placement); }, 5);
    }

    // Declared before h, so tracing is on while the engine is built and goes off only after the
    // engine has been destroyed.
    Tracing tracing;
    Headless h;
};

TEST_F(AdNetworkTest, AnswersArriveOnTheFrameAfterTheLatency) {
    struct Case {
        float latency;
        int frames;  // frames at 30 per second until the callback has run
    };
    // A request between frames: the next frame's tick answers, the frame after hears it.
    const Case cases[] = {{0, 2}, {0.5f, 16}, {2, 61}};
    for (const Case& c : cases) {
        net().setLatency(c.latency);
        int calls = 0;
        InterstitialAd::load("unit", AdRequest{}, [&](auto, auto) { ++calls; });
        EXPECT_EQ(calls, 0) << "never inside the call";
        // Stopping one frame short and then stepping once pins the callback to an exact frame;
        // running all the frames at once would also accept an answer that came early.
        h.frames(c.frames - 1);
        EXPECT_EQ(calls, 0) << c.latency;
        h.frames(1);
        EXPECT_EQ(calls, 1) << c.latency;
    }
}

TEST_F(AdNetworkTest, FillIsDecidedPerKindAndTraced) {
    // Only interstitials are refused, so the rewarded request made below shows that the setting
    // does not spill over to other kinds.
    net().setFill(false, AdKind::Interstitial);
    std::optional<LoadAdError> interstitialError;
    bool rewardedFilled = false;
    InterstitialAd::load("unit", AdRequest{}, [&](auto ad, auto e) {
        EXPECT_EQ(ad, nullptr);
        interstitialError = e;
    });
    RewardedAd::load("unit", AdRequest{}, [&](auto ad, auto e) { rewardedFilled = ad && !e; });
    h.seconds(1);
    ASSERT_TRUE(interstitialError.has_value());
    EXPECT_EQ(interstitialError->code, kErrorNoFill);
    EXPECT_TRUE(rewardedFilled);
    EXPECT_TRUE(h.log().contains("ad interstitial nofill"));
    EXPECT_TRUE(h.log().contains("ad rewarded loaded"));
    // The request is counted although it was refused.
    EXPECT_EQ(net().loadRequests(AdKind::Interstitial), 1);

    net().setFill(false);  // every kind
    bool bannerFailed = false;
    auto view = BannerView::create("unit", AdSize::anchoredAdaptive(), AdPosition::Top);
    // A banner reports through events on its view instead of a load callback, so the handler is
    // attached before load is called.
    view->loadFailed.add([&](const LoadAdError&) { bannerFailed = true; });
    view->load(AdRequest{});
    h.seconds(1);
    EXPECT_TRUE(bannerFailed);
    EXPECT_FALSE(view->isLoaded());
}

TEST_F(AdNetworkTest, PrimaryFullScreenAdsFollowTheUser) {
    struct Case {
        AdKind kind;
        UserAction user;
        std::vector<std::string> events;  // in order
        bool rewardTrace;
    };
    // Completing and closing look the same for an interstitial. For a rewarded ad only Complete
    // earns the reward, which arrives between opened and closed. A failed show reports showFailed
    // alone, with neither opened nor closed.
    const Case cases[] = {
        {AdKind::Interstitial, UserAction::Complete, {"opened", "closed"}, false},
        {AdKind::Interstitial, UserAction::Close, {"opened", "closed"}, false},
        {AdKind::Interstitial, UserAction::Fail, {"showFailed"}, false},
        {AdKind::Rewarded, UserAction::Complete, {"opened", "reward", "closed"}, true},
        {AdKind::Rewarded, UserAction::Skip, {"opened", "closed"}, false},
        {AdKind::Rewarded, UserAction::Close, {"opened", "closed"}, false},
        {AdKind::Rewarded, UserAction::Fail, {"showFailed"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(adKindName(c.kind)) + " " + std::string(userActionName(c.user)));
        // The engine is shared by all cases, so the log is emptied to keep the counts below to a
        // single show.
        h.log().clear();
        net().setUserAction(c.user, c.kind);
        std::vector<std::string> events;
        if (c.kind == AdKind::Interstitial) {
            auto ad = loadInterstitial();
            ASSERT_TRUE(ad);
            // The load hands over an ad without handlers; they have to be in place before show,
            // whose reports come on later frames.
            ad->opened.add([&] { events.push_back("opened"); });
            ad->closed.add([&] { events.push_back("closed"); });
            ad->showFailed.add([&](const AdError&) { events.push_back("showFailed"); });
            ad->show();
            EXPECT_FALSE(ad->canShowAd()) << "a show uses the ad up, failed or not";
        } else {
            auto ad = loadRewarded();
            ASSERT_TRUE(ad);
            ad->opened.add([&] { events.push_back("opened"); });
            ad->closed.add([&] { events.push_back("closed"); });
            ad->showFailed.add([&](const AdError&) { events.push_back("showFailed"); });
            ad->show([&](const Reward&) { events.push_back("reward"); });
        }
        EXPECT_TRUE(events.empty()) << "never inside the call";
        // Long enough for the simulated user to act and for the last event to be heard: a card
        // left alone comes down after about two seconds.
        h.seconds(3);
        // Comparing whole lists checks the order and also that nothing extra was reported, such as
        // a reward after a skip.
        EXPECT_EQ(events, c.events);
        std::string kind(adKindName(c.kind));
        bool failed = c.user == UserAction::Fail;
        // A failed show never counts as shown, so it leaves one fail trace and neither a show nor
        // a close; the other outcomes leave exactly one of each.
        EXPECT_EQ(h.log().count("ad " + kind + " show"), failed ? 0 : 1);
        EXPECT_EQ(h.log().count("ad " + kind + " close"), failed ? 0 : 1);
        EXPECT_EQ(h.log().count("ad " + kind + " fail"), failed ? 1 : 0);
        EXPECT_EQ(h.log().contains("ad " + kind + " reward"), c.rewardTrace);
    }
}

TEST_F(AdNetworkTest, VideoCompletionStatesFollowTheUser) {
    struct Case {
        const char* placement;
        UserAction user;
        const char* last;  // the last report
        bool rewardTrace;
    };
    // The user's choice maps to a completion state: Complete to COMPLETED, Skip to SKIPPED and
    // Close to UNKNOWN. Completing the default placement gives no reward trace; that takes the
    // rewarded placement.
    const Case cases[] = {
        {"video_default", UserAction::Complete, "complete video_default COMPLETED", false},
        {"video_default", UserAction::Skip, "complete video_default SKIPPED", false},
        {"video_default", UserAction::Close, "complete video_default UNKNOWN", false},
        {"video_default", UserAction::Fail, "loaded video_default", false},  // after the failure, loaded again
        {"video_rewarded", UserAction::Complete, "complete video_rewarded COMPLETED", true},
        {"video_rewarded", UserAction::Skip, "complete video_rewarded SKIPPED", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " " + std::string(userActionName(c.user)));
        h.log().clear();
        // The network derives the kind from the placement, and the user action must be set for
        // that kind or the show would follow another kind's setting.
        AdKind kind = net().placementKind(c.placement);
        net().setUserAction(c.user, kind);
        auto rec = std::make_shared<VideoRecorder>();
        loadVideo(c.placement, rec);
        VideoAds::show(c.placement, rec);
        h.seconds(3);
        // Guards the call to back() below, which is undefined on an empty vector.
        ASSERT_FALSE(rec->calls.empty());
        EXPECT_EQ(rec->calls.back(), c.last);
        // A failed show reports VIDEO_PLAYER_ERROR and never a start; every other outcome has a
        // start and no failure.
        EXPECT_EQ(rec->has(std::string("start ") + c.placement), c.user != UserAction::Fail);
        EXPECT_EQ(rec->has(std::string("showFailure ") + c.placement + " VIDEO_PLAYER_ERROR"),
                  c.user == UserAction::Fail);
        EXPECT_EQ(net().placementLoaded(c.placement), c.user == UserAction::Fail)
            << "a shown placement must load again; the SDK loads one it failed to show by itself";
        std::string word(adKindName(kind));
        EXPECT_EQ(h.log().contains("ad " + word + " reward"), c.rewardTrace);
        EXPECT_EQ(h.log().contains("ad " + word + (c.user == UserAction::Fail ? " fail" : " close")), true);
    }
}

TEST_F(AdNetworkTest, VideoErrorsAreNamed) {
    auto rec = std::make_shared<VideoRecorder>();
    // Neither call has an initialised SDK behind it. Both are still answered through the listener,
    // by the next frame, and each with its own error name.
    VideoAds::load("video_default", rec);
    VideoAds::show("video_default", rec);
    h.frames(1);
    EXPECT_TRUE(rec->has("loadFailed video_default INITIALIZE_FAILED"));
    EXPECT_TRUE(rec->has("showFailure video_default NOT_INITIALIZED"));

    net().setFill(false, AdKind::RewardedVideo);
    // The default placement still fills, because only the rewarded kind was switched off; it is
    // kept loaded for the show further down.
    loadVideo("video_default", rec);
    VideoAds::load("video_rewarded", rec);
    VideoAds::show("video_rewarded", rec);  // not loaded yet
    VideoAds::load("", rec);
    h.seconds(1);
    EXPECT_TRUE(rec->has("showFailure video_rewarded NOT_READY"));
    EXPECT_TRUE(rec->has("loadFailed video_rewarded NO_FILL"));
    EXPECT_TRUE(rec->has("loadFailed  INVALID_ARGUMENT"));

    // The video must still be up when the interstitial is shown, and loadInterstitial runs frames
    // in between. That works because the load is answered well before the video's card would come
    // down.
    VideoAds::show("video_default", rec);
    loadInterstitial()->show();  // while the video is up
    h.frames(1);
    // The refused interstitial leaves the running video in place as the ad on show.
    EXPECT_EQ(net().showing(), AdKind::DefaultVideo);
    EXPECT_TRUE(h.log().contains("ad interstitial fail"));
}

TEST_F(AdNetworkTest, SecondaryInitialisationCanFail) {
    net().settings().videoInitFails = true;
    auto rec = std::make_shared<VideoRecorder>();
    VideoAds::initialize("1234", false, rec);
    h.frames(2);
    // Comparing the whole list proves that the failure is the only report, with no "init" before
    // or after it.
    EXPECT_EQ(rec->calls, std::vector<std::string>{"initFailed INTERNAL_ERROR"});
    EXPECT_FALSE(VideoAds::isInitialized());
}

TEST_F(AdNetworkTest, AFullScreenCardCoversTheUiUntilTheUserActs) {
    // A scene has to be loaded first so that the second load further down has something to
    // replace.
    ASSERT_TRUE(h.engine().scenes().loadNow("AdsTestScene"));
    // A scene canvas with a high order of its own.
    pf::GameObject& canvasGo = h.world().create("SceneCanvas");
    auto& canvas = canvasGo.add<pf::ui::Canvas>();
    canvas.sortOrder = 100;
    canvasGo.add<pf::ui::UIRect>().stretch();
    // The image gives the canvas something for the pointer to hit. With the stretched rect it
    // covers the screen centre, so the raycast finds the card only if the card lies above order
    // 100.
    canvasGo.add<pf::ui::Image>();
    pf::Vec2 centre{540, 960};

    auto ad = loadInterstitial();
    ad->show();
    // The card is in the world as soon as show returns, with no frame run, although the ad's
    // events come later.
    pf::GameObject* card = h.world().find("InterstitialAd");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(pf::ui::raycast(h.world(), centre), card);
    EXPECT_NE(pf::ui::dumpActiveElements(h.world()).dump().find("\"InterstitialAd\""), std::string::npos);

    h.engine().scenes().loadNow("AdsTestScene");
    h.frames(1);
    EXPECT_EQ(h.world().find("SceneCanvas"), nullptr) << "the old scene is gone";
    // Comparing with the earlier pointer shows that it is the same object, not a new card made
    // after the scene load.
    EXPECT_EQ(h.world().find("InterstitialAd"), card) << "kept across scene loads";

    // Brackets the time on screen: at 30 frames per second the single frame and 1.8 s make about
    // 1.83 s, when the card must still be there, and 0.2 s more makes about 2.03 s, when it must
    // be gone.
    h.seconds(1.8f);
    EXPECT_NE(h.world().find("InterstitialAd"), nullptr) << "up for showSeconds";
    h.seconds(0.2f);
    EXPECT_EQ(h.world().find("InterstitialAd"), nullptr);
    EXPECT_FALSE(net().showing().has_value());
}

TEST_F(AdNetworkTest, AClickOnTheCardCompletesTheAd) {
    // Without the automatic user nothing ends the ad by itself, so the ten seconds below, far
    // beyond the usual two, must leave the card up.
    net().settings().autoUser = false;  // as on the desktop
    auto rec = std::make_shared<VideoRecorder>();
    loadVideo("video_rewarded", rec);
    VideoAds::show("video_rewarded", rec);
    h.seconds(10);
    ASSERT_NE(h.world().find("RewardedVideoAd"), nullptr) << "only a click ends it";
    h.clickUi("RewardedVideoAd");
    h.frames(1);
    EXPECT_EQ(h.world().find("RewardedVideoAd"), nullptr);
    // Protects the index below: size() is unsigned, so with a single report size() - 2 would wrap
    // round to a huge value.
    ASSERT_GE(rec->calls.size(), 2u);
    // The click is reported before the completion, and a click counts as watching to the end.
    EXPECT_EQ(rec->calls[rec->calls.size() - 2], "click video_rewarded");
    EXPECT_EQ(rec->calls.back(), "complete video_rewarded COMPLETED");
}

TEST_F(AdNetworkTest, BannersAreFullWidthRectsShownWithTheirView) {
    // Set before the banner loads, so that a refresh falls within a few simulated seconds.
    net().settings().bannerRefreshSeconds = 5;
    auto view = BannerView::create("unit", AdSize::anchoredAdaptive(), AdPosition::Bottom);
    int loads = 0;
    view->loaded.add([&] { ++loads; });
    view->load(AdRequest{});
    EXPECT_EQ(h.world().find("BannerBottom"), nullptr) << "nothing to show before an ad arrived";
    h.seconds(1);
    ASSERT_EQ(loads, 1);
    pf::GameObject* rect = h.world().find("BannerBottom");
    ASSERT_NE(rect, nullptr) << "a new view shows itself once loaded";
    auto r = pf::ui::screenRectOf(*rect);
    ASSERT_TRUE(r.has_value());
    EXPECT_FLOAT_EQ(r->x, 0);
    // The origin is at the bottom of the screen, so a bottom banner starts at y 0.
    EXPECT_FLOAT_EQ(r->y, 0);
    EXPECT_FLOAT_EQ(r->width, 1080);
    // Units are counted at 160 dpi, so 480 dpi scales them by 3 and 50 units become 150 pixels.
    EXPECT_FLOAT_EQ(r->height, 150);  // 50 units at 480 dpi
    EXPECT_TRUE(h.log().contains("ad banner show"));

    // Hiding takes the rect out of the world at once but keeps the loaded ad, so show brings it
    // back without another load; the count of 2 below would otherwise be higher.
    view->hide();
    EXPECT_EQ(h.world().find("BannerBottom"), nullptr);
    EXPECT_TRUE(h.log().contains("ad banner hide"));
    view->show();
    EXPECT_NE(h.world().find("BannerBottom"), nullptr);

    // Six seconds exceed one interval of five but not two, so exactly one refresh is expected,
    // even counting the time since the first load.
    h.seconds(net().settings().bannerRefreshSeconds + 1);
    EXPECT_EQ(loads, 2) << "a loaded banner refreshes itself";
    view->destroy();
    h.frames(1);
    EXPECT_EQ(h.world().find("BannerBottom"), nullptr);
    // The same wait that brought a refresh before now brings none, which shows that destroy also
    // ends the refreshing.
    h.seconds(net().settings().bannerRefreshSeconds + 1);
    EXPECT_EQ(loads, 2);
}

TEST_F(AdNetworkTest, PrimaryConfigurationIsRecorded) {
    EXPECT_FALSE(net().raiseAdEventsOnMainThread());
    PrimaryAds::setRaiseAdEventsOnMainThread(true);
    PrimaryAds::setRequestConfiguration({ChildDirectedTag::Yes});
    bool ready = false;
    PrimaryAds::initialize([&](const InitializationStatus&) { ready = true; });
    // Initialisation follows the same two steps as a load with latency 0: one frame to answer and
    // one to hear it.
    h.frames(1);
    EXPECT_FALSE(ready) << "ready on the first tick, heard on the next frame";
    h.frames(1);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(net().raiseAdEventsOnMainThread());
    EXPECT_EQ(net().requestConfiguration().childDirected, ChildDirectedTag::Yes);
}

// ---- The runner's "ads" commands

TEST(AdsScriptTest, ParseErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;  // "" = valid
    };
    const Case cases[] = {
        {"ads fill on\nads fill off interstitial\nads latency 0\nads latency 1.5\n"
         "ads user complete\nads user skip rewardedVideo\nads user close banner\nads user fail video\n",
         ""},
        {"wait 1\nads\n", "line 2: ads takes fill, latency or user"},
        {"ads fill maybe\n", "line 1: ads fill takes on|off [KIND]"},
        {"ads fill\n", "line 1: ads fill takes on|off [KIND]"},
        {"ads fill on popup\n",
         "line 1: ads fill: unknown kind \"popup\" (use banner, interstitial, rewarded, video or rewardedVideo)"},
        {"ads fill on video extra\n", "line 1: ads fill: too many words"},
        {"ads latency\n", "line 1: ads latency takes SECONDS (0 or more)"},
        {"ads latency soon\n", "line 1: ads latency takes SECONDS (0 or more)"},
        {"ads latency -1\n", "line 1: ads latency takes SECONDS (0 or more)"},
        {"ads latency 1 video\n", "line 1: ads latency takes SECONDS (0 or more)"},
        {"ads user watch\n", "line 1: ads user takes complete|skip|close|fail [KIND]"},
        {"ads user skip Rewarded\n",
         "line 1: ads user: unknown kind \"Rewarded\" (use banner, interstitial, rewarded, video or rewardedVideo)"},
        {"ads speed 3\n", "line 1: ads: unknown setting \"speed\" (use fill, latency or user)"},
    };
    for (const Case& c : cases) {
        auto r = petapp::parseScript(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(AdsScriptTest, CommandsSetTheNetwork) {
    Headless h;
    // Order matters: a command without a kind sets all of them, and a later one naming a kind
    // overrides just that one. Here fill ends up on for rewarded only, and the user skips
    // everything except interstitials, which fail.
    auto r = petapp::parseScript(
        "ads latency 2\nads fill off\nads fill on rewarded\nads user skip\nads user fail interstitial\n");
    ASSERT_TRUE(r.ok()) << r.error;
    std::ostringstream out;
    petapp::Runner runner(h.engine(), out);
    ASSERT_TRUE(runner.run(r.commands)) << runner.error();
    const NetworkSettings& s = h.engine().adNetwork().settings();
    // Going through every kind also catches a general command that misses one, or a specific
    // command that changes its neighbours.
    for (int i = 0; i < kAdKindCount; ++i) {
        auto kind = static_cast<AdKind>(i);
        SCOPED_TRACE(std::string(adKindName(kind)));
        EXPECT_FLOAT_EQ(s.of(kind).latency, 2);
        EXPECT_EQ(s.of(kind).fill, kind == AdKind::Rewarded);
        EXPECT_EQ(s.of(kind).user, kind == AdKind::Interstitial ? UserAction::Fail : UserAction::Skip);
    }
}

}  // namespace

namespace {

// What the game behind a full-screen ad hears: the app's focus and pause, and the input it reads.
class AppWatcher : public pf::Component {
public:
    // Must be set before the first frame or focus change, since the callbacks use it without a
    // check. The test owns the vector, which has to outlive the component's use of it.
    std::vector<std::string>* events = nullptr;

private:
    void onApplicationFocus(bool focused) override { events->push_back(focused ? "focus" : "unfocus"); }
    void onApplicationPause(bool paused) override { events->push_back(paused ? "pause" : "resume"); }
    void update() override {
        const pf::Input& in = pf::input();
        if (in.getKeyDown(pf::Key::Back) || in.getButtonDown("Cancel")) events->push_back("back");
        // The conditions are joined so that a frame adds at most one "pointer", however many of
        // them hold.
        if (in.getMouseButtonDown(0) || in.getMouseButtonUp(0) || !in.pointerEvents().empty())
            events->push_back("pointer");
    }
};

}  // namespace

TEST_F(AdNetworkTest, AFullScreenAdTakesTheAppsFocusAndItsInput) {
    std::vector<std::string> events;
    h.world().create("Watcher").add<AppWatcher>().events = &events;
    using Steps = std::vector<std::string>;
    // The user ends the first ad with a tap on its card, the second with the back key.
    const std::function<void()> ends[] = {[&] { h.tap(540, 960); }, [&] { h.key(pf::Key::Back); }};
    for (const auto& end : ends) {
        auto ad = loadInterstitial();
        ASSERT_NE(ad, nullptr);
        ad->closed.add([&] { events.push_back("closed"); });
        // Drops whatever was recorded while the ad was loading, so the lists below start at the
        // show.
        events.clear();
        ad->show();
        h.frames(1);
        EXPECT_EQ(events, (Steps{"unfocus", "pause"}));
        end();
        // The tap or key press has already taken the ad down when the helper returns, while its
        // close event is checked one frame later.
        EXPECT_FALSE(net().showing().has_value());
        h.frames(1);
        // Return runs in the reverse order of leaving: resume before focus. The closed event comes
        // last, so a handler that starts game sound or play finds the app already active.
        EXPECT_EQ(events, (Steps{"unfocus", "pause", "resume", "focus", "closed"}))
            << "no key or touch reached the game, and it is back before it hears the close";
    }
    events.clear();
    h.key(pf::Key::Back);
    h.tap(540, 960);
    // The same inputs that ended the ads now reach the watcher. The tap counts twice because
    // pointer activity is seen in two separate updates.
    EXPECT_EQ(events, (Steps{"back", "pointer", "pointer"})) << "without an ad the game has its input again";
}
