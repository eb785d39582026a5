// The static accessors of the persisted progress: need clamps, the coin floor, fresh-install
// defaults, the tick and birthday encodings, the early over-UI window and the run statics.
#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "scenes/prefabs/HomeMenu.h"
#include "scenes/prefabs/Widgets.h"
#include "tests/support/headless.h"

using pet::PlayerPrefsKey;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Two runs given the same directory share their saved progress, which is how a restart is
// imitated.
HeadlessOptions inDir(const std::filesystem::path& dir) {
    HeadlessOptions o;
    o.dataDir = dir;
    return o;
}

HeadlessOptions startingAt(pf::DateTime date) {
    HeadlessOptions o;
    o.date = date;
    return o;
}

// Pairs a need's accessors with its raw store key, so a test can compare what the accessor says
// with what is really stored.
struct NeedAccessor {
    const char* key;
    int32_t (*get)();
    void (*set)(int32_t);
};

// Getter and setter share one overloaded name; the type of the struct field being filled selects
// which of the two is taken.
const NeedAccessor kNeeds[] = {
    {"HungerValue", &PlayerPrefsKey::HungerValue, &PlayerPrefsKey::HungerValue},
    {"SleepValue", &PlayerPrefsKey::SleepValue, &PlayerPrefsKey::SleepValue},
    {"HappyValue", &PlayerPrefsKey::HappyValue, &PlayerPrefsKey::HappyValue},
};

}  // namespace

TEST(PlayerPrefsKeyTest, FreshInstallReadsDefaultNeedsAndCoins) {
    Headless h;
    for (const NeedAccessor& n : kNeeds) {
        EXPECT_EQ(n.get(), 80) << n.key;
        // Looked up after the getter ran: the 80 is supplied on reading and must not be saved as
        // if the player had earned it.
        EXPECT_FALSE(pf::prefs().hasKey(n.key)) << n.key << ": a read must not write";
    }
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), 200);
}

TEST(PlayerPrefsKeyTest, NeedWritesAreClampedAndReadsAreNot) {
    Headless h;
    struct Case {
        int32_t written, stored;
    };
    // Values outside 0 to 100 land on the nearer end, so 130 is stored as 100 and -5 as 0. The
    // int32 extremes show that clamping does not overflow.
    const Case cases[] = {{130, 100}, {-5, 0}, {100, 100}, {0, 0}, {57, 57}, {INT32_MIN, 0}, {INT32_MAX, 100}};
    for (const NeedAccessor& n : kNeeds) {
        for (const Case& c : cases) {
            n.set(c.written);
            // The default -1 lies outside the clamped range, so a setter that stored nothing would
            // be caught.
            EXPECT_EQ(pf::prefs().getInt(n.key, -1), c.stored) << n.key << " = " << c.written;
            EXPECT_EQ(n.get(), c.stored) << n.key << " = " << c.written;
        }
        // A value put in the store by other means comes back as it is.
        pf::prefs().setInt(n.key, 150);
        // Clamping belongs to the setter alone; the getter would return 100 here if it clamped
        // too.
        EXPECT_EQ(n.get(), 150) << n.key;
    }
}

TEST(PlayerPrefsKeyTest, CoinBalanceNeverGoesBelowZero) {
    struct Case {
        int32_t start, add, expected;
    };
    // A debt is dropped, not remembered: 200 - 500 gives 0, not -300. The -200 and -199 cases
    // stand on either side of the floor.
    const Case cases[] = {
        {200, -500, 0}, {200, -200, 0}, {200, -199, 1}, {200, 50, 250}, {0, -1, 0}, {5000000, 1000000, 6000000},
    };
    for (const Case& c : cases) {
        // A new environment for each case, so no balance carries over from the one before.
        Headless h;
        // For a start of 200 nothing is written, so the sum must begin from the fresh-install
        // default; taking a missing key as 0 would turn 200 + 50 into 50.
        if (c.start != 200) pf::prefs().setInt("GameCoins", c.start);
        PlayerPrefsKey::AddGameCoins(c.add);
        EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), c.expected) << c.start << " + " << c.add;
        EXPECT_EQ(pf::prefs().getInt("GameCoins", -1), c.expected) << "stored under GameCoins";
    }
}

TEST(PlayerPrefsKeyTest, CoinsChangesPersistAcrossRuns) {
    auto dir = testing_support::makeTempDir("prefs-coins");
    {
        // The scope ends the first run completely before the second opens the same directory.
        Headless h(inDir(dir));
        PlayerPrefsKey::AddGameCoins(-500);
        PlayerPrefsKey::HungerValue(130);
    }
    {
        Headless h(inDir(dir));
        // A saved zero must stay zero; treating it as missing would hand the player the 200
        // starting coins again.
        EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), 0);
        EXPECT_EQ(PlayerPrefsKey::HungerValue(), 100);
    }
    std::filesystem::remove_all(dir);
}

TEST(PlayerPrefsKeyTest, TickTextCountsHundredNanosecondsSinceYearOne) {
    // 2000-01-01 00:00 is 630,822,816,000,000,000 ticks after 0001-01-01 00:00.
    Headless h(startingAt(pf::DateTime{2000, 1, 1, 0, 0, 0, 0}));
    // 730,119 days lie between the two dates, at 864,000,000,000 ticks a day.
    EXPECT_EQ(PlayerPrefsKey::nowTicks(), 630822816000000000LL);
    EXPECT_EQ(PlayerPrefsKey::tickText(PlayerPrefsKey::nowTicks()), "630822816000000000");
    h.clockJump(1.5);
    // 1.5 seconds at 10,000,000 ticks each adds 15,000,000.
    EXPECT_EQ(PlayerPrefsKey::nowTicks(), 630822816015000000LL);

    PlayerPrefsKey::writeTicksNow("HungerEatTime");
    EXPECT_EQ(pf::prefs().getString("HungerEatTime"), "630822816015000000");
    EXPECT_EQ(PlayerPrefsKey::readTicks("HungerEatTime", -1), 630822816015000000LL);

    // Stamps outside 0001-01-01 … 9999-12-31 are refused: their distance to now could overflow.
    for (const char* text : {"", "12ab", "abc", "1.5", "99999999999999999999999", "-5", "-9223372036854775808",
                             "9223372036854775807", "3155378976000000000"}) {
        pf::prefs().setString("SleepTime", text);
        // Empty, partly numeric, fractional, too long and negative texts all give the fallback.
        // The last two fit in 64 bits but lie past the calendar; 3155378976000000000 is midnight
        // of the first day of year 10000, one tick too late.
        EXPECT_EQ(PlayerPrefsKey::readTicks("SleepTime", 42), 42) << '"' << text << '"';
    }
    EXPECT_EQ(PlayerPrefsKey::readTicks("NoSuchStamp", 7), 7);
    // Both ends of the range are themselves valid stamps, so the limits are inclusive.
    for (int64_t edge : {pf::kMinTicks, pf::kMaxTicks}) {
        pf::prefs().setString("SleepTime", std::to_string(edge));
        EXPECT_EQ(PlayerPrefsKey::readTicks("SleepTime", 42), edge);
    }
}

TEST(PlayerPrefsKeyTest, BirthdayTextIsRoundTripDateWithoutZone) {
    Headless h;
    struct Case {
        int y, m, d;
        const char* text;
    };
    // The year is padded to four digits, so 987 becomes "0987", and the fraction has seven digits,
    // one for each place of a tick. No "Z" or offset follows.
    const Case cases[] = {
        {2015, 3, 7, "2015-03-07T00:00:00.0000000"},
        {2020, 2, 29, "2020-02-29T00:00:00.0000000"},
        {2009, 12, 31, "2009-12-31T00:00:00.0000000"},
        {987, 1, 2, "0987-01-02T00:00:00.0000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerPrefsKey::birthdayText(c.y, c.m, c.d), c.text);
}

TEST(PlayerPrefsKeyTest, PointerCountsAsOverUiInTheFirstHalfSecond) {
    Headless h;
    EXPECT_TRUE(PlayerPrefsKey::IsPointerOverScreenUI());
    // A frame lasts 1/30 s, so 14 frames stop short of the half second and two more pass it.
    h.frames(14);  // 0.47 s
    EXPECT_TRUE(PlayerPrefsKey::IsPointerOverScreenUI()) << pf::Time::time();
    h.frames(2);  // 0.53 s
    EXPECT_FALSE(PlayerPrefsKey::IsPointerOverScreenUI()) << pf::Time::time();
    // The window is measured from MoreCloseTime.
    PlayerPrefsKey::MoreCloseTime = pf::Time::time() - 0.2f;
    // The run is already older than half a second, so this can only be true because of the new
    // MoreCloseTime, 0.2 s ago.
    EXPECT_TRUE(PlayerPrefsKey::IsPointerOverScreenUI());
    PlayerPrefsKey::MoreCloseTime = pf::Time::time() - 0.6f;
    EXPECT_FALSE(PlayerPrefsKey::IsPointerOverScreenUI());
}

TEST(PlayerPrefsKeyTest, EachOverUiTestSeesItsOwnKindOfUi) {
    Headless h;
    pf::Scene scene(h.world(), "Overlay", -1, 0);
    pf::GameObject& canvas = scenes::widgets::canvas(scene, "Canvas", 1);
    scenes::widgets::button(scene, canvas, "Engine", {0.5f, 0.5f}, {0, 400}, {300, 300}, "");
    pf::GameObject& root = pf::ui::createKitRoot(h.world());
    scenes::prefabs::kitButton(scene, root, "Kit", {0, -100}, {100, 100}, "");
    // Waits out the opening half second, in which the screen UI test answers true wherever the
    // pointer is.
    h.seconds(1);

    struct Case {
        const char* where;
        bool overScreenUi, overKit;
    };
    // The two tests look at separate UI layers: each must find its own button and ignore the
    // other's.
    const Case cases[] = {{"Engine", true, false}, {"Kit", false, true}};
    for (const Case& c : cases) {
        auto at = pf::ui::elementCenter(h.world(), c.where);
        ASSERT_TRUE(at.has_value()) << c.where;
        h.move(at->x, at->y);
        EXPECT_EQ(PlayerPrefsKey::IsPointerOverScreenUI(), c.overScreenUi) << c.where;
        EXPECT_EQ(PlayerPrefsKey::IsMouseOverUI(), c.overKit) << c.where;
    }
    // A spot away from both buttons, to show that neither test is simply true all the time.
    h.move(20, 20);
    EXPECT_FALSE(PlayerPrefsKey::IsPointerOverScreenUI());
    EXPECT_FALSE(PlayerPrefsKey::IsMouseOverUI());
}

TEST(PlayerPrefsKeyTest, ResetRunStaticsRestoresEveryInitialValue) {
    // Each static gets a value other than its initial one, so a field left out of the reset fails
    // below. A new static needs a line in both halves.
    PlayerPrefsKey::IsFirstLoad = false;
    PlayerPrefsKey::IsShowAdsBefore = true;
    PlayerPrefsKey::IsShowNativeMore = true;
    PlayerPrefsKey::GameSceneAdsShowNum = 7;
    PlayerPrefsKey::GameSceneAdsShowNumMax = 9;
    PlayerPrefsKey::MoreCloseTime = 12.5f;
    PlayerPrefsKey::isShowFullAds = true;
    PlayerPrefsKey::WeatherID = 3;
    PlayerPrefsKey::IsAutoWeather = false;
    PlayerPrefsKey::Sound_state = true;
    PlayerPrefsKey::_sceneToLoad = "OutDoor2";
    PlayerPrefsKey::IsShowLoadingAds = true;
    PlayerPrefsKey::SaveArea = pf::Rect{1, 2, 3, 4};
    PlayerPrefsKey::CurrentState = PlayerPrefsKey::PlayerState::Agent;

    PlayerPrefsKey::resetRunStatics();

    EXPECT_TRUE(PlayerPrefsKey::IsFirstLoad);
    EXPECT_FALSE(PlayerPrefsKey::IsShowAdsBefore);
    EXPECT_FALSE(PlayerPrefsKey::IsShowNativeMore);
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNum, 0);
    // Not every number goes back to zero: this limit starts at 2.
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNumMax, 2);
    EXPECT_EQ(PlayerPrefsKey::MoreCloseTime, 0.0f);
    EXPECT_FALSE(PlayerPrefsKey::isShowFullAds);
    EXPECT_EQ(PlayerPrefsKey::WeatherID, 0);
    EXPECT_TRUE(PlayerPrefsKey::IsAutoWeather);
    EXPECT_FALSE(PlayerPrefsKey::Sound_state);
    EXPECT_EQ(PlayerPrefsKey::_sceneToLoad, "GameScene");
    EXPECT_FALSE(PlayerPrefsKey::IsShowLoadingAds);
    EXPECT_EQ(PlayerPrefsKey::SaveArea, pf::Rect{});
    EXPECT_EQ(PlayerPrefsKey::CurrentState, PlayerPrefsKey::PlayerState::Control);
}

TEST(PlayerPrefsKeyTest, CatalogueKeysConcatenateWithoutSeparators) {
    namespace k = pet::keys;
    // These strings name entries in players' saved files, so a changed spelling would make
    // existing progress read as missing. Underscores belong to particular patterns, while in
    // others the parts touch, as in "HuskyHat12".
    EXPECT_EQ(k::StateDog(3), "StateDog_3");
    EXPECT_EQ(k::FirstLoad("Husky"), "FirstLoadHusky");
    EXPECT_EQ(k::Owned("Husky", "Hat", 12), "HuskyHat12");
    EXPECT_EQ(k::Unlocked("Husky", "Hat"), "HuskyUnlockHat");
    // A negative index keeps its sign, which looks like a separator but is not one.
    EXPECT_EQ(k::OutDoorLock(-1), "OutDoorLock-1");
    EXPECT_EQ(k::KillCount("Wolf"), "WolfCount");
    EXPECT_EQ(k::HighScore("Game"), "Game_HighScore");
    EXPECT_EQ(k::ChatValue(0), "ChatValue_0");
}
