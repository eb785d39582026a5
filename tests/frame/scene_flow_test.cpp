// The way into the app: the start screen's permission flow, the loading scene's bar, its
// ads, and the manually started builds with their age gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "frame/FrameSettings.h"
#include "frame/LoadingSceneManager.h"
#include "frame/Logo.h"
#include "frame/UIAge.h"
#include "frame/UILoading.h"
#include "platform/ads/ads.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "tests/support/headless.h"

namespace {

using pet::LoadingSceneManager;
using pet::PlayerPrefsKey;
using testing_support::Headless;

// Empty while no scene has been loaded, which the Logo test below relies on.
const std::string& active(Headless& h) {
    return h.engine().scenes().activeSceneName();
}

// Compares the level and the whole text, so a line that merely contains the wanted words does not
// match.
bool hasLine(Headless& h, pf::log::Level level, std::string_view text) {
    for (const auto& l : h.log().lines())
        if (l.level == level && l.text == text) return true;
    return false;
}

// The device as another build of this code would report it; the engine's own device keeps
// answering permissions, this one tells the game who it is.
class OtherBuild {
public:
    // Members are initialised in declaration order, so dir_ must stay declared before device_: the
    // settings for the device are built from the finished path.
    OtherBuild(std::string applicationIdentifier, std::string productName)
        : dir_(testing_support::makeTempDir("pet-device")),
          device_(settings(std::move(applicationIdentifier), std::move(productName), dir_)) {}
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~OtherBuild() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Hands the world a pointer to a device that this object owns, so the OtherBuild must outlive
    // the Headless. Declare it first, as the tests below do, and install it before loading the
    // scene that is to see it.
    void install(Headless& h) { h.world().setService(&device_); }

private:
    static pf::DeviceSettings settings(std::string id, std::string product, const std::filesystem::path& dir) {
        pf::DeviceSettings s;
        s.applicationIdentifier = std::move(id);
        s.productName = std::move(product);
        s.dataDir = dir;
        return s;
    }
    std::filesystem::path dir_;
    pf::Device device_;
};

// Turns the global tracing switch on for one scope. The destructor also runs when a failed ASSERT
// returns early, so tracing does not leak into the next test.
struct TraceOn {
    TraceOn() { pf::log::setTracing(true); }
    ~TraceOn() { pf::log::setTracing(false); }
};

// ---- Start screen

TEST(StartScreenTest, AsksForTheMicrophoneAndGoesOnEitherWay) {
    struct Case {
        pf::PermissionMode mode;
        bool asks;
        pf::log::Level level;
        const char* line;
    };
    // With the permission already granted there is no question and no line to look for, so its
    // empty text is never compared. Both answers to the question lead on to LoadScreen; only the
    // level and wording of the log line differ.
    const Case cases[] = {
        {pf::PermissionMode::Granted, false, pf::log::Level::Info, ""},
        {pf::PermissionMode::AskGrant, true, pf::log::Level::Info, "RECORD_AUDIO permission granted!"},
        {pf::PermissionMode::AskDeny, true, pf::log::Level::Warning, "RECORD_AUDIO permission not granted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::permissionModeName(c.mode)));
        testing_support::HeadlessOptions o;
        o.microphone = c.mode;
        Headless h(o);
        ASSERT_TRUE(h.engine().scenes().loadNow("StartScreen"));
        h.frames(1);
        // Asked: nothing loads before the answer.
        EXPECT_EQ(active(h), c.asks ? "StartScreen" : "LoadScreen");
        ASSERT_TRUE(h.runUntil([&] { return active(h) == "LoadScreen"; }, 1));
        if (c.asks) {
            EXPECT_TRUE(hasLine(h, c.level, c.line));
        }
        // When nothing was asked, no permission line of either kind may appear.
        EXPECT_FALSE(h.log().contains("RECORD_AUDIO permission") && !c.asks);
        EXPECT_TRUE(h.engine().device().keepScreenAwake());
        EXPECT_EQ(pf::Time::timeScale(), 1);
    }
}

TEST(StartScreenTest, FirstRunOwnsPetZeroAndRecordsTheSafeArea) {
    struct Case {
        int storedState;  // -1: fresh install
        int stateAfter, currentDogAfter;
    };
    // On a fresh install pet 0 goes to state 2 and becomes the current pet. With state 1 and
    // current pet 5 already stored, both values must survive the start screen.
    for (const Case& c : {Case{-1, 2, 0}, Case{1, 1, 5}}) {
        Headless h;
        // The safe area and the stored values are set before the load, because the results are
        // checked straight after loadNow, with no frame run in between.
        h.engine().screen().safeArea = {0, 60, 1080, 1800};
        if (c.storedState >= 0) {
            pf::prefs().setInt(pet::keys::StateDog(0), c.storedState);
            pf::prefs().setInt(pet::keys::CurrentDog, 5);
        }
        ASSERT_TRUE(h.engine().scenes().loadNow("StartScreen"));
        EXPECT_EQ(pf::prefs().getInt(pet::keys::StateDog(0)), c.stateAfter);
        // The default of -1 tells a key that was never written from a stored pet 0.
        EXPECT_EQ(pf::prefs().getInt(pet::keys::CurrentDog, -1), c.currentDogAfter);
        EXPECT_EQ(PlayerPrefsKey::SaveArea, (pf::Rect{0, 60, 1080, 1800}));
    }
}

// ---- Loading scene, automatic build

TEST(LoadingSceneTest, BarRunsToTheEndAtItsOwnSpeedBeforeTheFade) {
    Headless h;
    ASSERT_TRUE(h.engine().scenes().loadNow("LoadScreen"));
    LoadingSceneManager* m = LoadingSceneManager::main.get();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->autoLoading);
    pf::ui::Image* fader = m->Fader.get();
    ASSERT_NE(fader, nullptr);

    const float dt = h.world().clock().targetFrameSeconds();
    // The four times start at -1, meaning "has not happened yet"; each is set once, on the first
    // frame its condition holds. The checks after the loop use that to prove that every stage was
    // reached.
    float last = m->barValue(), movedAt = -1, fullAt = -1, fadedAt = -1, readyAt = -1;
    while (active(h) == "LoadScreen" && h.world().clock().time() < 5) {
        h.frames(1);
        // The frame just run may have switched scenes, and m and fader belong to the old one.
        // Leave before reading them.
        if (active(h) != "LoadScreen") break;
        const float t = h.world().clock().time();
        const float bar = m->barValue();
        if (readyAt < 0 && m->_asyncOperation && m->_asyncOperation->progress() >= 0.9f) readyAt = t;
        EXPECT_GE(bar, last);
        // In one frame the bar may move by at most its speed times the frame time, however far the
        // load has got. The small extra allows for float rounding.
        EXPECT_LE(bar - last, m->ProgressBarSpeed * dt + 1e-5f) << "at " << t;
        if (bar < 1) {
            EXPECT_EQ(fader->color.a, 0) << "fading before the bar is full, at " << t;
        }
        if (movedAt < 0 && bar > 0) movedAt = t;
        if (fullAt < 0 && bar == 1) fullAt = t;
        if (fadedAt < 0 && fader->color.a == 1) fadedAt = t;
        last = bar;
    }
    EXPECT_EQ(active(h), "GameScene");
    ASSERT_GE(readyAt, 0);
    ASSERT_GE(movedAt, 0);
    ASSERT_GE(fullAt, 0);
    ASSERT_GE(fadedAt, 0);
    // The scene was ready long before the bar: the bar still took half a second (two bar
    // lengths per second; its first step ended at movedAt), then the fade its 0.2 s.
    EXPECT_LT(readyAt, movedAt + 0.1f);
    // Example with dt at 1/60 s: a step is 2/60 of the bar, so 30 steps fill it. movedAt is the
    // end of step 1 and fullAt the end of step 30, only 29 frames apart; taking dt off movedAt
    // gives the full 0.5 s. A tolerance of half a frame catches a bar that is a single step early
    // or late.
    EXPECT_NEAR(fullAt - (movedAt - dt), 0.5f, dt / 2);
    EXPECT_NEAR(fadedAt - fullAt, 0.2f, 2 * dt);
    EXPECT_FALSE(PlayerPrefsKey::IsShowLoadingAds);
}

TEST(LoadingSceneTest, AnUnknownNextSceneIsLoggedAndLeadsBackWhereTheRequestCameFrom) {
    struct Case {
        const char* from;  // "" : the loading scene is the first scene of the run
        const char* backTo;
    };
    // The way back is the scene that was active before the loading scene. With none before it,
    // GameScene is the fallback.
    const Case cases[] = {{"GameScene", "GameScene"}, {"Requester", "Requester"}, {"", "GameScene"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from ") + c.from);
        testing_support::HeadlessOptions o;
        // The extra scene holds nothing but a marker; it exists so that a return to somewhere
        // other than GameScene can be told from the fallback.
        o.extraScenes = [](pf::SceneRegistry& r) { r.add("Requester", [](pf::Scene& s) { s.create("Marker"); }); };
        Headless h(o);
        if (*c.from) {
            ASSERT_TRUE(h.engine().scenes().loadNow(c.from));
        }
        PlayerPrefsKey::_sceneToLoad = "NoSuchScene";
        // An ad is requested along with the bad scene, so the checks below can show that the
        // failure clears that request and leaves no ad on screen.
        PlayerPrefsKey::IsShowLoadingAds = true;
        ASSERT_TRUE(h.engine().scenes().loadNow("LoadScreen"));
        h.seconds(2);
        EXPECT_EQ(active(h), c.backTo);
        EXPECT_TRUE(
            hasLine(h, pf::log::Level::Error,
                    std::string("LoadingSceneManager: scene \"NoSuchScene\" cannot be loaded; going back to \"") +
                        c.backTo + "\""));
        EXPECT_FALSE(PlayerPrefsKey::IsShowLoadingAds);
        EXPECT_EQ(PlayerPrefsKey::_sceneToLoad, "GameScene") << "the failed request is dropped";
        EXPECT_FALSE(h.engine().adNetwork().showing().has_value());
    }
}

// ---- Loading scene ads

TEST(LoadingSceneTest, ATransitionShowsAtMostOneAd) {
    struct Case {
        const char* name;
        bool shownBefore;  // IsShowAdsBefore: the first-load ad was settled earlier in the run
        bool loadingAd;    // IsShowLoadingAds: the screen that sent us asked for an ad
        bool videoFill;
        const char* product;
        const char* expected;  // trace kind of the one ad, or "" for none
    };
    // The first row could earn both the first-load ad and the requested one, yet only the
    // interstitial may show. Later visits prefer the video and fall back to an interstitial when
    // it has no fill. The last row has the same application id and differs by product name, which
    // alone turns the first-load ad off.
    const Case cases[] = {
        {"first visit", false, true, true, "Talking Pet", "interstitial"},
        {"later visit, video ready", true, true, true, "Talking Pet", "video"},
        {"later visit, no video", true, true, false, "Talking Pet", "interstitial"},
        {"later visit, no ad asked", true, false, true, "Talking Pet", ""},
        {"first visit of a product without the first-load ad", false, false, true, "Talking Pet Junior", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OtherBuild build("com.petapp.talkingpet", c.product);
        Headless h;
        build.install(h);
        auto* net = h.world().service<pf::ads::AdNetwork>();
        ASSERT_NE(net, nullptr);
        net->setLatency(0);                  // every ad is ready before the bar passes 0.2
        net->settings().showSeconds = 0.1f;  // and gone again long before the switch: room for a second
        net->setFill(c.videoFill, pf::ads::AdKind::DefaultVideo);
        PlayerPrefsKey::IsShowAdsBefore = c.shownBefore;
        PlayerPrefsKey::IsShowLoadingAds = c.loadingAd;

        // Tracing has to be on before the scene loads, as the ad lines counted below are read from
        // the log.
        TraceOn trace;
        ASSERT_TRUE(h.engine().scenes().loadNow("LoadScreen"));
        ASSERT_TRUE(h.runUntil([&] { return active(h) == "GameScene"; }, 3));
        // A show that fails (another ad is still up) is an ad asked for all the same.
        int asked = 0;
        // Adds up shows and failures over all four kinds. The space before the word matters: "ad
        // rewarded show" does not match "ad rewardedVideo show", so no line is counted twice.
        for (const char* kind : {"interstitial", "rewarded", "video", "rewardedVideo"})
            for (const char* word : {" show", " fail"}) asked += h.log().count(std::string("ad ") + kind + word);
        EXPECT_EQ(asked, *c.expected ? 1 : 0);
        if (*c.expected) {
            EXPECT_EQ(h.log().count(std::string("ad ") + c.expected + " show"), 1);
        }
        EXPECT_FALSE(PlayerPrefsKey::IsShowLoadingAds);
        // Holds for the last row too, where it started false and no ad was shown: passing through
        // the loading scene settles the first-load ad either way.
        EXPECT_TRUE(PlayerPrefsKey::IsShowAdsBefore);
    }
}

// ---- Manually started builds

class ManualBuildTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, so that a test can store a birthday before the
    // loading scene reads it.
    void load() {
        build.install(h);
        ASSERT_TRUE(h.engine().scenes().loadNow("LoadScreen"));
        h.frames(2);
        m = LoadingSceneManager::main.get();
        ASSERT_NE(m, nullptr);
    }

    // Declared before h so that it is destroyed after it; the world uses the device inside build.
    OtherBuild build{std::string(pet::FrameSettings::ManualStartIdentifiers[0]), "Talking Pet"};
    Headless h;
    LoadingSceneManager* m = nullptr;
};

TEST_F(ManualBuildTest, WithoutABirthdayTheAgeGateComesFirstAndAdsWaitForPlay) {
    load();
    EXPECT_FALSE(m->autoLoading);
    EXPECT_TRUE(m->PlayBtn->activeSelf());
    EXPECT_TRUE(m->AgePanel->activeSelf());
    EXPECT_FALSE(m->LoadingObj->activeSelf());
    EXPECT_FALSE(m->AdsManager->activeSelf());
    // The ads object is inactive, so its manager has not set Instance yet. It does so once Play
    // activates the object.
    EXPECT_EQ(pet::MobileAdsManager::Instance, nullptr);

    // An automatic load is through in well under two seconds, so still being here shows that the
    // scene is waiting for the player.
    h.seconds(2);
    EXPECT_EQ(active(h), "LoadScreen");
    // Play waits for a real year.
    h.clickUi("PlayBtnClick");
    EXPECT_FALSE(m->autoLoading);

    auto* age = m->AgePanel->get<pet::UIAge>();
    ASSERT_NE(age, nullptr);
    // The frame after each jump lets the wheel report its new item; without it Play would still
    // see the old year or month.
    age->YearManager->jumpTo(age->YearManager->indexOf("2017"));
    h.frames(1);
    age->MonthManager->jumpTo(age->MonthManager->indexOf("6"));
    h.frames(1);
    // Turning the wheels stores nothing. The birthday is written only by the click on Play that
    // follows.
    EXPECT_FALSE(pf::prefs().hasKey(pet::keys::PlayerBirthday));

    h.clickUi("PlayBtnClick");
    EXPECT_EQ(pf::prefs().getString(pet::keys::PlayerBirthday), "2017-06-01T00:00:00.0000000");
    EXPECT_FALSE(m->AgePanel->activeSelf());
    EXPECT_TRUE(m->LoadingObj->activeSelf());
    EXPECT_TRUE(m->AdsManager->activeSelf());
    EXPECT_NE(pet::MobileAdsManager::Instance, nullptr);
    ASSERT_TRUE(h.runUntil([&] { return active(h) == "GameScene"; }, 3));
}

TEST_F(ManualBuildTest, WithABirthdayOnlyThePlayButtonWaits) {
    pf::prefs().setString(pet::keys::PlayerBirthday, "2015-03-01T00:00:00.0000000");
    load();
    EXPECT_FALSE(m->autoLoading);
    EXPECT_TRUE(m->PlayBtn->activeSelf());
    EXPECT_FALSE(m->AgePanel->activeSelf());
    EXPECT_TRUE(m->AdsManager->activeSelf());
    EXPECT_NE(pet::MobileAdsManager::Instance, nullptr);

    h.seconds(2);
    EXPECT_EQ(active(h), "LoadScreen");
    h.clickUi("PlayBtnClick");
    EXPECT_TRUE(m->autoLoading);
    ASSERT_TRUE(h.runUntil([&] { return active(h) == "GameScene"; }, 3));
    // Play starts the load but leaves a birthday that was already stored as it was.
    EXPECT_EQ(pf::prefs().getString(pet::keys::PlayerBirthday), "2015-03-01T00:00:00.0000000");
}

TEST(AutomaticBuildTest, NeverShowsTheAgePanel) {
    Headless h;
    ASSERT_TRUE(h.engine().scenes().loadNow("LoadScreen"));
    LoadingSceneManager* m = LoadingSceneManager::main.get();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->PlayBtn->activeSelf());
    EXPECT_TRUE(m->LoadingObj->activeSelf());
    EXPECT_TRUE(m->AdsManager->activeSelf());
    // A Ref rather than a plain pointer, because the panel goes away with the loading scene while
    // the condition below is still being checked.
    pf::Ref<pf::GameObject> panel = m->AgePanel;
    ASSERT_TRUE(panel);
    bool panelSeen = false;
    ASSERT_TRUE(h.runUntil(
        [&] {
            // Uses |= so that a panel visible at just one check is remembered to the end.
            if (auto* p = panel.get()) panelSeen |= p->activeInHierarchy();
            return active(h) == "GameScene";
        },
        3));
    EXPECT_FALSE(panelSeen);
    EXPECT_FALSE(pf::prefs().hasKey(pet::keys::PlayerBirthday));
}

}  // namespace

// ---- The small scene changers

class SmallLoaderTest : public ::testing::Test {
protected:
    static testing_support::HeadlessOptions withTargets() {
        testing_support::HeadlessOptions o;
        o.extraScenes = [](pf::SceneRegistry& r) {
            r.add("Main", [](pf::Scene& s) { s.create("MainMarker"); });
            r.add("WalkScene", [](pf::Scene& s) { s.create("WalkMarker"); });
        };
        return o;
    }
    Headless h{withTargets()};
};

TEST_F(SmallLoaderTest, LogoLoadsMainAfterItsSleepTime) {
    auto& logo = h.world().create("Logo").add<pet::Logo>();
    logo.sleepTime = 1.5f;
    // 1.4 s is just short of the 1.5 s sleep and the next 0.2 s passes it, so the switch is pinned
    // to between 1.4 and 1.6 s.
    h.seconds(1.4f);
    EXPECT_EQ(active(h), "");
    h.seconds(0.2f);
    EXPECT_EQ(active(h), "Main");
}

TEST_F(SmallLoaderTest, UILoadingFollowsTheLoadAndFillsAtTheEnd) {
    pf::GameObject& barGo = h.world().create("ProgressBar");
    auto& bar = barGo.add<pf::ui::ProgressBar>();  // starts full
    auto& loader = h.world().create("UILoading").add<pet::UILoading>();
    loader.ProgressBar = bar;
    pf::Ref<pf::ui::ProgressBar> barRef(bar);
    h.frames(1);
    // The first sample is taken after one frame. The bar starts full, so a first value of 0 shows
    // that the loader has reset it.
    std::vector<float> seen{bar.value()};
    // The cap of 20 samples ends the loop if the load never finishes, and the scene check after it
    // then fails.
    while (active(h) != "WalkScene" && seen.size() < 20) {
        h.frames(1);
        if (auto* b = barRef.get(); b && active(h) != "WalkScene") seen.push_back(b->value());
    }
    EXPECT_EQ(active(h), "WalkScene");
    // At least two samples are needed, or the check for rising order would pass without comparing
    // anything.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 0);
    // The loader here is not part of the scene it replaced: it sees the finished load.
    h.frames(1);
    // The bar was created in the world outside any scene, so it must have survived the switch
    // before its final value can be read.
    ASSERT_TRUE(barRef);
    EXPECT_EQ(barRef->value(), 1);
}
