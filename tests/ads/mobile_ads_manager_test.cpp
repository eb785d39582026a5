// The ad manager on the simulated network: start-up, the single instance, which network serves
// a full-screen ad and when the next scene loads, load guards, close events, banners, the
// banner height, the age test, the start-date gates and the secondary SDK's flows.
#include <gtest/gtest.h>

#include "ads/MobileAdsManager.h"
#include "frame/FrameSettings.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace {

using pet::MobileAdsManager;
using pf::ads::AdKind;
using pf::ads::UserAction;
using testing_support::Headless;
using testing_support::HeadlessOptions;

// Each boot registers this scene under the same name. The starting scene's name is empty, so
// comparing scene() with "" or kNext tells whether a load has happened.
constexpr const char* kNext = "AdsNext";

// Tracing is a global switch, so it is tied to an object's lifetime. The destructor turns it off
// even when a failed ASSERT returns from the test body early.
struct Tracing {
    Tracing() { pf::log::setTracing(true); }
    ~Tracing() { pf::log::setTracing(false); }
};

// A screen that shows a video with its own listener; reports go to a sink that outlives it.
class VideoScreen : public pf::Component, public pet::IVideoAdsShowListener {
public:
    // Not owned, and each report dereferences it without a check, so it must be set before the
    // screen is handed to a show call.
    std::vector<std::string>* sink = nullptr;
    // Records the placement and the error name and drops the message, which gives entries such as
    // "failure video_rewarded NOT_READY".
    void OnVideoAdsShowFailure(const std::string& id, pf::ads::ShowError e, const std::string&) override {
        sink->push_back("failure " + id + " " + std::string(pf::ads::errorName(e)));
    }
    void OnVideoAdsShowStart(const std::string& id) override { sink->push_back("start " + id); }
    void OnVideoAdsShowClick(const std::string& id) override { sink->push_back("click " + id); }
    void OnVideoAdsShowComplete(const std::string& id, pf::ads::ShowCompletionState s) override {
        sink->push_back("complete " + id + " " + std::string(pf::ads::stateName(s)));
    }
};

// A test boots first, then sets fill, latency or user action, and only then calls ready(), because
// the first loads go out during that call. Tests with a case table boot again for each row, so no
// row inherits request counts or stored preferences from the one before.
class AdsManagerTest : public ::testing::Test {
protected:
    // Replaces extraScenes in whatever options were passed. References into the previous run, such
    // as a MobileAdsManager&, dangle after this call.
    void boot(HeadlessOptions o = {}) {
        o.extraScenes = [](pf::SceneRegistry& r) { r.add(kNext, [](pf::Scene& s) { s.create("NextMarker"); }); };
        // With the assignment alone, the new Headless would be built before the old one was
        // destroyed, and the old destructor would then run over what the new one had just set up.
        h.reset();  // the old run's log capture and echo setting go first
        h = std::make_unique<Headless>(std::move(o));
    }
    void bootAt(pf::DateTime date) {
        HeadlessOptions o;
        o.date = date;
        boot(o);
    }
    // Advances no time, so the caller sees the manager before either SDK has answered and can
    // still change its fields ahead of the first loads.
    MobileAdsManager& make() { return h->world().create("AdsManager").add<MobileAdsManager>(); }
    // Made, both SDKs initialised and one ad of every kind loaded (where the network fills).
    MobileAdsManager& ready() {
        MobileAdsManager& m = make();
        // One simulated second is enough for initialisation and the first loads at the default
        // latency.
        h->seconds(1);
        return m;
    }
    // Only these kinds fill.
    void fillOnly(std::initializer_list<AdKind> kinds) {
        // Everything goes off first and the listed kinds come back on after it. In the other order
        // the blanket call would undo them. An empty list leaves no kind filling.
        net().setFill(false);
        for (AdKind k : kinds) net().setFill(true, k);
    }
    // Looked up on each call rather than stored, so it follows the engine of the current boot.
    pf::ads::AdNetwork& net() { return h->engine().adNetwork(); }
    // Counts requests, not ads received: a load that comes back without fill still adds one.
    int loads(AdKind kind) { return net().loadRequests(kind); }
    std::string scene() { return h->engine().scenes().activeSceneName(); }
    // Ads on show are objects in the world, so finding one by name means it is on screen. A banner
    // that is loaded but hidden counts as not up.
    bool up(const char* objectName) { return h->world().find(objectName) != nullptr; }

    // Declared before h, so it is constructed first and destroyed last, and tracing stays on while
    // the simulated run shuts down.
    Tracing tracing;
    std::unique_ptr<Headless> h;
};

TEST_F(AdsManagerTest, StartsBothSdksAndKeepsItselfAcrossLoads) {
    boot();
    MobileAdsManager& m = make();
    // Instance is set by the time add() returns; no frame has to pass.
    EXPECT_EQ(MobileAdsManager::Instance, &m);
    EXPECT_TRUE(h->log().contains("Today: 2026/12/23 9:00:00"));
    EXPECT_TRUE(net().raiseAdEventsOnMainThread());
    EXPECT_EQ(net().requestConfiguration().childDirected, pf::ads::ChildDirectedTag::No) << "this app's own id";
    EXPECT_EQ(net().metaData("privacy", "mode"), "app");
    EXPECT_EQ(net().videoGameId(), "0000000");
    EXPECT_FALSE(net().videoTestMode());

    h->seconds(1);
    // Two banner requests are one for the top view and one for the bottom view. The other kinds
    // ask once each.
    EXPECT_EQ(loads(AdKind::Banner), 2);
    EXPECT_EQ(loads(AdKind::Interstitial), 1);
    EXPECT_EQ(loads(AdKind::Rewarded), 1);
    EXPECT_EQ(loads(AdKind::DefaultVideo), 1);
    EXPECT_EQ(loads(AdKind::RewardedVideo), 1);
    EXPECT_TRUE(m.IsInterstitialReady());
    EXPECT_TRUE(m.IsRewardedAdReady());
    // These two differ from the pair above in more than the case of the first letter:
    // IsRewardedAdReady asks the primary SDK, isRewardedAdReady the secondary one. Mixing them up
    // compiles without complaint.
    EXPECT_TRUE(m.isDefaultAdReady());
    EXPECT_TRUE(m.isRewardedAdReady());
    EXPECT_FALSE(up("BannerTop")) << "banners load hidden";
    EXPECT_FALSE(up("BannerBottom"));

    ASSERT_TRUE(h->engine().scenes().loadNow(kNext));
    // The frame gives a pending destruction time to happen, so a manager that did not survive the
    // scene change would be gone by the checks below.
    h->frames(1);
    EXPECT_EQ(MobileAdsManager::Instance, &m);
    EXPECT_TRUE(up("AdsManager"));
}

TEST_F(AdsManagerTest, ChildDirectedTagFollowsTheApplication) {
    struct Case {
        std::string app;
        const char* birthday;
        pf::ads::ChildDirectedTag tag;
    };
    using enum pf::ads::ChildDirectedTag;
    // The fixed rows cover an app whose tag is No even with a child's birthday stored, and an
    // unlisted app that is tagged Yes with none stored. The loop below adds four rows for each
    // listed identifier.
    std::vector<Case> cases = {
        {"com.petapp.talkingpet", "2020-01-01T00:00:00.0000000", No},  // this app, even for a child
        {"com.example.kids.colouring", "", Yes},
    };
    // Every build that asks for the birthday tags its requests by it; the boot date is
    // 2026-12-23, so the eighteenth birthday falls today or tomorrow.
    for (std::string_view app : pet::FrameSettings::ManualStartIdentifiers) {
        // With no birthday the player counts as an adult, so the tag is No. Of the dated rows,
        // 2008-12-23 makes the player 18 on the boot date, hence No, while one day later still
        // means 17, hence Yes.
        cases.push_back({std::string(app), "", No});
        cases.push_back({std::string(app), "2008-12-23T00:00:00.0000000", No});
        cases.push_back({std::string(app), "2008-12-24T00:00:00.0000000", Yes});
        cases.push_back({std::string(app), "2020-01-01T00:00:00.0000000", Yes});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app + " " + c.birthday);
        boot();
        pf::DeviceSettings ds;
        ds.applicationIdentifier = c.app;
        ds.dataDir = h->dataDir() / "other";
        pf::Device other(ds);
        // The manager must find the substitute device when it is created, so the swap and the
        // stored birthday both come before make().
        h->world().setService(&other);
        h->engine().prefs().setString("PlayerBirthday", c.birthday);
        make();
        EXPECT_EQ(net().requestConfiguration().childDirected, c.tag);
        // The substitute is a local of this loop pass, so the engine's own device goes back before
        // it dies. The check above is an EXPECT for the same reason: an early return would leave
        // the world pointing at a destroyed device.
        h->world().setService(&h->engine().device());
    }
}

TEST_F(AdsManagerTest, ALaterDuplicateDestroysItselfAndLeavesInstance) {
    boot();
    MobileAdsManager& first = ready();
    pf::GameObject& dupObject = h->world().create("AdsManager");
    dupObject.add<MobileAdsManager>();
    // The Ref turns false once its object is destroyed, so it can still be tested afterwards, when
    // dupObject itself would be a dangling reference.
    pf::Ref<pf::GameObject> dup(dupObject);
    EXPECT_EQ(MobileAdsManager::Instance, &first);
    h->seconds(1);
    EXPECT_FALSE(dup);
    EXPECT_EQ(MobileAdsManager::Instance, &first);
    // Both managers log the date, so the duplicate gets as far as that line before it goes. The
    // request count below shows it stops short of loading.
    EXPECT_EQ(h->log().count("Today: "), 2);
    EXPECT_EQ(loads(AdKind::Interstitial), 1) << "the duplicate asked for nothing";

    // Destroying the manager that owns Instance clears the pointer, whereas the duplicate's
    // destruction above left it alone.
    h->world().destroy(first.gameObject());
    h->frames(1);
    EXPECT_EQ(MobileAdsManager::Instance, nullptr);
}

TEST_F(AdsManagerTest, InterstitialThenTheNextScene) {
    struct Case {
        bool ready;
        const char* next;
    };
    // All four pairings of ad ready or not with next scene given or not. An empty name means no
    // scene change is wanted.
    const Case cases[] = {{true, ""}, {true, kNext}, {false, ""}, {false, kNext}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ready ? "ready" : "nothing ready") + " next=\"" + c.next + "\"");
        boot();
        if (!c.ready) fillOnly({});
        MobileAdsManager& m = ready();
        int requested = loads(AdKind::Interstitial);
        // Both start values are impossible results: -1 is no frame number, and "unset" differs
        // from the empty name of the starting scene, so a handler that never ran cannot look like
        // one that did.
        int64_t closedFrame = -1;
        std::string sceneAtClose = "unset";
        m.InterstitialClosed.add([&] {
            closedFrame = h->world().clock().frameCount();
            sceneAtClose = scene();
        });

        m.ShowInterstitialAds(c.next);
        EXPECT_EQ(up("InterstitialAd"), c.ready);
        if (c.ready) {
            // An ASSERT, because the frame arithmetic below means nothing if the card never went
            // away.
            ASSERT_TRUE(h->runUntil([&] { return !up("InterstitialAd"); }, 5));
            int64_t goneFrame = h->world().clock().frameCount();
            EXPECT_EQ(scene(), "") << "nothing loads while the ad is up";
            h->frames(1);
            // If the card is gone at frame 100, the handler must have run in frame 101. The scene
            // it saw is still the starting one, so listeners hear the close before the scene
            // changes.
            EXPECT_EQ(closedFrame, goneFrame + 1) << "the close is heard on the next frame";
            EXPECT_EQ(sceneAtClose, "");
        }
        h->frames(6);  // a background load takes a few frames
        EXPECT_EQ(scene(), c.next);
        EXPECT_EQ(closedFrame >= 0, c.ready) << "the event fires only after a shown interstitial";
        // Both paths add exactly one request: after a close the used ad is replaced, and with
        // nothing ready the show itself asks again.
        EXPECT_EQ(loads(AdKind::Interstitial), requested + 1) << "the next interstitial is asked for";
    }
}

TEST_F(AdsManagerTest, AnInterstitialThatFailsToShowEndsLikeAClose) {
    boot();
    // The load still succeeds, so ready() ends with an interstitial in hand; it is the show that
    // fails.
    net().setUserAction(UserAction::Fail, AdKind::Interstitial);
    MobileAdsManager& m = ready();
    int requested = loads(AdKind::Interstitial);
    int closed = 0;
    m.InterstitialClosed.add([&] { ++closed; });
    m.ShowInterstitialAds(kNext);
    h->seconds(4);
    EXPECT_EQ(closed, 1) << "whoever waits for the ad goes on";
    EXPECT_EQ(scene(), kNext) << "the scene change is not lost";
    EXPECT_EQ(loads(AdKind::Interstitial), requested + 1);
}

TEST_F(AdsManagerTest, AnUnknownNextSceneIsLoggedAndTheSceneStays) {
    boot();
    // With no ad to wait for, the call goes straight to the scene load, which is the step under
    // test.
    fillOnly({});
    MobileAdsManager& m = ready();
    m.ShowInterstitialAds("NoSuchScene");
    h->frames(6);
    EXPECT_TRUE(h->log().contains("Scene 'NoSuchScene' couldn't be loaded"));
    EXPECT_EQ(scene(), "");
}

TEST_F(AdsManagerTest, TheServingNetworkFollowsReadiness) {
    struct Case {
        std::initializer_list<AdKind> filled;
        bool videoFirst;  // ShowVideoAds(scene) rather than ShowInterstitialAds(scene)
        const char* card;
    };
    using enum AdKind;
    // Read together, the rows give two orders. ShowInterstitialAds tries the interstitial, then
    // the default video, then the rewarded ad. ShowVideoAds tries the default video, then the
    // interstitial, then the rewarded ad.
    const Case cases[] = {
        {{Interstitial, Rewarded, DefaultVideo}, false, "InterstitialAd"},
        {{Interstitial, Rewarded, DefaultVideo}, true, "DefaultVideoAd"},
        {{Rewarded, DefaultVideo}, false, "DefaultVideoAd"},
        {{Rewarded}, false, "RewardedAd"},
        {{Interstitial, Rewarded}, true, "InterstitialAd"},
        {{Rewarded}, true, "RewardedAd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + (c.videoFirst ? " via ShowVideoAds" : " via ShowInterstitialAds"));
        boot();
        fillOnly(c.filled);
        MobileAdsManager& m = ready();
        int requested = loads(Interstitial);
        if (c.videoFirst)
            m.ShowVideoAds(std::string(kNext));
        else
            m.ShowInterstitialAds(kNext);
        EXPECT_TRUE(up(c.card));
        bool video = std::string(c.card) == "DefaultVideoAd";
        // The manager puts its own name here when it plays a video for itself. The primary SDK's
        // ads leave it empty.
        EXPECT_EQ(m.VideoAdsFinish, video ? "MobileAdsManager" : "");
        if (video) {
            EXPECT_EQ(loads(Interstitial), requested + 1) << "an interstitial is asked for on the way";
        }
        EXPECT_EQ(scene(), "");
        // Long enough for any of the three cards to finish and for the scene load that follows.
        h->seconds(4);
        EXPECT_EQ(scene(), kNext);
    }
}

TEST_F(AdsManagerTest, LoadsInFlightAreGuarded) {
    struct Case {
        AdKind kind;
        float guard;
    };
    // The guard is the time in seconds during which an unanswered load blocks another of its kind:
    // 300 for the interstitial, 600 for the rewarded ad.
    const Case cases[] = {{AdKind::Interstitial, 300}, {AdKind::Rewarded, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::ads::adKindName(c.kind)));
        boot();
        // At 2 frames a second the 300 second guard takes about 600 frames to cross.
        h->world().clock().setTargetFrameRate(2);  // long waits in few frames
        net().setLatency(1e6f, c.kind);            // the load never answers
        MobileAdsManager& m = ready();
        auto request = [&] {
            if (c.kind == AdKind::Interstitial)
                m.RequestInterstitial();
            else
                m.RequestRewardedAd();
        };
        ASSERT_EQ(loads(c.kind), 1);
        EXPECT_TRUE(c.kind == AdKind::Interstitial ? m.IsInterstitialLoading : m.IsRewardAdLoading);
        request();
        EXPECT_EQ(loads(c.kind), 1);
        // The first request went out during ready(), about one second ago. For the interstitial
        // this wait ends near 299 seconds, just inside 300, and the 3 seconds below reach about
        // 302. The rewarded ad gets the same margins, about 599 and 602 against 600.
        h->seconds(c.guard - 2);
        request();
        EXPECT_EQ(loads(c.kind), 1) << "still inside the guard";
        h->seconds(3);
        request();
        EXPECT_EQ(loads(c.kind), 2) << "a fresh load after the guard";
        request();
        // The second request restarts the guard; otherwise each call after the first expiry would
        // add another load.
        EXPECT_EQ(loads(c.kind), 2) << "and that one is guarded in turn";
    }
}

TEST_F(AdsManagerTest, InterstitialClosedFiresOnceForEveryHandler) {
    boot();
    MobileAdsManager& m = ready();
    int calls[3] = {0, 0, 0};
    for (int& n : calls) m.InterstitialClosed.add([&n] { ++n; });
    int requested = loads(AdKind::Interstitial);
    m.ShowInterstitialAds("");
    h->seconds(4);
    for (int n : calls) EXPECT_EQ(n, 1);
    // Had the manager left its handler behind, each show would add one more, and later closes
    // would run the follow-up several times.
    EXPECT_EQ(m.InterstitialClosed.size(), 3u) << "the manager's own handler removed itself";
    // The flag is back to false once the close has been dealt with, ready for the next show.
    EXPECT_FALSE(m.IsInterstitialClosed);
    EXPECT_EQ(loads(AdKind::Interstitial), requested + 1);
    EXPECT_TRUE(m.IsInterstitialReady()) << "the next one loaded at once";
    EXPECT_EQ(scene(), "");
}

TEST_F(AdsManagerTest, RewardedAdReportsWhetherItWasEarned) {
    struct Case {
        UserAction user;
        bool earned;
    };
    const Case cases[] = {{UserAction::Complete, true}, {UserAction::Close, false}, {UserAction::Skip, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::ads::userActionName(c.user)));
        boot();
        net().setUserAction(c.user, AdKind::Rewarded);
        MobileAdsManager& m = ready();
        int closed = 0;
        // Starts as the opposite of the expected result, so the comparison fails if the handler
        // never runs.
        bool earned = !c.earned;
        m.RewardAdClosed.add([&] {
            ++closed;
            // Read inside the handler, because that is where a listener decides on the reward: the
            // flag must already be settled when RewardAdClosed fires.
            earned = m.IsRewardFinished;
        });
        m.IsRewardFinished = true;  // left over from an earlier show
        m.ShowRewardedAd();
        EXPECT_TRUE(up("RewardedAd"));
        EXPECT_FALSE(m.IsRewardFinished) << "cleared when the show starts";
        h->seconds(4);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(earned, c.earned);
        // One load from start-up and one after the close, whether or not the reward was earned.
        EXPECT_EQ(loads(AdKind::Rewarded), 2) << "the next rewarded ad loads after a close";
    }
}

TEST_F(AdsManagerTest, ShowRewardedAdWithoutAnAdDoesNothing) {
    boot();
    fillOnly({});
    MobileAdsManager& m = ready();
    m.IsRewardFinished = true;
    m.ShowRewardedAd();
    EXPECT_FALSE(net().showing().has_value());
    // The flag is cleared only when a show really starts, so a call that finds no ad leaves the
    // earlier result standing.
    EXPECT_TRUE(m.IsRewardFinished);
}

// The interstitial and the rewarded ad share their request, load and close path; each must
// still log its own line, raise its own close and ask again only for itself.
struct FullScreenKindCase {
    AdKind kind;
    AdKind other;
    const char* failLine;
    int loadsAfterAShowFindsNone;  // only a missing interstitial is asked for again by a show
};
// The last number is a request total. Both kinds ask once at start-up; a show that finds nothing
// then brings the interstitial to 2 while the rewarded ad stays at 1.
const FullScreenKindCase kFullScreenKinds[] = {
    {AdKind::Interstitial, AdKind::Rewarded, "MobileAdsManager: interstitial failed to show: The ad failed to show.",
     2},
    {AdKind::Rewarded, AdKind::Interstitial, "MobileAdsManager: rewarded ad failed to show: The ad failed to show.", 1},
};

// Any kind other than Interstitial is answered with the rewarded ad's flag, so pass only the two
// primary full-screen kinds.
bool loading(const MobileAdsManager& m, AdKind kind) {
    return kind == AdKind::Interstitial ? m.IsInterstitialLoading : m.IsRewardAdLoading;
}

// Has the same limit as loading(). It asks about the primary SDK's rewarded ad, not the secondary
// SDK's placement.
bool primaryReady(const MobileAdsManager& m, AdKind kind) {
    return kind == AdKind::Interstitial ? m.IsInterstitialReady() : m.IsRewardedAdReady();
}

TEST_F(AdsManagerTest, EitherFullScreenKindEndsAFailedShowLikeItsOwnClose) {
    for (const FullScreenKindCase& c : kFullScreenKinds) {
        SCOPED_TRACE(std::string(pf::ads::adKindName(c.kind)));
        boot();
        net().setUserAction(UserAction::Fail, c.kind);
        MobileAdsManager& m = ready();
        int interstitialClosed = 0, rewardClosed = 0;
        // Both events are counted for both kinds, so a close raised on the wrong event shows up as
        // well as a missing one.
        m.InterstitialClosed.add([&] { ++interstitialClosed; });
        m.RewardAdClosed.add([&] { ++rewardClosed; });
        if (c.kind == AdKind::Interstitial) {
            m.ShowInterstitialAds("");
        } else {
            m.IsRewardFinished = true;  // left over from an earlier show
            m.ShowRewardedAd();
        }
        h->seconds(4);
        EXPECT_TRUE(h->log().contains(c.failLine));
        EXPECT_EQ(interstitialClosed, c.kind == AdKind::Interstitial ? 1 : 0);
        EXPECT_EQ(rewardClosed, c.kind == AdKind::Rewarded ? 1 : 0);
        EXPECT_FALSE(m.IsRewardFinished) << "a failed show earns nothing";
        EXPECT_FALSE(loading(m, c.kind));
        EXPECT_EQ(loads(c.kind), 2) << "the failed kind loads its next ad";
        EXPECT_EQ(loads(c.other), 1) << "the other kind is left alone";
        EXPECT_TRUE(primaryReady(m, c.kind));
    }
}

TEST_F(AdsManagerTest, AFailedFullScreenLoadIsDroppedAndOnlyAShowAsksForAnInterstitialAgain) {
    boot();
    fillOnly({});
    MobileAdsManager& m = ready();
    // Extra time in which a retry on a timer would show up in the request count.
    h->seconds(5);
    for (const FullScreenKindCase& c : kFullScreenKinds) {
        SCOPED_TRACE(std::string(pf::ads::adKindName(c.kind)));
        EXPECT_FALSE(loading(m, c.kind)) << "the answer cleared the in-flight mark";
        EXPECT_FALSE(primaryReady(m, c.kind));
        EXPECT_EQ(loads(c.kind), 1) << "no retry of its own";
    }
    // One show call serves both kinds, since ShowInterstitialAds also falls back to the rewarded
    // ad. It finds neither and asks again for the interstitial alone.
    m.ShowInterstitialAds("");
    h->seconds(1);
    for (const FullScreenKindCase& c : kFullScreenKinds) {
        SCOPED_TRACE(std::string(pf::ads::adKindName(c.kind)));
        EXPECT_EQ(loads(c.kind), c.loadsAfterAShowFindsNone);
    }
}

TEST_F(AdsManagerTest, BannerAnchors) {
    struct Case {
        int anchor;
        bool top, bottom;
    };
    // Anchor 1 is the top banner and 7 the bottom one. The other values tried, 0, 4 and 8, show
    // nothing and raise no event.
    const Case cases[] = {{1, true, false}, {7, false, true}, {0, false, false}, {4, false, false}, {8, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        boot();
        MobileAdsManager& m = ready();
        int shown = 0, hidden = 0;
        m.BannerShown.add([&] { ++shown; });
        m.BannerHidden.add([&] { ++hidden; });
        m.ShowBannerAds(c.anchor);
        EXPECT_EQ(m.showBannerTop, c.top);
        EXPECT_EQ(m.showBannerDown, c.bottom);
        EXPECT_EQ(up("BannerTop"), c.top);
        EXPECT_EQ(up("BannerBottom"), c.bottom);
        EXPECT_EQ(shown, int(c.top) + int(c.bottom));
        EXPECT_EQ(loads(AdKind::Banner), 2) << "an existing view is shown, not requested again";

        m.HideBannerAds();
        EXPECT_FALSE(m.showBannerTop || m.showBannerDown);
        EXPECT_FALSE(up("BannerTop") || up("BannerBottom"));
        // Hiding reports only banners that were up: one event after anchor 1 or 7, none after the
        // others.
        EXPECT_EQ(hidden, shown);
    }
}

TEST_F(AdsManagerTest, ABannerAskedForBeforeItExistsShowsOnceLoaded) {
    boot();
    MobileAdsManager& m = make();
    m.ShowBannerAds(1);  // before the primary SDK is ready: no view yet
    // The call creates just the top view, which accounts for the single request. The wish to show
    // it is kept until the load answers.
    EXPECT_EQ(loads(AdKind::Banner), 1);
    EXPECT_FALSE(up("BannerTop"));
    h->seconds(1);
    pf::GameObject* top = h->world().find("BannerTop");
    ASSERT_NE(top, nullptr);
    auto r = pf::ui::screenRectOf(*top);
    ASSERT_TRUE(r.has_value());
    // y counts upwards from the bottom of the screen, so a 150 pixel banner with its lower edge at
    // 1770 ends at 1920, the top edge.
    EXPECT_FLOAT_EQ(r->y + r->height, 1920);
    EXPECT_FLOAT_EQ(r->height, 150);
    EXPECT_FLOAT_EQ(r->width, 1080);
    EXPECT_FALSE(up("BannerBottom"));
}

TEST_F(AdsManagerTest, BannerHight) {
    struct Case {
        int width, height;
        float dpi;
        float expected;
    };
    // A unit is dpi / 160 pixels, so 1920 pixels at 480 dpi are 640 units and a 50-unit banner is
    // 150 pixels. The expected values match those pixels scaled to a width of 480 in portrait and
    // 800 in landscape: 150 * 480 / 1080 = 66.7 and 125 * 800 / 2400 = 41.7. The third row gives
    // 180 * 480 / 1600 = 54.0.
    const Case cases[] = {
        {1080, 1920, 480, 66.7f},  // 640 units high: 50-unit banner, 150 pixels
        {2400, 1080, 400, 41.7f},  // landscape, 432 units high: 125 pixels
        {1600, 2560, 320, 54.0f},  // 1280 units high: 90-unit banner
        {480, 320, 160, 53.3f},    // 320 units high: 32-unit banner, landscape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " @" << c.dpi);
        HeadlessOptions o;
        o.screenWidth = c.width;
        o.screenHeight = c.height;
        o.dpi = c.dpi;
        boot(o);
        // Asked straight after make(), so the height comes from the screen and does not depend on
        // a loaded banner.
        EXPECT_NEAR(make().BannerHight(), c.expected, 0.05f);
    }
}

TEST_F(AdsManagerTest, IsAdultOnTheBirthdayBoundary) {
    struct Case {
        pf::DateTime now;
        const char* birthday;  // nullptr: none stored
        bool adult;
    };
    const pf::DateTime dec23{2026, 12, 23, 9, 0, 0, 0};
    // The two fallbacks point in opposite directions: a missing or empty birthday counts as an
    // adult, while text that cannot be read counts as a child.
    const Case cases[] = {
        {dec23, nullptr, true},
        {dec23, "", true},
        {dec23, "2008-12-24T00:00:00.0000000", false},  // 18 years ago tomorrow
        {dec23, "2008-12-23T00:00:00.0000000", true},   // 18 years ago today
        {dec23, "2015-06-01T00:00:00.0000000", false},
        {{2026, 2, 28, 9, 0, 0, 0}, "2008-02-29T00:00:00.0000000", false},  // the 28th is not yet the day
        {{2026, 3, 1, 9, 0, 0, 0}, "2008-02-29T00:00:00.0000000", true},
        {dec23, "twelfth of never", false},  // unreadable: treated as a child
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.birthday ? c.birthday : "(none)");
        bootAt(c.now);
        // A null birthday leaves the preference unset, which is a different case from storing an
        // empty string.
        if (c.birthday) h->engine().prefs().setString("PlayerBirthday", c.birthday);
        EXPECT_EQ(make().IsAdult(), c.adult);
    }
}

TEST_F(AdsManagerTest, StartDateGates) {
    // today = 2023/3/1 11:42:16; a gate opens at today + its days, inclusive.
    struct Case {
        pf::DateTime date;
        int adsDays, bannerDays, videoDays;
        bool ads, banner, video;
    };
    // Three days after 2023/3/1 11:42:16 is 2023/3/4 11:42:16, and the third row opens on that
    // very second. The fourth row separates the gates: on 3/5 the 5-day ads gate is still shut
    // until 3/6, the 4-day video gate opens at that moment and the 3-day banner gate is already
    // open.
    const Case cases[] = {
        {{2023, 3, 2, 9, 0, 0, 0}, 3, 3, 3, false, false, false},
        {{2023, 3, 4, 11, 42, 6, 0}, 3, 3, 3, false, false, false},  // ten seconds early
        {{2023, 3, 4, 11, 42, 16, 0}, 3, 3, 3, true, true, true},
        {{2023, 3, 5, 11, 42, 16, 0}, 5, 3, 4, false, true, true},
        {{2026, 12, 23, 9, 0, 0, 0}, 3, 3, 3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.iso());
        bootAt(c.date);
        MobileAdsManager& m = make();
        // Set between make() and the first second, because the banner gate decides during that
        // second whether to send requests at all.
        m.adsDelayTime = c.adsDays;
        m.adsBannerDelayTime = c.bannerDays;
        m.videoAdsDelatTime = c.videoDays;
        h->seconds(1);
        EXPECT_EQ(m.IsInterstitialReady(), c.ads);
        EXPECT_EQ(m.IsRewardedAdReady(), c.ads);
        EXPECT_EQ(m.isDefaultAdReady(), c.video);
        EXPECT_EQ(m.isRewardedAdReady(), c.video);
        // The banner gate holds back the request itself. For full-screen ads the gate affects only
        // readiness, so those loads still go out.
        EXPECT_EQ(loads(AdKind::Banner), c.banner ? 2 : 0);
        EXPECT_EQ(loads(AdKind::Interstitial), 1) << "loads are asked for inside the window too";
        EXPECT_EQ(loads(AdKind::Rewarded), 1);
        // These flags say only that the placements have loaded. isDefaultAdReady() and
        // isRewardedAdReady() also take the start date into account, which is why they can be
        // false here.
        EXPECT_TRUE(m._DefaultAdReady && m._RewardAdReady);

        // Only when both networks are gated; in the row where the video gate is open, the call
        // could fall back to a video.
        if (!c.ads && !c.video) {
            m.ShowInterstitialAds(kNext);
            EXPECT_FALSE(net().showing().has_value());
            h->frames(6);
            EXPECT_EQ(scene(), kNext) << "navigation never waits for a gated ad";
        }
    }
}

TEST_F(AdsManagerTest, AnUnreadableStartDateShutsEveryGate) {
    // Empty text, words, a thirteenth month, and a valid date with text after it. The last row
    // requires the whole string to be a date, not just its beginning.
    for (const char* text : {"", "the first of March", "2023/13/1 11:42:16", "2023/3/1 11:42:16 and more"}) {
        SCOPED_TRACE(text);
        bootAt({2026, 12, 23, 9, 0, 0, 0});
        MobileAdsManager& m = make();
        m.today = text;
        h->seconds(1);
        EXPECT_TRUE(m._DefaultAdReady && m._RewardAdReady) << "the ads load; only showing them is gated";
        EXPECT_FALSE(m.IsInterstitialReady());
        EXPECT_FALSE(m.IsRewardedAdReady());
        EXPECT_FALSE(m.isDefaultAdReady());
        EXPECT_FALSE(m.isRewardedAdReady());
        EXPECT_EQ(loads(AdKind::Banner), 0);
        // Several gates consult the date, some more than once, yet the complaint is logged a
        // single time.
        EXPECT_EQ(h->log().count("MobileAdsManager: cannot read today"), 1);
        m.ShowInterstitialAds(kNext);
        EXPECT_FALSE(net().showing().has_value());
        h->frames(6);
        EXPECT_EQ(scene(), kNext);
    }
}

TEST_F(AdsManagerTest, GatesOpenAsTheClockPassesTheDate) {
    bootAt({2023, 3, 2, 9, 0, 0, 0});
    MobileAdsManager& m = ready();
    m.ShowBannerAds(7);
    EXPECT_FALSE(m.IsInterstitialReady());
    EXPECT_EQ(loads(AdKind::Banner), 0);
    // Moves the date from 3/2 9:00 to 3/5 9:00. The next check passes without a new load, so
    // readiness is worked out from the clock at the time of the call.
    h->clockJump(3 * 86400.0);
    EXPECT_TRUE(m.IsInterstitialReady()) << "the ad loaded in the window is held";
    // The earlier call sent no banner request while its gate was shut, so the banner is asked for
    // again and given a second to load.
    m.ShowBannerAds(7);
    h->seconds(1);
    EXPECT_TRUE(up("BannerBottom"));
}

// ---- Secondary SDK

TEST_F(AdsManagerTest, AFailedPlacementLoadIsLoggedAndNotRetried) {
    boot();
    // Each kind fills except the default video, so the flags below show that one placement's
    // failure leaves the other usable.
    fillOnly({AdKind::Interstitial, AdKind::Rewarded, AdKind::RewardedVideo});
    MobileAdsManager& m = ready();
    EXPECT_TRUE(
        h->log().contains("Error loading Ad Unit: video_default - NO_FILL - No fill for placement video_default."));
    EXPECT_FALSE(m._DefaultAdReady);
    EXPECT_TRUE(m._RewardAdReady);
    h->seconds(5);
    EXPECT_EQ(loads(AdKind::DefaultVideo), 1);
}

TEST_F(AdsManagerTest, AFailedInitialisationIsLogged) {
    boot();
    // Must be set before ready(), which runs the initialisation. After the failure no placement is
    // requested.
    net().settings().videoInitFails = true;
    MobileAdsManager& m = ready();
    EXPECT_TRUE(h->log().contains("Video ads initialization failed: INTERNAL_ERROR - Initialization failed."));
    EXPECT_EQ(loads(AdKind::DefaultVideo), 0);
    EXPECT_FALSE(m.isDefaultAdReady());
}

TEST_F(AdsManagerTest, SpecialVideoLoadsTheSceneWhateverTheOutcome) {
    // These are the outcomes in which the video ends. A video that fails to show behaves
    // differently and has its own test.
    const UserAction cases[] = {UserAction::Complete, UserAction::Skip, UserAction::Close};
    for (UserAction user : cases) {
        SCOPED_TRACE(std::string(pf::ads::userActionName(user)));
        boot();
        net().setUserAction(user, AdKind::DefaultVideo);
        MobileAdsManager& m = ready();
        m.ShowSpecialVideo(kNext);
        EXPECT_EQ(m.VideoAdsFinish, "MobileAdsManager");
        EXPECT_TRUE(up("DefaultVideoAd"));
        ASSERT_TRUE(h->runUntil([&] { return !up("DefaultVideoAd"); }, 5));
        EXPECT_EQ(scene(), "");
        h->frames(2);  // heard next frame, loaded at its end
        EXPECT_EQ(scene(), kNext);
        // The name is cleared once the report has been handled, so it cannot claim a later video
        // for the manager.
        EXPECT_EQ(m.VideoAdsFinish, "");
        EXPECT_EQ(loads(AdKind::DefaultVideo), 2) << "the manager reloads its own placement";
        h->seconds(1);
        EXPECT_TRUE(m._DefaultAdReady);
    }
}

TEST_F(AdsManagerTest, SpecialVideoWithNothingLoadedGoesStraightOn) {
    boot();
    fillOnly({});
    MobileAdsManager& m = ready();
    m.ShowSpecialVideo(kNext);
    EXPECT_EQ(m.VideoAdsFinish, "");
    // One frame is enough here, against the several frames given to the background load behind
    // ShowInterstitialAds.
    h->frames(1);
    EXPECT_EQ(scene(), kNext);
}

TEST_F(AdsManagerTest, AFailedOwnVideoIsLoggedReloadedAndLoadsNoScene) {
    boot();
    net().setUserAction(UserAction::Fail, AdKind::DefaultVideo);
    MobileAdsManager& m = ready();
    m.ShowSpecialVideo(kNext);
    h->frames(2);
    EXPECT_TRUE(
        h->log().contains("Error showing Ad Unit video_default: VIDEO_PLAYER_ERROR - The video player failed."));
    // Two frames in, the failure has cleared the flag and the reload has been requested but not
    // answered. The second that follows lets it arrive.
    EXPECT_FALSE(m._DefaultAdReady);
    EXPECT_EQ(loads(AdKind::DefaultVideo), 2);
    h->seconds(1);
    EXPECT_TRUE(m._DefaultAdReady);
    // Checked after the reload as well, so a late scene change would be noticed. This differs from
    // a failed interstitial, which still moves on to the next scene.
    EXPECT_EQ(scene(), "");
}

TEST_F(AdsManagerTest, ACallersListenerHearsItsVideoAndTheManagerLeavesThePlacement) {
    boot();
    MobileAdsManager& m = ready();
    std::vector<std::string> heard;
    auto& screen = h->world().create("Screen").add<VideoScreen>();
    screen.sink = &heard;
    m.ShowVideoRewardAds(&screen);
    h->seconds(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"start video_rewarded", "complete video_rewarded COMPLETED"}));
    // The ad has been used up, yet the flag stays true and no second load is requested: with a
    // listener passed in, the placement is the caller's to manage.
    EXPECT_TRUE(m._RewardAdReady) << "the caller clears the flag and reloads";
    EXPECT_EQ(loads(AdKind::RewardedVideo), 1);
    EXPECT_TRUE(h->log().contains("ad rewardedVideo reward"));

    // Not loaded any more: the failure goes to the caller, who logs it.
    heard.clear();
    // The flag still claims an ad, but nothing was reloaded, so the show is attempted and comes
    // back as NOT_READY.
    m.ShowVideoRewardAds(&screen);
    h->frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"failure video_rewarded NOT_READY"});
    // The manager logs a show error only for its own videos; here the caller's listener is the one
    // told.
    EXPECT_FALSE(h->log().contains("Error showing Ad Unit"));
}

TEST_F(AdsManagerTest, AListenerDestroyedBeforeTheReportIsSkipped) {
    boot();
    MobileAdsManager& m = ready();
    std::vector<std::string> heard;
    pf::GameObject& go = h->world().create("Screen");
    go.add<VideoScreen>().sink = &heard;
    m.ShowVideoAds(go.get<VideoScreen>());
    // Destroyed at once, after the show has been requested but before any report is delivered. The
    // later reports must notice that the listener is gone instead of calling into freed memory.
    h->world().destroyImmediate(go);
    h->seconds(3);
    EXPECT_TRUE(heard.empty());
    // The video still runs to its end without a listener, so the network is not left holding an ad
    // on show.
    EXPECT_FALSE(net().showing().has_value());
}

}  // namespace
