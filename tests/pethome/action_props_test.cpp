// The entrance walk and the action props: a prop shows for its own action only and goes after
// its time, another code or the entrance cancels it, two props on one action go together, the
// camera swoops and comes back, the timeline marks the pet busy, the path walk returns, and a
// missing timeline or path leaves the pet free. Unloading the scene with everything subscribed
// leaves nothing dangling.
#include <gtest/gtest.h>

#include "pethome/ActionProps.h"
#include "pethome/MovePrologue.h"
#include "tests/pethome/home_fixture.h"

using namespace pethome_test;

namespace {

// Finds inactive objects as well, which the checks for hidden props need, and skips destroyed ones
// that are still listed. With equal names the first one wins.
pf::GameObject* findAny(pf::World& w, const char* name) {
    for (auto& o : w.objects())
        if (o->name == name && !o->isDestroyed()) return o.get();
    return nullptr;
}

// A missing object fails the test instead of counting as hidden, so a renamed prop cannot make a
// "not shown" check pass. A prop under an inactive parent counts as hidden too.
bool shown(Home& home, const char* name) {
    pf::GameObject* go = findAny(home.h.world(), name);
    EXPECT_NE(go, nullptr) << name;
    return go && go->activeInHierarchy();
}

// Needs a main camera in the scene, as the result of main() is used without a check.
pf::Transform& camera() {
    return pf::Camera::main()->transform();
}

}  // namespace

TEST(ActionPropsTest, ThePetWalksInToItsSpotWhenTheSceneStarts) {
    Home home;
    home.h.frames(1);
    auto* walkIn = home.pet.getComponent<pet::MovePrologue>();
    ASSERT_NE(walkIn, nullptr);
    EXPECT_EQ(home.prologues, std::vector<int>{0});
    // One frame of the walk has already passed, hence the tolerance of 0.1.
    EXPECT_NEAR(glm::length(home.pet.transform().localPosition() - walkIn->startPos), 0, 0.1f) << "it starts aside";
    EXPECT_FLOAT_EQ(walkIn->moveTime, 3);
    // Half of the 3 s walk: the pet must have left its start by more than 0.3 but still be short
    // of the spot, which rules out both a late start and a jump to the end.
    home.h.seconds(1.5f);
    const float halfway = home.pet.transform().position().x;
    EXPECT_GT(halfway, walkIn->startPos.x + 0.3f);
    EXPECT_LT(halfway, -0.2f);
    // 3.5 s in all, half a second more than the walk, by which time the pet must also have its
    // final rotation.
    home.h.seconds(2);
    EXPECT_LT(glm::length(home.pet.transform().position() - home.pet.PlayerPos->transform().position()), 1e-4f);
    EXPECT_LT(pf::math::angle(home.pet.transform().localRotation(), pf::math::euler(walkIn->endRotate)), 0.5f);
}

TEST(ActionPropsTest, EachKindEntersAsItsOwnWay) {
    struct Case {
        Kind kind;
        float moveTime;
        pf::Vec3 from;  // nan x: the scene's startPos
    };
    // NaN never equals anything, itself included, so the marker has to be tested with isnan below.
    const float any = std::nanf("");
    const Case cases[] = {{Kind::Eagle, 1.5f, {5, 5, -5}},
                          {Kind::Rabbits, 1.5f, {any, 0, 0}},
                          {Kind::Panda, 3, {any, 0, 0}},
                          {Kind::Lion, 3, {any, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The kind is set in the set-up callback because the entrance picks its time and start
        // from it as the scene begins; a change after the first frame would come too late.
        Home home(homeOptions(), [&](Home& h) {
            h.pet.CurrentPlayerType = c.kind;
            // Whatever the scene says, the eagle comes from high up on the right.
            h.pet.getComponent<pet::MovePrologue>()->startPos = {-1.5f, 0, 0.5f};
        });
        home.h.frames(1);
        auto* walkIn = home.pet.getComponent<pet::MovePrologue>();
        EXPECT_FLOAT_EQ(walkIn->moveTime, c.moveTime);
        const pf::Vec3 from = std::isnan(c.from.x) ? walkIn->startPos : c.from;
        EXPECT_LT(glm::length(home.pet.transform().localPosition() - from), 0.35f);
        // Outlasts each entrance by 1.6 s: 3.1 s in all for the eagle and the rabbits, 4.6 s for
        // the panda and the lion.
        home.h.seconds(c.moveTime + 1.6f);
        EXPECT_LT(glm::length(home.pet.transform().position() - home.pet.PlayerPos->transform().position()), 1e-3f);
    }
}

TEST(ActionPropsTest, APropShowsForItsActionOnlyAndGoesAfterItsTime) {
    Home home;
    home.settle();
    auto* roll = findAny(home.h.world(), "RollMat")->get<pet::MoveItems3>();
    home.pet.AnimalAniSet("3");  // another action's prop, not this one
    home.h.seconds(0.5f);
    EXPECT_FALSE(shown(home, "Mat"));
    home.settle();
    home.pet.AnimalAniSet("4");
    EXPECT_FALSE(shown(home, "Mat")) << "it waits its delay";
    // The three waits bracket the prop's life. This one ends 0.05 s after it appears, the next
    // 0.15 s before its MoveTime is up (0.05 - 0.2), and the last 0.15 s after. Changing one of
    // them shifts the others.
    home.h.seconds(roll->DelayStart + 0.05f);
    EXPECT_TRUE(shown(home, "Mat"));
    EXPECT_LT(glm::length(findAny(home.h.world(), "RollMat")->transform().position() - home.pet.transform().position()),
              1e-4f)
        << "placed at the pet";
    home.h.seconds(roll->MoveTime - 0.2f);
    EXPECT_TRUE(shown(home, "Mat"));
    home.h.seconds(0.3f);
    EXPECT_FALSE(shown(home, "Mat"));
    EXPECT_FALSE(roll->running());
}

TEST(ActionPropsTest, AnyOtherCodeCancelsTheShowsOfAnActionTogether) {
    struct Case {
        const char* what;
        std::function<void(Home&)> other;
    };
    const Case cases[] = {
        {"another action", [](Home& h) { h.pet.IdleAnimation(1); }},
        {"a touch", [](Home& h) { h.pet.IdleAnimation(6); }},
        {"the entrance", [](Home& h) { h.pet.IdleAnimation(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home(homeOptions(), [](Home& h) {
            // A second prop on the dance, next to the scene's own.
            pf::GameObject& extra = h.h.world().create("SecondDanceProp");
            pf::GameObject& item = h.h.world().create("SecondDanceItem", &extra);
            // Hidden by its own flag while its parent stays active, so that the prop component
            // decides when it shows.
            item.setActive(false);
            auto& prop = extra.add<pet::MoveItems2>();
            prop.CurrentAniType = 5;
            prop.ChildItem = item;
            prop.MoveTime = 5;
        });
        home.settle();
        home.pet.IdleAnimation(5);
        home.h.frames(1);
        EXPECT_TRUE(shown(home, "DiscoBall"));
        EXPECT_TRUE(shown(home, "SecondDanceItem"));
        // No frame is stepped between this and the checks: the cancel has to hide both props
        // within the call itself.
        c.other(home);
        EXPECT_FALSE(shown(home, "DiscoBall"));
        EXPECT_FALSE(shown(home, "SecondDanceItem"));
        // Long enough for a delay or camera step left over from the cancelled show to fire and
        // bring something back.
        home.h.seconds(3);
        EXPECT_FALSE(shown(home, "DiscoBall")) << "nothing of it comes back later";
    }
}

TEST(ActionPropsTest, TheCameraSwoopsToItsViewpointAndComesBack) {
    Home home;
    home.settle();
    // Taken after settling, so it is the resting place that the trip has to return to.
    const pf::Vec3 start = camera().position();
    auto* dance = findAny(home.h.world(), "DanceShow")->get<pet::MoveItems2>();
    const pf::Vec3 view = dance->Movetarget->transform().position();
    home.pet.IdleAnimation(5);
    // The trip is a delay, a move out, a hold and a move back. This wait ends 0.1 s into the hold,
    // and the next one 0.1 s after the return, so the sum of the four times is checked as well.
    home.h.seconds(dance->DelayTime + dance->MoveCameraTime + 0.1f);
    EXPECT_LT(glm::length(camera().position() - view), 0.02f) << "at the viewpoint";
    home.h.seconds(dance->DelayBackTime + dance->MoveCameraTime);
    EXPECT_LT(glm::length(camera().position() - start), 0.02f) << "back where it was";
    EXPECT_FALSE(dance->running());
}

TEST(ActionPropsTest, APropShorterThanItsCameraTripIsHiddenByItsTimer) {
    // Shortened before the scene runs, so the prop's timer ends while the camera is still on its
    // way.
    Home home(homeOptions(), [](Home& h) { findAny(h.h.world(), "DanceShow")->get<pet::MoveItems2>()->MoveTime = 1; });
    home.settle();
    home.pet.IdleAnimation(5);
    home.h.seconds(1.1f);
    EXPECT_FALSE(shown(home, "DiscoBall")) << "its own time is up before the camera is back";
    // Lets the camera finish its trip, whose end must not show the prop again.
    home.h.seconds(3);
    EXPECT_FALSE(shown(home, "DiscoBall"));
}

TEST(ActionPropsTest, TheEntranceWithNoShowRunningLeavesTheCameraAlone) {
    Home home;
    home.settle();
    // Moved away from its usual place first: a cancel that restored a remembered position without
    // a show running would pull the camera back and be noticed.
    camera().setPosition(camera().position() + pf::Vec3{0.3f, 0, 0});
    const pf::Vec3 moved = camera().position();
    home.pet.IdleAnimation(-1);
    home.h.frames(2);
    EXPECT_LT(glm::length(camera().position() - moved), 1e-5f);
}

TEST(ActionPropsTest, TheEatTimelineKeepsThePetBusyForItsTime) {
    Home home;
    home.settle();
    home.pet.AnimalAniSet("13");
    home.h.frames(2);
    EXPECT_TRUE(home.pet.isPlayTimeline);
    EXPECT_FALSE(home.pet.IsCanSpeak());
    home.h.seconds(0.5f);
    EXPECT_TRUE(shown(home, "FoodBowl"));
    // Emptied so that whatever is recorded from here on can only come from the request made during
    // the timeline.
    home.moves.clear();
    home.pet.AnimalAniSet("1");
    EXPECT_TRUE(home.moves.empty()) << "no action while the timeline plays";
    // About 3.7 s since the start, past the end of the timeline, when both the busy flag and the
    // bowl must be gone.
    home.h.seconds(3.2f);
    EXPECT_FALSE(home.pet.isPlayTimeline);
    EXPECT_FALSE(shown(home, "FoodBowl"));
}

TEST(ActionPropsTest, ThePathWalkGoesRoundAndComesBackToFaceTheChild) {
    Home home;
    home.settle();
    const pf::Vec3 spot = home.pet.transform().position();
    home.pet.IdleAnimation(2);
    // Set within the call, before a frame runs, so other code can tell at once that the pet is on
    // its way.
    EXPECT_TRUE(home.pet.isMove);
    // The walk ends where it began, so the end position alone would also fit a pet that never
    // moved; the largest distance proves that it went.
    float farthest = 0;
    home.h.runUntil(
        [&] {
            farthest = std::max(farthest, glm::length(home.pet.transform().position() - spot));
            return !home.pet.isMove;
        },
        8);
    // The result of runUntil is not looked at, so this is the check that fails if the walk
    // outlasts the limit.
    EXPECT_FALSE(home.pet.isMove);
    EXPECT_GT(farthest, 0.5f);
    EXPECT_LT(glm::length(home.pet.transform().position() - spot), 0.02f);
    EXPECT_LT(pf::math::angle(home.pet.transform().localRotation(), home.pet.PlayerPos->transform().localRotation()),
              0.5f);
}

// A busy flag raised before the missing asset is noticed would never be cleared, and the pet would
// refuse later actions. Both flags must therefore be down after the warning.
TEST(ActionPropsTest, AMissingTimelineOrPathLeavesThePetFree) {
    struct Case {
        const char* what;
        int action;
        std::function<void(Home&)> lose;
        const char* warning;
    };
    const Case cases[] = {
        {"timeline", 13,
         [](Home& h) { findAny(h.h.world(), "EatShow")->get<pf::PlayableDirector>()->playableAsset = nullptr; },
         "no timeline to play"},
        {"timeline asset", 13,
         [](Home& h) {
             // A load under an unknown name must end in the same warning as no asset at all.
             findAny(h.h.world(), "EatShow")->get<pf::PlayableDirector>()->playableAsset =
                 pf::Timeline::load("NoSuchTimeline");
         },
         "no timeline to play"},
        {"path", 2,
         [](Home& h) { h.pet.getComponent<pf::kits::PathMotion>()->path = pf::kits::Path::load("NoSuchPath"); },
         "no path to walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        home.settle();
        c.lose(home);
        home.pet.IdleAnimation(c.action);
        home.h.frames(2);
        EXPECT_TRUE(home.h.log().contains(c.warning));
        EXPECT_FALSE(home.pet.isPlayTimeline);
        EXPECT_FALSE(home.pet.isMove);
    }
}

TEST(ActionPropsTest, UnloadingTheSceneMidShowLeavesNothingDangling) {
    Home home;
    home.settle();
    home.pet.IdleAnimation(5);
    // A second action on top of the dance, so the unload comes with more than one action's
    // listeners and timers in play.
    home.pet.AnimalAniSet("11");
    home.h.seconds(0.5f);
    // Pet, props and toys go in one unload; the events they shared must not call into the dead.
    ASSERT_TRUE(home.h.engine().scenes().loadNow("LoadScreen"));
    // The loading scene goes on to a fresh home scene, whose pet raises its events again.
    ASSERT_TRUE(home.h.runUntil([&] { return home.h.engine().scenes().activeSceneName() == "GameScene"; }, 10));
    // Longer than either entrance time tested above (1.5 and 3 s), so the new pet has arrived
    // before it is given an action.
    home.h.seconds(4);
    // Looked up again because home.pet belongs to the scene that was unloaded.
    auto* fresh = home.h.find<PlayerAniController>();
    ASSERT_NE(fresh, nullptr);
    // Raises a show and then its cancel, so listeners for both are called; one left from the old
    // scene would be reached here. Getting through the two frames is the check.
    fresh->IdleAnimation(5);
    fresh->IdleAnimation(-1);
    home.h.frames(2);
}

TEST(ActionPropsTest, TheSitHeartGoesWhenThePetHearsTheChildAndTheHowlNotesAreThePetsOwn) {
    Home home;
    home.settle();
    EXPECT_FALSE(shown(home, "HowlNotes")) << "the pet's own child, hidden until its action";
    home.pet.AnimalAniSet("3");
    home.h.seconds(0.4f);
    EXPECT_TRUE(shown(home, "HowlNotes"));
    home.settle();
    EXPECT_FALSE(shown(home, "HowlNotes"));

    struct Case {
        int listenCode;
        bool cancels;
    };
    // Of the four codes tried, 0 and 2 take the heart away at once, while 1 and 3 leave it to its
    // own time.
    for (Case c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}}) {
        SCOPED_TRACE(c.listenCode);
        // Each pass starts from a settled pet, so a heart or action from the code before does not
        // count for this one.
        home.settle();
        home.pet.AnimalAniSet("1");
        home.h.seconds(0.5f);
        ASSERT_TRUE(shown(home, "Heart"));
        home.pet.ListenCall.raise(&home.pet, c.listenCode);
        EXPECT_EQ(shown(home, "Heart"), !c.cancels);
        // By now the heart must be gone in all four cases, cancelled or run out.
        home.h.seconds(3);
        EXPECT_FALSE(shown(home, "Heart"));
    }
}
