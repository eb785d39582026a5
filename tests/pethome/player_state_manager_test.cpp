// The pet's needs and moods in the home scene: decay by whole minutes from the stored stamps,
// long absences, a clock set back, the mood priority and the thought bubble's prompts, taps
// and delayed close.
#include <gtest/gtest.h>

#include <functional>

#include "pethome/HideTittleBubble.h"
#include "pethome/PlayerStateManager.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/follower.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/pethome/home_fixture.h"

using namespace pethome_test;
using pet::HideTittleBubble;
using pet::PlayerPrefsKey;
using Mood = pet::PlayerStateManager::EnumStatus;

namespace {

// Stamps are stored as 64-bit tick counts, so offsets in whole seconds are multiplied by this
// before they are added to or taken from a stamp.
constexpr int64_t kSecond = pf::kTicksPerSecond;

// One need as the store sees it: the key of its value, the key of the moment it was last charged,
// and the points lost per whole minute.
struct Need {
    const char* valueKey;
    const char* stampKey;
    int rate;
};
// At these rates a value of 80 falls to 40 after 10 minutes of hunger, 20 of sleep and 8 of
// happiness.
const Need kHunger{"HungerValue", "HungerEatTime", 4};
const Need kSleep{"SleepValue", "SleepTime", 2};
const Need kHappy{"HappyValue", "HappyTime", 5};
// The copies keep the same key pointers, so a test that loops over this array twice can tell its
// entries apart by comparing the pointers.
const Need kNeeds[] = {kHunger, kSleep, kHappy};

// Reads and writes the stored needs of a running scene and looks at the bubble that shows them. It
// holds references into the scene, so the Home must outlive it.
struct Needs {
    // Dereferences both the manager and its bubble, so it cannot be used on a scene whose
    // thinkBubble has been cleared.
    explicit Needs(Home& scene)
        : home(scene), manager(*scene.h.find<pet::PlayerStateManager>()), bubble(*manager.thinkBubble.get()) {}
    Home& home;
    pet::PlayerStateManager& manager;
    HideTittleBubble& bubble;

    // The fallback of -1 tells a value that was never written from the default of 80 that the
    // PlayerPrefsKey getters report for it.
    int value(const Need& n) const { return pf::prefs().getInt(n.valueKey, -1); }
    int64_t stamp(const Need& n) const { return PlayerPrefsKey::readTicks(n.stampKey, -1); }
    void setStamp(const Need& n, int64_t ticks) { pf::prefs().setString(n.stampKey, PlayerPrefsKey::tickText(ticks)); }
    // Local-clock ticks one frame takes.
    int64_t frameTicks() {
        // The clock moves with the frame, so measuring this also advances the scene by one frame.
        int64_t before = PlayerPrefsKey::nowTicks();
        home.h.frames(1);
        return PlayerPrefsKey::nowTicks() - before;
    }
    // Writes the three values with fresh stamps and runs a frame.
    void set(int hunger, int sleep, int happy) {
        pf::prefs().setInt(kHunger.valueKey, hunger);
        pf::prefs().setInt(kSleep.valueKey, sleep);
        pf::prefs().setInt(kHappy.valueKey, happy);
        // Fresh stamps keep the frame below from charging a minute against the values just
        // written, so the mood is chosen from exactly these numbers.
        for (const Need& n : kNeeds) setStamp(n, PlayerPrefsKey::nowTicks());
        home.h.frames(1);
    }
    // Both objects have to be active; switching off either one hides the bubble.
    bool thinkShown() const { return bubble.Think->activeSelf() && bubble.gameObject().activeSelf(); }
    // The prompt shown, -1 when none is, -2 when more than one is.
    int prompt() const {
        // The first active prompt stores its index and a second one turns it into -2. Since -2 is
        // not -1, a third prompt leaves it at -2.
        int shown = -1;
        for (size_t i = 0; i < bubble.States.size(); ++i)
            if (bubble.States[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown;
    }
};

}  // namespace

TEST(PlayerStateManagerTest, FreshInstallWritesTheStampsAndIsHappyWithNoBubble) {
    Home home;
    Needs needs(home);
    // No frame has run since the scene was built, so the first-run stamps must equal this moment
    // to the tick.
    const int64_t start = PlayerPrefsKey::nowTicks();
    EXPECT_EQ(pf::prefs().getInt("InitState", 0), 1);
    for (const Need& n : kNeeds) {
        EXPECT_EQ(needs.stamp(n), start) << n.stampKey;
    }
    EXPECT_EQ(PlayerPrefsKey::HungerValue(), 80);
    EXPECT_EQ(PlayerPrefsKey::SleepValue(), 80);
    EXPECT_EQ(PlayerPrefsKey::HappyValue(), 80);
    home.h.seconds(1);
    EXPECT_EQ(needs.manager._CurrentStatus, Mood::Happy);
    EXPECT_EQ(home.pet.IDInt, 1);
    EXPECT_EQ(home.anim.getInteger("IDInt"), 1);
    EXPECT_FALSE(needs.thinkShown());
    EXPECT_EQ(needs.prompt(), -1);
    for (const Need& n : kNeeds) {
        // The getters above answered 80 from their default; the raw read shows that no value has
        // reached the store.
        EXPECT_EQ(needs.value(n), -1) << n.valueKey << ": nothing decayed, nothing written";
    }
}

TEST(PlayerStateManagerTest, ANeedDropsByWholeMinutesAndItsStampMovesToThatMoment) {
    // The pairs sit on both sides of the minute boundary: 59 s charges nothing, 60 s charges one
    // minute, and 119 s still charges one.
    struct Case {
        int elapsed;  // seconds since the stamp
        int minutes;  // whole minutes charged
    };
    const Case cases[] = {{59, 0}, {60, 1}, {119, 1}, {150, 2}};
    for (const Need& n : kNeeds) {
        for (const Case& c : cases) {
            Home home;
            Needs needs(home);
            needs.frameTicks();
            // "now" during the next frame; frames alternate between tick counts as the date follows game time.
            const int64_t next =
                home.h.engine().virtualClock()->ticksAfterFrame(home.h.world().clock().targetFrameSeconds());
            // With their stamps at the coming frame's time the other needs have zero elapsed time,
            // so a change in them could only come from charging the wrong need.
            for (const Need& other : kNeeds) needs.setStamp(other, next);
            // Counting back from the predicted time makes the elapsed time exact. Counting from
            // the present would add a frame and turn 59 s into almost a full minute plus error.
            const int64_t stamp = next - c.elapsed * kSecond;
            needs.setStamp(n, stamp);
            home.h.frames(1);
            // The cases at 59 and 60 s mean nothing if the prediction is off, so the test stops
            // here in that case.
            ASSERT_EQ(PlayerPrefsKey::nowTicks(), next);
            // A charge moves the stamp to the present, not to the last whole minute, so the
            // remainder is dropped: 150 s charges two minutes and forgets 30 s. Without a charge
            // the stamp stays, which lets short frames add up to a minute.
            const int64_t movedTo = c.minutes > 0 ? next : stamp;
            // The fallback of 80 covers the case without a charge, where nothing is written.
            // Hunger after 150 s gives 80 - 4 * 2 = 72.
            EXPECT_EQ(pf::prefs().getInt(n.valueKey, 80), 80 - n.rate * c.minutes) << n.valueKey << " " << c.elapsed;
            EXPECT_EQ(needs.stamp(n), movedTo) << n.stampKey << " " << c.elapsed;
            for (const Need& other : kNeeds)
                if (other.valueKey != n.valueKey) {
                    EXPECT_EQ(pf::prefs().getInt(other.valueKey, 80), 80);
                }
        }
    }
}

TEST(PlayerStateManagerTest, TwentyMinutesOfPlayFollowTheMoodsInOrder) {
    Home home;
    Needs needs(home);
    const int64_t start = PlayerPrefsKey::nowTicks();
    auto minute = [&] { return static_cast<int>((PlayerPrefsKey::nowTicks() - start) / (60 * kSecond)); };
    struct Change {
        Mood mood;
        int minute;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
    int hungerAtChange = -1, promptAtChange = -1, sleepAt19 = -1;
    bool shownAtChange = false;
    // Each charge restarts the count at the frame that made it, so up to a frame of delay builds
    // up per minute. The two extra seconds leave room for the twentieth charge.
    while (PlayerPrefsKey::nowTicks() - start < 20 * 60 * kSecond + 2 * kSecond) {
        const Mood before = needs.manager._CurrentStatus;
        home.h.frames(1);
        const Mood now = needs.manager._CurrentStatus;
        // The check for an empty list records the starting mood even if the first frame brings no
        // change.
        if (now != before || changes.empty()) changes.push_back({now, minute()});
        // Value, prompt and visibility are taken in the very frame that turns hungry, so the
        // bubble has to open together with the mood.
        if (now == Mood::Hunger && before != Mood::Hunger) {
            hungerAtChange = PlayerPrefsKey::HungerValue();
            promptAtChange = needs.prompt();
            shownAtChange = needs.thinkShown();
        }
        // Overwritten on every frame of that minute, so it ends with the value after nineteen
        // charges: 80 - 19 * 2 = 42.
        if (minute() == 19) sleepAt19 = PlayerPrefsKey::SleepValue();
    }
    // Happiness 80 → 65 at the third minute, 40 at the eighth; hunger 40 at the tenth.
    EXPECT_EQ(changes,
              (std::vector<Change>{{Mood::Happy, 0}, {Mood::Default, 3}, {Mood::NoHappy, 8}, {Mood::Hunger, 10}}));
    EXPECT_EQ(hungerAtChange, 40);
    EXPECT_EQ(promptAtChange, 0) << "the bubble asks for food";
    EXPECT_TRUE(shownAtChange);
    EXPECT_EQ(sleepAt19, 42);
    EXPECT_EQ(PlayerPrefsKey::SleepValue(), 40);
    // The sleep need counts as raised at exactly 40, the value reached with the twentieth charge.
    EXPECT_TRUE(needs.manager.isSleep);
    EXPECT_EQ(needs.manager._CurrentStatus, Mood::Hunger) << "hungry and sleepy, not asleep: hunger wins";
    EXPECT_EQ(PlayerPrefsKey::HungerValue(), 0);
    // Twenty minutes at 5 points would take 100 from 80; the value stops at 0 and does not go
    // negative.
    EXPECT_EQ(PlayerPrefsKey::HappyValue(), 0);
    EXPECT_EQ(needs.manager.HungerRange, 0);
    EXPECT_EQ(needs.manager.SleepRange, 40);
    EXPECT_EQ(home.anim.getInteger("IDInt"), 3);
}

TEST(PlayerStateManagerTest, ADayAwayEmptiesEveryNeed) {
    auto dir = testing_support::makeTempDir("needs-day");
    int64_t stamp = 0;
    {
        // The block destroys the first scene before the second one opens the same data directory.
        auto o = homeOptions();
        o.dataDir = dir;
        Home home(o);
        home.h.seconds(1);
        // A day is 1440 minutes, so even sleep, the slowest need, is charged 2880 points and has
        // to be held at 0.
        home.h.clockJump(86400);
        home.h.frames(1);
        EXPECT_EQ(PlayerPrefsKey::HungerValue(), 0);
        EXPECT_EQ(PlayerPrefsKey::SleepValue(), 0);
        EXPECT_EQ(PlayerPrefsKey::HappyValue(), 0);
        EXPECT_EQ(home.h.find<pet::PlayerStateManager>()->_CurrentStatus, Mood::Hunger);
        // Puts a value and a fresh stamp back into the store, so that the second run has something
        // left to lose.
        PlayerPrefsKey::HungerValue(90);
        PlayerPrefsKey::writeTicksNow("HungerEatTime");
        stamp = PlayerPrefsKey::readTicks("HungerEatTime", -1);
    }
    {
        // The next run opens a day later: the stamps of the first run are charged in full.
        auto o = homeOptions();
        o.dataDir = dir;
        o.date = pf::DateTime{2026, 12, 25, 9, 0, 5, 0};
        Home home(o);
        // Checked before the first frame, because that frame charges the absence and moves the
        // stamp.
        EXPECT_EQ(PlayerPrefsKey::readTicks("HungerEatTime", -1), stamp) << "no first-run stamps again";
        home.h.frames(1);
        EXPECT_EQ(PlayerPrefsKey::HungerValue(), 0);
        EXPECT_EQ(pf::prefs().getInt("InitState", 0), 1);
    }
    // Runs after both scenes are gone, so neither still uses the directory.
    std::filesystem::remove_all(dir);
}

TEST(PlayerStateManagerTest, AStampInTheFutureStopsDecayUntilTheClockPassesIt) {
    Home home;
    Needs needs(home);
    home.h.frames(1);
    const int64_t future = PlayerPrefsKey::nowTicks() + 120 * kSecond;
    needs.setStamp(kHunger, future);
    // A negative elapsed time must neither raise the value nor pull the stamp back to the present.
    home.h.seconds(2);
    EXPECT_EQ(PlayerPrefsKey::HungerValue(), 80);
    EXPECT_EQ(needs.stamp(kHunger), future);

    // Two of the 120 seconds have already passed, which leaves 118 to reach the stamp. The 61 s
    // beyond it charge one minute, 80 - 4 = 76, with a second to spare for frame rounding.
    home.h.clockJump(118 + 61);  // 61 s past the stamp
    home.h.frames(1);
    EXPECT_EQ(PlayerPrefsKey::HungerValue(), 76);
    EXPECT_EQ(needs.stamp(kHunger), PlayerPrefsKey::nowTicks());
}

TEST(PlayerStateManagerTest, MoodFollowsThePriorityOfTheNeeds) {
    struct Case {
        int hunger, sleep, happy;
        Mood before;
        Mood mood;
        int prompt;  // -1: bubble hidden
    };
    // The rows pin the limits: a need is raised at 40 but not at 41, and the pet is happy from 70
    // but not at 69. Hunger comes before sleep and sleep before unhappiness, except that a pet
    // already asleep stays asleep while it still needs sleep.
    const Case cases[] = {
        {80, 80, 80, Mood::Default, Mood::Happy, -1},  {80, 80, 70, Mood::Default, Mood::Happy, -1},
        {80, 80, 69, Mood::Happy, Mood::Default, -1},  {41, 41, 41, Mood::Happy, Mood::Default, -1},
        {80, 80, 40, Mood::Default, Mood::NoHappy, 2}, {40, 80, 80, Mood::Default, Mood::Hunger, 0},
        {80, 40, 80, Mood::Default, Mood::Sleep, 1},   {80, 40, 10, Mood::Default, Mood::Sleep, 1},
        {40, 40, 80, Mood::Default, Mood::Hunger, 0},  {40, 40, 80, Mood::NoHappy, Mood::Hunger, 0},
        {40, 40, 80, Mood::Sleep, Mood::Sleep, 1},  // a sleeping pet is not woken by hunger
        {40, 80, 80, Mood::Sleep, Mood::Hunger, 0},
    };
    for (const Case& c : cases) {
        Home home;
        Needs needs(home);
        home.h.frames(2);
        // The default values have made the pet happy by now. Other starting moods are forced
        // through the manager's own change, so the animator and the bubble follow as they would in
        // play.
        if (c.before != needs.manager._CurrentStatus) {
            needs.manager.newStatus = c.before;
            needs.manager.ChangeState();
        }
        needs.set(c.hunger, c.sleep, c.happy);
        // Longer than the bubble's delayed close of between 0.3 and 0.4 s, so the checks see a
        // settled bubble.
        home.h.seconds(0.5f);
        const std::string what = std::to_string(c.hunger) + "/" + std::to_string(c.sleep) + "/" +
                                 std::to_string(c.happy) + " from " + std::to_string(static_cast<int>(c.before));
        EXPECT_EQ(needs.manager._CurrentStatus, c.mood) << what;
        EXPECT_EQ(home.anim.getInteger("IDInt"), static_cast<int>(c.mood)) << what;
        EXPECT_EQ(needs.prompt(), c.prompt) << what;
        EXPECT_EQ(needs.thinkShown(), c.prompt >= 0) << what;
        if (c.prompt >= 0) {
            EXPECT_EQ(needs.bubble.CurrentState, c.prompt) << what;
        }
    }
}

TEST(PlayerStateManagerTest, TappingTheBubbleRequestsWhatThePetWishes) {
    struct Case {
        Kind kind;
        int hunger, sleep, happy;
        const char* action;
        int event;  // MoveComplete raised by the request
    };
    // The action is the text the tap logs and the event is what the pet then raises. They are the
    // same number for the husky, while the raccoon's -2 raises -3.
    const Case cases[] = {
        {Kind::Husky, 30, 80, 80, "13", 13},
        {Kind::Husky, 80, 30, 80, "14", 14},
        {Kind::Husky, 80, 80, 30, "11", 11},
        {Kind::Raccoon, 80, 80, 30, "-2", -3},  // climbs a tree instead of playing ball
    };
    for (const Case& c : cases) {
        Home home(homeOptions(), [&](Home& h) { h.pet.CurrentPlayerType = c.kind; });
        home.settle();
        Needs needs(home);
        needs.set(c.hunger, c.sleep, c.happy);
        home.h.seconds(0.6f);
        ASSERT_TRUE(needs.thinkShown()) << c.action;
        // Drops events raised while the scene settled, so the list compared below holds just what
        // the tap caused.
        home.clearEvents();
        home.h.clickUi("Think");
        EXPECT_TRUE(home.h.log().contains("           -------------str = " + std::string(c.action))) << c.action;
        EXPECT_EQ(home.moves, std::vector<int>{c.event}) << c.action;
        // Eating adds to the value, here from 30 to 60, while sleeping brings 30 up to 100.
        if (c.event == 13) {
            EXPECT_EQ(PlayerPrefsKey::HungerValue(), 60);
        }
        if (c.event == 14) {
            EXPECT_EQ(PlayerPrefsKey::SleepValue(), 100);
        }
        if (c.event == -3) {
            EXPECT_TRUE(home.pet.canClimb);
        }
    }
}

TEST(PlayerStateManagerTest, TheBubbleClosesAFractionOfASecondAfterItIsHidden) {
    Home home;
    home.settle();
    Needs needs(home);
    needs.set(30, 80, 80);
    home.h.seconds(0.6f);
    ASSERT_TRUE(needs.thinkShown());

    needs.set(80, 80, 80);  // happy again: HidePrompts
    ASSERT_EQ(needs.manager._CurrentStatus, Mood::Happy);
    home.h.seconds(0.3f);
    EXPECT_TRUE(needs.thinkShown()) << "the close animation is still playing";
    home.h.seconds(0.1f);
    // Checked one by one because thinkShown() is already false when just one of the two is
    // inactive.
    EXPECT_FALSE(needs.bubble.Think->activeSelf());
    EXPECT_FALSE(needs.bubble.gameObject().activeSelf());

    // Showing again before the close is due cancels it.
    needs.set(30, 80, 80);
    home.h.seconds(0.5f);
    needs.set(80, 80, 80);
    home.h.seconds(0.2f);
    needs.set(80, 30, 80);
    // By now 0.7 s have passed since the bubble was hidden, well beyond the close that was due, so
    // a close that had not been cancelled would show here.
    home.h.seconds(0.5f);
    EXPECT_TRUE(needs.thinkShown());
    EXPECT_EQ(needs.prompt(), 1);
}

TEST(PlayerStateManagerTest, WithoutABubbleTheMoodIsNeverAdopted) {
    // The Needs helper would dereference the cleared bubble, so this test finds the manager
    // itself.
    Home home(homeOptions(), [](Home& h) { h.h.find<pet::PlayerStateManager>()->thinkBubble = nullptr; });
    auto& manager = *home.h.find<pet::PlayerStateManager>();
    // Any number other than that of the Default mood will do: the 0 expected below then proves
    // that the mood was sent and not merely left over.
    home.pet.SetIntID(4);
    home.h.frames(3);
    // The wish is still worked out from the values; just the step that makes it the current mood
    // is missing.
    EXPECT_EQ(manager.newStatus, Mood::Happy);
    EXPECT_EQ(manager._CurrentStatus, Mood::Default);
    EXPECT_EQ(home.pet.IDInt, 0) << "the previous mood is sent again";
    EXPECT_EQ(home.anim.getInteger("IDInt"), 0);
}

TEST(PlayerStateManagerTest, TheBubbleFloatsOverThePet) {
    Home home;
    Needs needs(home);
    auto* follower = needs.bubble.gameObject().get<pf::ScreenFollower>();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->target.get(), needs.manager.thinkFollowObj.get());
    // The comparison above would also hold if both sides were null.
    EXPECT_NE(follower->target.get(), nullptr);
}

// On a fresh install the pet is happy at first: the hidden bubble is told to close before it
// was ever shown. That must not close the first wish as soon as it opens.
TEST(PlayerStateManagerTest, AFreshInstallsFirstWishStaysOpenUntilTapped) {
    Home home;
    Needs needs(home);
    pf::Animator& bubbleAnim = *needs.bubble.TittleAni.get();
    // Where the bubble's animator is going: the transition's target while in one.
    auto heading = [&] {
        return bubbleAnim.isInTransition(0) ? bubbleAnim.getNextStateInfo(0).name
                                            : bubbleAnim.getCurrentStateInfo(0).name;
    };
    // Happiness loses 5 points a minute and reaches 40 in the eighth, so nine minutes leave one to
    // spare.
    ASSERT_TRUE(home.h.runUntil([&] { return needs.thinkShown(); }, 9 * 60)) << "the first wish";
    EXPECT_EQ(needs.manager._CurrentStatus, Mood::NoHappy);
    std::vector<std::string> states;
    const double shownAt = pf::Time::time();
    while (pf::Time::time() < shownAt + 10) {
        // Stores a name when it differs from the last one, so the list is the path of the animator
        // and not one entry per frame.
        if (states.empty() || states.back() != heading()) states.push_back(heading());
        ASSERT_TRUE(needs.thinkShown()) << pf::Time::time() - shownAt << " s after it opened";
        home.h.frames(1);
    }
    // A close left over from the hidden bubble would add another state after these two.
    EXPECT_EQ(states, (std::vector<std::string>{"Opening", "Open"}));
    EXPECT_FALSE(bubbleAnim.isInTransition(0));

    home.clearEvents();
    home.h.clickUi("Think");
    EXPECT_EQ(home.moves, std::vector<int>{11}) << "the tap asks the pet to play";
}

TEST(PlayerStateManagerTest, AStampThatDoesNotParseIsRestampedAndTheNeedDecaysFromThen) {
    // The texts fail in different ways: no digits at all, digits followed by a letter, or more
    // than 64 bits can hold.
    const char* const texts[] = {"garbage", "12x", "", "99999999999999999999"};
    for (const char* text : texts) {
        Home home;
        Needs needs(home);
        home.h.frames(1);
        // Starts after the first frame, so the counts cover just the stamp broken below.
        pf::log::Capture log;
        pf::prefs().setString(kHunger.stampKey, text);
        home.h.frames(1);
        EXPECT_EQ(log.count("PlayerPrefsKey: the stamp under \"HungerEatTime\" does not parse"), 1) << text;
        EXPECT_EQ(needs.stamp(kHunger), PlayerPrefsKey::nowTicks()) << text;

        // One minute and a second after the restamp, so exactly one minute is charged from the new
        // stamp.
        home.h.clockJump(61);
        home.h.frames(1);
        EXPECT_EQ(PlayerPrefsKey::HungerValue(), 80 - kHunger.rate) << text;
        EXPECT_EQ(log.count("does not parse"), 1) << "warned once: " << text;
    }
}

TEST(PlayerStateManagerTest, StampsParseAsDecimalIntegers) {
    Home home;
    Needs needs(home);
    home.h.frames(1);
    const int64_t now = PlayerPrefsKey::nowTicks();
    const std::string digits = PlayerPrefsKey::tickText(now);
    // A leading plus sign and surrounding white space are accepted. The fallback of -1 would
    // differ from the expected ticks, so equality proves that the text was parsed.
    for (const std::string& text : {"+" + digits, " " + digits + " ", digits + "\n"}) {
        pf::prefs().setString(kHunger.stampKey, text);
        EXPECT_EQ(PlayerPrefsKey::readTicks(kHunger.stampKey, -1), now) << text;
    }
}

// The needs keep what they read from the store between frames; every kind of write in between
// must reach the next frame's decay.
TEST(PlayerStateManagerTest, EveryWriteBetweenFramesReachesTheNextDecay) {
    // A write to the store and the hunger expected once a further minute has been charged.
    struct Case {
        const char* what;
        std::function<void()> write;
        int hungerAfterAMinute;
    };
    const Case cases[] = {
        {"nothing written", [] {}, 80 - kHunger.rate},
        {"a new value", [] { pf::prefs().setInt(kHunger.valueKey, 50); }, 50 - kHunger.rate},
        {"a stamp a minute older",
         [] {
             // The next frame charges this minute, 80 to 76, and moves the stamp; the clock jump
             // then charges another, down to 72.
             pf::prefs().setString(kHunger.stampKey,
                                   PlayerPrefsKey::tickText(PlayerPrefsKey::nowTicks() - 60 * kSecond));
         },
         80 - 2 * kHunger.rate},
        // Without a stamp every frame counts from its own moment: no decay at all.
        {"the stamp deleted", [] { pf::prefs().deleteKey(kHunger.stampKey); }, 80},
        {"everything deleted", [] { pf::prefs().deleteAll(); }, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        // Lets the manager read the store before the write, so a copy it kept would be out of date
        // afterwards.
        home.h.frames(2);
        c.write();
        // The write has to be noticed in this frame, before the clock jumps; the deleted stamp,
        // for one, is counted from here on.
        home.h.frames(1);
        home.h.clockJump(61);
        home.h.frames(1);
        EXPECT_EQ(PlayerPrefsKey::HungerValue(), c.hungerAfterAMinute);
    }
}
