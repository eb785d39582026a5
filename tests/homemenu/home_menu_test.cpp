// The home menu in the home scene: the back key's order, the panels that pause, the stance
// button, the half second after start in which buttons do nothing, sharing and store links,
// the ways to other scenes and the once-a-run cross-promotion window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "homemenu/UIMixer.h"
#include "homemenu/UIOutDoor.h"
#include "pethome/PlayerAniController.h"
#include "pethome/RepeatStateMachine.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "tests/support/headless.h"

using pet::PlayerPrefsKey;
using pet::UIOutDoor;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// The back key test looks at all four after the key, so a panel that opens or stays open unasked
// fails it too.
const char* const kPanels[] = {"MoreAppPanel", "RatePanel", "ExitPanel", "MixerPanel"};

// Holds one running app at a time. Tests that must change something before the first frame build
// the Headless themselves instead of calling boot(), which has already run for a while when it
// returns.
class HomeMenuTest : public ::testing::Test {
protected:
    // Boots the home scene and waits past the half second in which the pointer counts as
    // over the UI.
    void boot(HeadlessOptions o = {}, float settle = 1) {
        o.scene = "GameScene";
        h.reset();  // one engine at a time: the newest world is the current one
        // Assignment alone would construct the new engine before destroying the old one, hence the
        // reset first.
        h = std::make_unique<Headless>(o);
        h->seconds(settle);
    }
    UIOutDoor& menu() {
        UIOutDoor* m = UIOutDoor::instance.get();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Lookups by name see active objects only.
    bool shown(const std::string& name) { return h->world().find(name) != nullptr; }
    // 0 while a panel pauses the game, 1 at normal speed.
    float timeScale() { return h->world().clock().timeScale(); }

    std::unique_ptr<Headless> h;
};

// Stands in for the cross-promotion package's controller.
class FakePromotion : public pf::Component, public pet::ICrossPromotion {
public:
    // To be set before the frames in which the menu looks for the catalogue.
    bool loaded = true;
    // Each window asked for, in order, so that a second one in the same run would show up as a
    // second entry.
    std::vector<int32_t> shownEntries;
    bool isCatalogueLoaded() const override { return loaded; }
    void showPromotionWindow(int32_t entry) override { shownEntries.push_back(entry); }
};

}  // namespace

TEST_F(HomeMenuTest, BackKeyClosesOnlyTheFirstOpenThingInOrder) {
    // The pairs fix the order: more apps goes before rate, rate before exit, exit before the voice
    // panel. With nothing open the key opens the exit panel and pauses. Closing more apps over the
    // rate panel leaves the time scale at 0, since the rate panel's pause still holds.
    struct Case {
        std::vector<std::string> open;  // opened in this order
        std::vector<std::string> shownAfter;
        float timeScale;
    };
    const Case cases[] = {
        {{}, {"ExitPanel"}, 0},
        {{"ExitPanel"}, {}, 1},
        {{"RatePanel"}, {}, 1},
        {{"MixerPanel"}, {}, 1},
        {{"MoreAppPanel"}, {}, 1},
        {{"MoreAppPanel", "RatePanel"}, {"RatePanel"}, 0},
        {{"RatePanel", "ExitPanel"}, {"ExitPanel"}, 1},  // closing one panel resumes, as it says
        {{"ExitPanel", "MixerPanel"}, {"MixerPanel"}, 1},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& p : c.open) label += p + " ";
        SCOPED_TRACE("open: " + label);
        // A new boot for each case, so that no panel or pause carries over from the one before.
        boot();
        UIOutDoor& m = menu();
        // Opened by direct calls, because an open panel takes the taps meant for buttons behind it
        // and a second panel could not be opened by a click.
        for (const std::string& p : c.open) {
            if (p == "MoreAppPanel") m.ShowMoreApp();
            if (p == "RatePanel") m.ShowRatePanel();
            if (p == "ExitPanel") m.ShowExitPanel();
            if (p == "MixerPanel") m.MixerSet->ShowPanel();
            ASSERT_TRUE(shown(p));
        }
        h->key(pf::Key::Back);
        for (const char* p : kPanels) {
            bool want = std::find(c.shownAfter.begin(), c.shownAfter.end(), p) != c.shownAfter.end();
            EXPECT_EQ(shown(p), want) << p;
        }
        EXPECT_EQ(timeScale(), c.timeScale);
    }
}

TEST_F(HomeMenuTest, BannerFollowsTheSceneAndTheBackKeyOnMoreAppsBringsTheBottomOne) {
    struct Case {
        bool isShowBanner, isBannerTop;
        bool landscape;
        bool topAtStart, bottomAtStart;
        bool bottomWhileMoreApps;  // landscape covers the banner
    };
    const Case cases[] = {
        {true, false, false, false, true, true},
        {true, true, false, true, false, false},
        {false, false, false, false, false, false},
        {true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "show " << c.isShowBanner << " top " << c.isBannerTop << " landscape "
                                        << c.landscape);
        HeadlessOptions o;
        o.scene = "GameScene";
        if (c.landscape) std::swap(o.screenWidth, o.screenHeight);
        h.reset();
        // Built without boot(): the ad manager and the menu's two banner fields have to be in
        // place before the first frame, when the menu picks its banner.
        h = std::make_unique<Headless>(o);
        auto& ads = h->world().create("AdsManager").add<pet::MobileAdsManager>();
        menu().isShowBanner = c.isShowBanner;
        menu().isBannerTop = c.isBannerTop;
        h->seconds(1);
        // Instance is static, so it is checked to be this case's manager and not the one of the
        // case before.
        ASSERT_EQ(pet::MobileAdsManager::Instance, &ads);
        EXPECT_EQ(ads.showBannerTop, c.topAtStart);
        EXPECT_EQ(ads.showBannerDown, c.bottomAtStart);

        h->clickUi("ShowMoreApp");
        ASSERT_TRUE(shown("MoreAppPanel"));
        EXPECT_EQ(ads.showBannerDown, c.bottomWhileMoreApps);
        // The bottom banner comes up even in the third case, whose scene shows none, and in the
        // second, whose own banner is at the top.
        h->key(pf::Key::Back);
        EXPECT_FALSE(shown("MoreAppPanel"));
        EXPECT_TRUE(ads.showBannerDown);  // whatever the scene's own placement

        // The voice panel takes the banner away and puts the scene's own back.
        menu().MixerSet->ShowPanel();
        // In every case the bottom banner is up at this point, so the panel has something to take
        // away.
        EXPECT_FALSE(ads.showBannerTop || ads.showBannerDown);
        menu().MixerSet->HidePanel();
        // The menu's fields decide what returns, not what was showing just before: in the second
        // case the bottom banner goes and the top one comes, in the third neither does.
        EXPECT_EQ(ads.showBannerTop, c.isShowBanner && c.isBannerTop);
        EXPECT_EQ(ads.showBannerDown, c.isShowBanner && !c.isBannerTop);
    }
}

TEST_F(HomeMenuTest, BackTwiceOpensAndClosesTheExitConfirmation) {
    boot();
    h->key(pf::Key::Back);
    EXPECT_TRUE(shown("ExitPanel"));
    EXPECT_EQ(timeScale(), 0);
    h->frames(5);  // the key counts once, not every frame
    EXPECT_TRUE(shown("ExitPanel"));
    h->key(pf::Key::Back);
    EXPECT_FALSE(shown("ExitPanel"));
    EXPECT_EQ(timeScale(), 1);
    // Closing the confirmation with the back key is a refusal, not an exit.
    EXPECT_FALSE(h->engine().device().quitRequested());
}

TEST_F(HomeMenuTest, PanelsPauseTheGameAndBlockTheKitButtonsBehindThem) {
    struct Case {
        const char* open;
        const char* panel;
        const char* close;
    };
    // Rate and Share close the rate panel and resume the game as the close button does, so they
    // need a case each.
    const Case cases[] = {
        {"ShowRatePanel", "RatePanel", "CloseRatePanel"},
        {"ShowRatePanel", "RatePanel", "Rate"},
        {"ShowRatePanel", "RatePanel", "Share"},
        {"ShowExitPanel", "ExitPanel", "HideExitPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " / " + c.close);
        boot();
        h->clickUi(c.open);
        EXPECT_TRUE(shown(c.panel));
        EXPECT_EQ(timeScale(), 0);
        // Game time stands still at scale 0 while h->seconds(1) still runs to its end, so the two
        // readings can be compared exactly.
        float paused = h->world().clock().time();
        h->seconds(1);
        EXPECT_EQ(h->world().clock().time(), paused);

        // The kit's more-apps button is still laid out behind the panel, but the panel takes the tap.
        h->clickUi("ShowMoreApp");
        EXPECT_FALSE(shown("MoreAppPanel"));

        // The panel's own buttons must go on working at time scale 0, or the player could not get
        // out of the pause.
        h->clickUi(c.close);
        EXPECT_FALSE(shown(c.panel));
        EXPECT_EQ(timeScale(), 1);
    }
}

TEST_F(HomeMenuTest, StartResumesAGameLeftPaused) {
    HeadlessOptions o;
    o.scene = "GameScene";
    // Built by hand because boot() would already have run the menu's start; the time scale has to
    // be 0 before that first frame.
    h = std::make_unique<Headless>(o);
    h->world().clock().setTimeScale(0);
    h->frames(1);
    EXPECT_EQ(timeScale(), 1);
}

TEST_F(HomeMenuTest, ExitQuitsAtFullSpeed) {
    boot();
    h->clickUi("ShowExitPanel");
    // The exit panel has set the time scale to 0, so Exit has to put it back to 1 as well as ask
    // to quit.
    h->clickUi("Exit");
    EXPECT_TRUE(h->engine().device().quitRequested());
    EXPECT_EQ(timeScale(), 1);
}

TEST_F(HomeMenuTest, ChangeStanceTwiceReturnsToStanceZero) {
    boot();
    auto* pet = h->find<pet::PlayerAniController>();
    ASSERT_NE(pet, nullptr);
    pf::GameObject* button = h->world().find("ChangeStance");
    ASSERT_NE(button, nullptr);
    // Four places have to agree after each click: the menu's value, the sprite on the image, the
    // button's normal sprite and the animator's Stance number. The first click takes them from 0
    // to 1 with the sprite "Stance1", the second back to 0 with "Stance0".
    for (int expected : {1, 0}) {
        h->clickUi("ChangeStance");
        std::string sprite = "Stance" + std::to_string(expected);
        EXPECT_EQ(menu().stanceValue(), expected);
        EXPECT_EQ(button->get<pf::ui::Image>()->sprite, sprite);
        EXPECT_EQ(button->get<pf::ui::Button>()->normalSprite, sprite);
        EXPECT_EQ(pet->playerAni->getInteger("Stance"), expected);
    }
}

TEST_F(HomeMenuTest, MenuButtonsIgnoreThePointerWhileItCountsAsOverTheScreenUI) {
    struct Case {
        const char* button;
        bool early;      // pressed within the first half second
        bool overPanel;  // the pointer rests on an engine-UI panel
        bool acts;
    };
    // Each button is pressed three ways: too early, at a good time and with the pointer over a
    // panel. Only the second may act.
    const Case cases[] = {
        {"OutDoorScene", true, false, false}, {"ShowMoreApp", true, false, false},
        {"OutDoorScene", false, false, true}, {"ShowMoreApp", false, false, true},
        {"OutDoorScene", false, true, false}, {"ShowMoreApp", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.early ? " early" : "") + (c.overPanel ? " over a panel" : ""));
        // No settling time, so that the early cases still fall within the first half second; the
        // others wait for themselves below.
        boot({}, 0);
        if (c.overPanel) {
            h->seconds(1);
            menu().MixerSet->ShowPanel();  // pauses nothing, covers the screen
            h->move(540, 960);
            // Straight to the operation: the event system would not let the tap through anyway.
            pf::callMethod(menu(), c.button);
        } else {
            if (!c.early) h->seconds(1);
            h->clickUi(c.button);
            // Checks the case itself: after the click the clock must still be under half a second
            // for an early press and past it for a late one, or the result would prove nothing.
            EXPECT_EQ(h->world().clock().time() < 0.5f, c.early);
        }
        // The two buttons leave different traces, a scene name or an open panel. The name is
        // static: the third case leaves "OutDoor" in it and the fifth expects it gone, so the test
        // relies on a new boot setting it back.
        bool acted =
            std::string(c.button) == "OutDoorScene" ? PlayerPrefsKey::_sceneToLoad == "OutDoor" : shown("MoreAppPanel");
        EXPECT_EQ(acted, c.acts);
    }
}

TEST_F(HomeMenuTest, ShareSendsTheExactTextAndRateOpensTheStorePage) {
    boot();
    const std::string id = h->engine().device().applicationIdentifier();
    h->clickUi("ShowRatePanel");
    h->clickUi("Share");
    EXPECT_EQ(h->log().count("share subject \"Share to Friends\" text \"I find a cool Talking Game, the link is "
                             "market://details?id=" +
                             id + " . Wish play with you.Come join me! \" chooser \"Share via...\""),
              1);
    // Sharing has to close the panel, since the cases below use the same boot and open it again.
    EXPECT_FALSE(shown("RatePanel"));

    struct Case {
        std::vector<const char*> clicks;
        std::string url;
    };
    // Rating opens this app's own page, while a more-apps button opens the page of the id that
    // stands in its name.
    const Case cases[] = {
        {{"ShowRatePanel", "Rate"}, "market://details?id=" + id},
        {{"ShowMoreApp", "ClickMoreApp com.petapp.talkingkitten"}, "market://details?id=com.petapp.talkingkitten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Both cases write to one log, so it is emptied to make the count of 1 belong to this case
        // alone.
        h->log().clear();
        for (const char* name : c.clicks) h->clickUi(name);
        EXPECT_EQ(h->log().count("open URL " + c.url), 1);
    }
}

TEST_F(HomeMenuTest, SceneButtonsGoTheirWay) {
    using Kind = pet::PlayerAniController::PlayerType;
    struct Case {
        const char* operation;
        pf::Arg arg;
        Kind kind;
        std::string sceneToLoad;  // through the loading scene; empty: through the ad manager
        std::string direct;
    };
    // OutDoorScene depends on the pet: Husky and Raccoon go to OutDoor and Bull to OutDoor3
    // through the loading scene, while Cat goes to OutDoor directly. OutDoorMulti1Scene joins its
    // argument to the name, so "12" gives "OutDoor12".
    const Case cases[] = {
        {"OutDoorScene", {}, Kind::Husky, "OutDoor", ""},
        {"OutDoorScene", {}, Kind::Raccoon, "OutDoor", ""},
        {"OutDoorScene", {}, Kind::Bull, "OutDoor3", ""},
        {"OutDoorScene", {}, Kind::Cat, "", "OutDoor"},
        {"OutDoorMultiScene", {}, Kind::Husky, "OutDoor3", ""},
        {"OutDoorMulti1Scene", std::string("12"), Kind::Husky, "OutDoor12", ""},
        {"SmallGames", {}, Kind::Husky, "", "Games"},
        {"StoreScene", {}, Kind::Husky, "", "PlayerStore"},
        {"PuzzleGameScene", {}, Kind::Husky, "", "PuzzleMenu"},
        {"FlyGameScene", {}, Kind::Husky, "", "MainMenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + pf::argText(c.arg));
        boot();
        h->engine().prefs().setInt(pet::keys::SelectBG, 3);
        // Set on the running pet just before the call, because the operation picks the scene by
        // the kind it finds then.
        h->find<pet::PlayerAniController>()->CurrentPlayerType = c.kind;
        h->log().clear();
        pf::callMethod(menu(), c.operation, c.arg);
        if (!c.sceneToLoad.empty()) {
            EXPECT_EQ(PlayerPrefsKey::_sceneToLoad, c.sceneToLoad);
            EXPECT_TRUE(PlayerPrefsKey::IsShowLoadingAds);
        } else {
            // The direct way leaves the loading scene's two values as they were after the boot, so
            // these checks also catch an operation that takes both ways.
            EXPECT_EQ(PlayerPrefsKey::_sceneToLoad, "GameScene");
            EXPECT_FALSE(PlayerPrefsKey::IsShowLoadingAds);
            // The scene change is not looked for within the call itself; these frames let it be
            // carried out or refused.
            h->frames(2);
            if (c.direct == "PlayerStore") {
                // Built: no ad manager here, so the store opens at once.
                EXPECT_EQ(h->engine().scenes().activeSceneName(), c.direct);
                // The checks below expect a refused load, which does not apply to a scene that
                // opened.
                continue;
            }
            // The other scenes are not in the build yet: the load is refused and the home scene stays.
            EXPECT_EQ(h->log().count("Scene '" + c.direct + "' couldn't be loaded"), 1);
            EXPECT_EQ(h->engine().scenes().activeSceneName(), "GameScene");
        }
    }
}

TEST_F(HomeMenuTest, AButtonToASceneNotBuiltShowsNoAdAndKeepsTheBanner) {
    using Kind = pet::PlayerAniController::PlayerType;
    struct Case {
        const char* operation;
        Kind kind;
        std::string scene;
    };
    // The four ways that go directly to a scene outside the build. Here, unlike in the test above,
    // an ad manager with a loaded ad is present, so an ad could come first.
    const Case cases[] = {
        {"SmallGames", Kind::Husky, "Games"},
        {"PuzzleGameScene", Kind::Husky, "PuzzleMenu"},
        {"FlyGameScene", Kind::Husky, "MainMenu"},
        {"OutDoorScene", Kind::Cat, "OutDoor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        boot();
        auto& ads = h->world().create("AdsManager").add<pet::MobileAdsManager>();
        ads.ShowBannerAds(7);
        // Time for the interstitial to load and the banner to appear; both are required below, or
        // finding no ad afterwards would prove nothing.
        h->seconds(1);
        ASSERT_TRUE(ads.IsInterstitialReady());
        ASSERT_TRUE(ads.showBannerDown);
        h->find<pet::PlayerAniController>()->CurrentPlayerType = c.kind;
        h->move(540, 960);  // off the banner, which counts as screen UI
        h->log().clear();
        pf::callMethod(menu(), c.operation);
        h->frames(2);
        EXPECT_EQ(h->log().count("Scene '" + c.scene + "' couldn't be loaded"), 1);
        EXPECT_FALSE(h->engine().adNetwork().showing().has_value()) << "no ad before a move that cannot happen";
        EXPECT_TRUE(ads.showBannerDown);
        // Still ready means that the loaded ad was not used up by the refused move.
        EXPECT_TRUE(ads.IsInterstitialReady());
        EXPECT_EQ(h->engine().scenes().activeSceneName(), "GameScene");
    }
}

TEST_F(HomeMenuTest, WhileAFullScreenAdShowsThePetStopsListeningAndTheBackKeyIsTheAds) {
    using State = pet::RepeatStateMachine::AnimalsStates;
    boot();
    auto& ads = h->world().create("AdsManager").add<pet::MobileAdsManager>();
    h->seconds(1);
    auto* voice = h->find<pet::RepeatStateMachine>();
    ASSERT_NE(voice, nullptr);
    // The pet must be listening first: only then does Pause under the ad, and Idle after it, show
    // that the ad caused the change.
    ASSERT_TRUE(h->runUntil([&] { return voice->currentState() == State::Idle; }, 10)) << "the pet has come in";
    ASSERT_TRUE(ads.IsInterstitialReady());
    ads.ShowInterstitialAds("");
    h->frames(2);
    ASSERT_TRUE(h->engine().adNetwork().showing().has_value());
    EXPECT_EQ(voice->currentState(), State::Pause) << "the microphone is off under the ad";
    // One press has one effect: it closes the ad and does not reach the menu. The second press,
    // after the ad has gone, opens the exit panel, so the menu gets the key back.
    h->key(pf::Key::Back);
    EXPECT_FALSE(shown("ExitPanel")) << "the back key went to the ad";
    EXPECT_FALSE(h->engine().adNetwork().showing().has_value()) << "and closed it";
    h->frames(2);
    EXPECT_EQ(voice->currentState(), State::Idle) << "listening again once the ad is gone";
    EXPECT_FALSE(shown("ExitPanel"));
    h->key(pf::Key::Back);
    EXPECT_TRUE(shown("ExitPanel"));
}

TEST_F(HomeMenuTest, CrossPromotionShowsOnceARunFromTheSecondStartOn) {
    auto dir = testing_support::makeTempDir("home-menu-promo");
    // One start of the app. The runs share a data directory, so stored preferences last from one
    // to the next. The fake is added before the first frame, when the menu looks for it, and its
    // entries are returned as a copy because the next reset destroys it.
    auto run = [&](bool loaded) {
        h.reset();
        HeadlessOptions o;
        o.scene = "GameScene";
        o.dataDir = dir;
        h = std::make_unique<Headless>(o);
        auto& promo = h->world().create("CrossPromotion").add<FakePromotion>();
        promo.loaded = loaded;
        h->frames(2);
        return promo.shownEntries;
    };
    using Entries = std::vector<int32_t>;
    EXPECT_EQ(run(true), Entries{});  // the very first start
    EXPECT_EQ(h->engine().prefs().getInt(pet::keys::FirstLoadMore, 0), 1);
    EXPECT_EQ(run(false), Entries{});  // no catalogue yet: nothing, and the run may still show it
    // The flag stays false when there was no catalogue, so showing nothing does not use up the
    // run's one window.
    EXPECT_FALSE(PlayerPrefsKey::isShowFullAds);
    EXPECT_EQ(run(true), Entries{0});

    // The home scene again in the same run: no second window.
    h->engine().scenes().loadNow("GameScene");
    // A new fake starts with an empty list, so anything in it would come from this second visit to
    // the home scene.
    auto& again = h->world().create("CrossPromotion").add<FakePromotion>();
    h->frames(2);
    EXPECT_EQ(again.shownEntries, Entries{});

    EXPECT_EQ(run(true), Entries{0});  // a new run
    // The engine goes first, so that nothing is still using the directory when it is removed.
    h.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(HomeMenuTest, EveryThirdShowAdsCallShowsAnInterstitial) {
    boot();
    h->world().create("AdsManager").add<pet::MobileAdsManager>();
    h->seconds(1);
    std::vector<int> adAt;
    // Seven calls cover two full rounds and the start of a third: ads at 3 and 6, and none at 7.
    for (int call = 1; call <= 7; ++call) {
        menu().ShowAds();
        if (h->engine().adNetwork().showing()) adAt.push_back(call);
        // Waits for the ad to end by itself, so that one call's ad is not counted again for the
        // next. When no ad is showing the condition already holds.
        h->runUntil([&] { return !h->engine().adNetwork().showing(); }, 6);
        h->seconds(1);  // the next interstitial loads
    }
    EXPECT_EQ(adAt, (std::vector<int>{3, 6}));
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "GameScene") << "no scene follows these ads";
}
