// The pet controller in the home scene: touch zones against swipes and ground taps per kind
// and room, UI in the pointer's way, repeated touches, entry and eyes, dropped action requests,
// the eat and sleep actions, IsCanSpeak, sounds, spins and blend ramps, and the head-sound and
// mirror companions.
#include <gtest/gtest.h>

#include "pethome/MoveItemDog.h"
#include "pethome/MovePrologue.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "scenes/prefabs/HomeMenu.h"
#include "scenes/prefabs/Widgets.h"
#include "tests/pethome/home_fixture.h"

using namespace pethome_test;
using pet::PlayerPrefsKey;

namespace {

// Sets kind and room after the scene is built but before its first frame, so the pet's start
// already sees them. The Home is returned straight from its constructor call and never moved: its
// event handlers capture `this`, so the object must stay at the address where it was built.
Home homeOf(Kind kind, Room room) {
    return Home(homeOptions(), [=](Home& home) {
        home.pet.CurrentPlayerType = kind;
        home.pet.CurrentScene = room;
    });
}

// clearFloor() checks floor and UI up to 320 px to each side, so swipes of up to 300 px from here
// stay over bare floor.
pf::Vec2 floorPoint(Home& home) {
    return home.clearFloor();
}

}  // namespace

// A press that begins on a zone raises that zone's touch and nothing else, even when the pointer
// then travels 450 px, far past MoveDistance. MoveComplete reports the type plus 5: "Belly" gives
// touch 2 and move 7, "Belly2" touch 8 and move 13.
TEST(PlayerAniControllerTest, APressOnAZoneNeverBecomesASwipe) {
    struct Case {
        const char* zone;
        int type;
    };
    // "Head2" and "Belly2" are the second zones some pets carry; here the husky's are renamed.
    const Case cases[] = {{"Head", 1}, {"Belly", 2}, {"LeftFeet", 3}, {"RightFeet", 4}, {"Head2", 1}, {"Belly2", 8}};
    for (const Case& c : cases) {
        Home home(homeOptions(), [&](Home& h) {
            const std::string second = c.zone;
            // Runs before the first frame, so the pet starts with the renamed zone: for "Head2"
            // the last character is dropped, "Head" is looked up and takes the name "Head2".
            if (second.back() == '2') h.h.world().find(second.substr(0, second.size() - 1))->name = second;
        });
        home.settle();
        pf::Vec2 p = home.h.screenPointOf(c.zone);
        ASSERT_EQ(home.hitAt(p, "PlayerAni"), c.zone);
        home.h.swipe(p, p + pf::Vec2{450, 0}, 0.3f);
        EXPECT_EQ(home.touches, std::vector<int>{c.type}) << c.zone;
        EXPECT_EQ(home.moves, std::vector<int>{c.type + 5}) << c.zone;
        EXPECT_EQ(home.anim.getInteger("TouchType"), c.type) << c.zone;
    }
}

// The sign of dx picks the direction: right gives touch 6 and move 11, left touch 5 and move 10.
// 30 px lies below the 35.6 px limit and 40 px above it, while 400 px straight up raises nothing.
TEST(PlayerAniControllerTest, OnlyASwipeLongerThanMoveDistanceTurnsThePet) {
    struct Case {
        float dx, dy;
        std::vector<int> touches, moves;
    };
    // MoveDistance on a 1080-pixel-wide screen is 38400 / 1080 = 35.6 px.
    const Case cases[] = {
        {30, 0, {}, {}},     {-30, 0, {}, {}},     {40, 0, {6}, {11}}, {-40, 0, {5}, {10}},
        {300, 0, {6}, {11}}, {-300, 0, {5}, {10}}, {0, 400, {}, {}},
    };
    for (const Case& c : cases) {
        Home home;
        home.settle();
        EXPECT_NEAR(home.pet.MoveDistance, 38400.0f / 1080.0f, 1e-3f);
        pf::Vec2 from = floorPoint(home);
        home.h.swipe(from, from + pf::Vec2{c.dx, c.dy}, 0.2f);
        EXPECT_EQ(home.touches, c.touches) << "dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(home.moves, c.moves) << "dx " << c.dx << " dy " << c.dy;
    }
}

// Of the pairs tried, only the husky outdoors answers a ground tap, with move -2 and no touch.
// Swipes turn the husky in the living room and outdoors, while the tiger ignores both gestures.
TEST(PlayerAniControllerTest, GroundTapsDependOnKindAndRoom) {
    struct Case {
        Kind kind;
        Room room;
        bool swipe;  // false: a tap
        std::vector<int> moves, touches;
    };
    const Case cases[] = {
        {Kind::Husky, Room::OutDoor, false, {-2}, {}},
        {Kind::Husky, Room::OutDoor, true, {11}, {6}},
        {Kind::Tiger, Room::OutDoor, false, {}, {}},
        {Kind::Tiger, Room::OutDoor, true, {}, {}},  // the swipe test of the same release too
        {Kind::Husky, Room::LivingRoom, false, {}, {}},
        {Kind::Husky, Room::LivingRoom, true, {11}, {6}},
        {Kind::Husky, Room::BedRoom, false, {}, {}},
        {Kind::Tiger, Room::LivingRoom, true, {}, {}},
    };
    for (const Case& c : cases) {
        Home home = homeOf(c.kind, c.room);
        home.settle();
        const std::string what = std::string("kind ") + std::to_string(static_cast<int>(c.kind)) + " room " +
                                 std::to_string(static_cast<int>(c.room)) + (c.swipe ? " swipe" : " tap");
        pf::Vec2 p = floorPoint(home);
        if (c.swipe)
            home.h.swipe(p, p + pf::Vec2{200, 0}, 0.2f);
        else
            home.h.tap(p.x, p.y);
        EXPECT_EQ(home.moves, c.moves) << what;
        EXPECT_EQ(home.touches, c.touches) << what;
        auto* ring = home.h.world().find("ClickCircle")->get<pf::ParticleSystem>();
        const bool walked = c.moves == std::vector<int>{-2};
        EXPECT_EQ(ring->isPlaying(), walked) << what;
        if (walked) {
            EXPECT_NEAR(home.pet.ClickPoint.y, 0, 1e-3f) << "the floor's top";
            // Repeats the ray of the tap against the "MoveLand" layer alone, so ClickPoint is
            // compared with the floor hit and not with whatever else lies under the pointer.
            pf::RaycastHit floor;
            pf::Physics::raycast(pf::Camera::main()->screenPointToRay({p.x, p.y, 0}), floor, 800,
                                 pf::Layers::mask({"MoveLand"}));
            EXPECT_LT(glm::length(home.pet.ClickPoint - floor.point), 1e-4f) << "the tapped floor point";
            pf::Vec3 at = ring->transform().position();
            EXPECT_NEAR(at.y, home.pet.ClickPoint.y + 0.1f, 1e-4f) << "the ring sits 0.1 above the hit";
            EXPECT_NEAR(at.z, home.pet.ClickPoint.z, 1e-4f);
        }
    }
}

// A second tap on the zone that is already reacting still raises MoveComplete and puts the pet
// back, but brings no TouchCall and no sound: after "Head", another "Head" gives move 6 alone,
// while "Belly" gives move 7 and touch 2.
TEST(PlayerAniControllerTest, TheSameZoneAgainDuringItsReactionIsSilent) {
    struct Case {
        const char* second;
        int type;
        bool newReaction;
    };
    const Case cases[] = {{"Head", 1, false}, {"Belly", 2, true}};
    for (const Case& c : cases) {
        Home home;
        home.settle();
        home.h.tapObject("Head");
        // Long enough for the head sound to end and short enough for the reaction still to be
        // current, which the two asserts below confirm; otherwise a silent second tap would prove
        // nothing.
        home.h.seconds(0.4f);
        ASSERT_EQ(home.pet.GetCurrentPartsType(), 1);
        ASSERT_FALSE(home.petSounds().isPlaying()) << "the head sound is short";
        home.clearEvents();
        // Knocked slightly off its idle spot; any touch puts it back.
        home.pet.transform().setRotation(pf::math::euler(0, 172, 0));

        home.h.tapObject(c.second);
        EXPECT_EQ(home.moves, std::vector<int>{c.type + 5}) << c.second;
        EXPECT_EQ(home.touches, c.newReaction ? std::vector<int>{c.type} : std::vector<int>{}) << c.second;
        EXPECT_EQ(home.petSounds().isPlaying(), c.newReaction) << c.second;
        // The idle rotation is read from "PlayerPos". The dot product is taken as absolute because
        // a quaternion and its negative are the same rotation.
        pf::Quat idle = home.h.world().find("PlayerPos")->transform().localRotation();
        EXPECT_NEAR(std::abs(glm::dot(home.pet.transform().localRotation(), idle)), 1.0f, 1e-4f) << c.second;
        EXPECT_EQ(home.state(), Voice::PlayAction);
    }
}

// Shape 4 is pushed to 100 before each entry or action: a koala brings it back to 0, while the
// husky's stays at 100, which shows that the reset depends on the kind.
TEST(PlayerAniControllerTest, KoalaEyesOpenOnEntryAndOnEveryAction) {
    struct Case {
        Kind kind;
        float openWeight;  // what blend shape 4 reads after EyeOpen would have run
    };
    const Case cases[] = {{Kind::Koala, 0}, {Kind::Husky, 100}};
    for (const Case& c : cases) {
        Home home(homeOptions(), [&](Home& h) {
            h.pet.CurrentPlayerType = c.kind;
            h.pet.BlendShapes->setBlendShapeWeight(4, 100);
        });
        auto& face = *home.pet.BlendShapes.get();
        home.h.frames(1);
        EXPECT_EQ(face.getBlendShapeWeight(4), c.openWeight) << "entering the screen";
        EXPECT_EQ(home.moves, std::vector<int>{-1});
        EXPECT_EQ(home.prologues, std::vector<int>{0});
        home.settle();

        for (const char* action : {"1", "13", "14", "11"}) {
            face.setBlendShapeWeight(4, 100);
            home.pet.AnimalAniSet(action);
            EXPECT_EQ(face.getBlendShapeWeight(4), c.openWeight) << "action " << action;
            // The ball game waits for a throw: ending it gives the pet back.
            if (std::string(action) == "11")
                if (auto* toys = home.h.find<pet::MoveItemDog>()) {
                    // Without this the pet would stay in the game and settle() below would run out
                    // of its 8 seconds.
                    toys->setEnabled(false);
                    toys->setEnabled(true);
                }
            home.settle();
        }
        face.setBlendShapeWeight(4, 100);
        home.pet.EnterScreen();
        EXPECT_EQ(face.getBlendShapeWeight(4), c.openWeight) << "entering the screen again";
    }
}

TEST(PlayerAniControllerTest, ActionRequestsDuringTheEntryAnimationAreDropped) {
    Home home;
    home.h.frames(1);
    // Points on the game clock, not delays, so they must rise. The assert below stops the test if
    // the entry animation no longer covers one of them.
    for (float at : {0.3f, 1.2f, 2.2f}) {
        home.h.runUntil([&] { return pf::Time::time() >= at; }, 3);
        ASSERT_TRUE(home.tagged("EnterGame") || home.anim.isInTransition(0)) << at;
        home.pet.AnimalAniSet("1");
        EXPECT_EQ(home.anim.getInteger("ActionType"), 0) << at;
    }
    home.settle();
    // settle() empties the event lists at its end, so the extra second watches for a request that
    // was kept back and played once the pet is idle.
    home.h.seconds(1);
    EXPECT_TRUE(home.moves.empty()) << "dropped, not queued";
    EXPECT_FALSE(home.anim.getCurrentStateInfo(0).isName("action1"));

    home.pet.AnimalAniSet("1");
    EXPECT_EQ(home.moves, std::vector<int>{1});
    home.h.seconds(0.3f);
    EXPECT_TRUE(home.anim.getCurrentStateInfo(0).isName("action1"));
}

TEST(PlayerAniControllerTest, ActionRequestsDuringATransitionOrTimelineAreDropped) {
    struct Case {
        const char* what;
        std::function<void(Home&)> busy;
    };
    const Case cases[] = {
        {"timeline", [](Home& h) { h.pet.isPlayTimeline = true; }},
        {"transition",
         [](Home& h) {
             // Action 2 is only there to start a transition. One frame later it is under way, and
             // its own events are cleared so that anything recorded afterwards comes from action
             // 4.
             h.pet.AnimalAniSet("2");
             h.h.frames(1);
             ASSERT_TRUE(h.anim.isInTransition(0));
             h.clearEvents();
         }},
    };
    for (const Case& c : cases) {
        Home home;
        home.settle();
        c.busy(home);
        home.pet.AnimalAniSet("4");
        EXPECT_TRUE(home.moves.empty()) << c.what;
        EXPECT_NE(home.anim.getInteger("ActionType"), 4) << c.what;
        home.h.seconds(1);
        EXPECT_FALSE(home.anim.getCurrentStateInfo(0).isName("action4")) << c.what;
    }
}

// Eating adds 30 and stops at 100: 50 becomes 80, and 85 would be 115 but ends at 100. Sleeping
// fills the need to 100, from 20 as well as from 100. Both also stamp the current time.
TEST(PlayerAniControllerTest, EatAndSleepActionsRestoreTheirNeed) {
    struct Case {
        int action;
        const char* valueKey;
        const char* stampKey;
        int before, after;
    };
    const Case cases[] = {
        {13, "HungerValue", "HungerEatTime", 50, 80},
        {13, "HungerValue", "HungerEatTime", 85, 100},
        {14, "SleepValue", "SleepTime", 20, 100},
        {14, "SleepValue", "SleepTime", 100, 100},
    };
    for (const Case& c : cases) {
        Home home;
        home.settle();
        pf::prefs().setInt(c.valueKey, c.before);
        const int64_t old = PlayerPrefsKey::nowTicks() - 20 * pf::kTicksPerSecond;
        pf::prefs().setString(c.stampKey, PlayerPrefsKey::tickText(old));
        home.pet.AnimalAniSet(std::to_string(c.action));
        EXPECT_EQ(pf::prefs().getInt(c.valueKey, -1), c.after) << c.action << " from " << c.before;
        // Needs the clock to read the same in the action and here, so no frame is run between the
        // two.
        EXPECT_EQ(PlayerPrefsKey::readTicks(c.stampKey, 0), PlayerPrefsKey::nowTicks()) << c.stampKey;
        EXPECT_EQ(home.moves, std::vector<int>{c.action});
        EXPECT_EQ(home.anim.getInteger("ActionType"), c.action);
        EXPECT_EQ(home.state(), Voice::PlayAction);
        // The other need's stamp is not touched.
        const char* otherStamp = c.action == 13 ? "SleepTime" : "HungerEatTime";
        EXPECT_LT(PlayerPrefsKey::readTicks(otherStamp, 0), PlayerPrefsKey::nowTicks() - pf::kTicksPerSecond);
    }
}

TEST(PlayerAniControllerTest, IsCanSpeakOnlyWhenQuietAndIdleOrTalking) {
    struct Case {
        const char* what;
        std::function<void(Home&)> make;
    };
    const Case cases[] = {
        {"the pet's sound plays", [](Home& h) { h.pet.PlayAudio(sine(300, 0.2f, 3.0f), true); }},
        {"a timeline plays", [](Home& h) { h.pet.isPlayTimeline = true; }},
        {"a big action plays",
         [](Home& h) {
             h.pet.BigActions.clear();  // silent, so only the pose counts
             h.pet.AnimalAniSet("3");
             h.h.seconds(0.5f);
             ASSERT_TRUE(h.tagged("BigAction"));
         }},
    };
    for (const Case& c : cases) {
        Home home;
        home.settle();
        EXPECT_TRUE(home.pet.IsCanSpeak()) << c.what;
        c.make(home);
        EXPECT_FALSE(home.pet.IsCanSpeak()) << c.what;
        // Somebody speaks: the machine starts listening and gives up at once.
        home.h.mic().queueClip(square(0.5f, 1.0f));
        EXPECT_TRUE(home.runUntilState(Voice::PlayAction, 0.3f)) << c.what;
        // lastState shows that the machine did enter Listen and left it again, rather than never
        // hearing the voice.
        EXPECT_EQ(home.voice.lastState, Voice::Listen) << c.what;
        home.h.seconds(1.0f);
        EXPECT_EQ(home.state(), Voice::PlayAction) << c.what;
    }
    // Once the sound is over the pet may speak again.
    Home home;
    home.settle();
    // The clip lasts 1 second and the wait 1.2, so the pet must be free again within about 0.2
    // seconds of its end.
    home.pet.PlayAudio(sine(300, 0.2f, 1.0f), true);
    EXPECT_FALSE(home.pet.IsCanSpeak());
    EXPECT_TRUE(home.h.runUntil([&] { return home.pet.IsCanSpeak(); }, 1.2f));
    EXPECT_FALSE(home.petSounds().isPlaying());
}

TEST(PlayerAniControllerTest, PointerInputOverTheUiNeverReachesThePet) {
    // An engine UI button and a widget-kit button, both over the pet's head.
    Home home;
    home.settle();
    pf::Vec2 head = home.h.screenPointOf("Head");
    pf::Scene scene(home.h.world(), "Overlay", -1, 0);
    pf::GameObject& canvas = scenes::widgets::canvas(scene, "OverlayCanvas", 5);
    pf::GameObject& engineButton =
        scenes::widgets::button(scene, canvas, "OverHead", {0, 0}, {head.x, head.y}, {200, 200}, "").gameObject();
    // Hidden while the widget-kit case runs and shown only in its own, so each kind of UI is
    // tested by itself over the same point.
    engineButton.setActive(false);
    home.h.frames(2);

    struct Case {
        const char* what;
        bool engineUi;
        float swipe;  // a kit press is spent even when the release is off the kit
    };
    // Both lengths are above the 35.6 px MoveDistance of a 1080-pixel-wide screen, and the tap
    // lands on the head, so either gesture would raise events if it got through.
    for (Case c : {Case{"engine UI", true, 80}, Case{"widget kit", false, 300}}) {
        pf::GameObject* kit = nullptr;
        if (c.engineUi) {
            engineButton.setActive(true);
        } else {
            pf::GameObject& root = pf::ui::createKitRoot(home.h.world(), "OverlayKit");
            kit = &scenes::prefabs::kitButton(scene, root, "KitOverHead", {0, 0}, {480, 480}, "").gameObject();
        }
        home.h.frames(2);
        ASSERT_FALSE(home.clearOfUi(head)) << c.what;
        home.clearEvents();
        home.h.tap(head.x, head.y);
        home.h.swipe(head, head + pf::Vec2{c.swipe, 0}, 0.2f);
        EXPECT_TRUE(home.touches.empty()) << c.what;
        EXPECT_TRUE(home.moves.empty()) << c.what;
        engineButton.setActive(false);
        if (kit) kit->setActive(false);
    }
}

TEST(PlayerAniControllerTest, HeadReactionPlaysTheHeadSoundAndKeepsThePetBusy) {
    Home home;
    home.settle();
    home.h.tapObject("Head");
    ASSERT_TRUE(
        home.h.runUntil([&] { return home.petSounds().clip && home.petSounds().clip->name == "click_head"; }, 1.5f))
        << "the touchHead clip calls ClickHeadSound";
    EXPECT_TRUE(home.petSounds().isPlaying());

    home.settle();
    auto* head = home.h.find<pet::PlayerSoundControl>();
    ASSERT_NE(head, nullptr);
    // Called directly this time, with the voice machine idle after settle(), so the switch to
    // PlayAction comes from the call and not from a touch.
    head->ClickHeadSound();
    EXPECT_EQ(home.state(), Voice::PlayAction);
    EXPECT_EQ(home.petSounds().clip, head->ClickHeadAudio);
    EXPECT_TRUE(home.petSounds().isPlaying());
}

TEST(PlayerAniControllerTest, ASecondAnimalMirrorsActionsTouchesAndPoses) {
    pf::Animator* mirror = nullptr;
    // The second animal is added before the first frame, so its companion is in place when the
    // scene starts. The Animator belongs to the world inside `home`, so the raw pointer is good
    // only while `home` lives.
    Home home(homeOptions(), [&](Home& h) {
        pf::GameObject& panda = h.h.world().create("Panda");
        mirror = &panda.add<pf::Animator>();
        mirror->setController(pf::AnimatorController::loadResource("PlayerAnimator"));
        panda.add<pet::PandaPlayer>().PlayerAni = *mirror;
    });
    home.settle();
    auto& pet = home.pet;

    pet.IdleAnimation(3);
    EXPECT_EQ(mirror->getInteger("ActionType"), 3);
    EXPECT_TRUE(mirror->getBool("EnterAction"));
    // No frame runs between these calls, so the trigger would stay set and hide whether the next
    // call raised it.
    mirror->resetTrigger("EnterAction");
    for (int ignored : {0, 6, 11, 13, -1}) {
        pet.IdleAnimation(ignored);
        EXPECT_EQ(mirror->getInteger("ActionType"), 3) << ignored;
        EXPECT_FALSE(mirror->getBool("EnterAction")) << ignored;
    }
    // While the mirror is in a big action it only takes the new number.
    mirror->play("action1");
    home.h.frames(1);
    pet.IdleAnimation(5);
    EXPECT_EQ(mirror->getInteger("ActionType"), 5);
    EXPECT_FALSE(mirror->getBool("EnterAction"));

    pet.TouchCall.raise(&pet, 4);
    EXPECT_EQ(mirror->getInteger("TouchType"), 4);
    EXPECT_TRUE(mirror->getBool("EnterTouch"));
    mirror->resetTrigger("EnterTouch");
    pet.TouchCall.raise(&pet, 8);
    EXPECT_EQ(mirror->getInteger("TouchType"), 4);
    EXPECT_FALSE(mirror->getBool("EnterTouch"));

    struct Pose {
        int code;
        bool listen, speak;
    };
    // The order changes one flag at a time: listen only, both, speak only, neither. A step that
    // fails to change its flag, or changes the other one, shows up at once.
    for (Pose p : {Pose{0, true, false}, Pose{2, true, true}, Pose{1, false, true}, Pose{3, false, false}}) {
        pet.ListenCall.raise(&pet, p.code);
        EXPECT_EQ(mirror->getBool("Listen"), p.listen) << p.code;
        EXPECT_EQ(mirror->getBool("Speak"), p.speak) << p.code;
    }
}

TEST(PlayerAniControllerTest, EnteringTheScreenGreetsExceptInTheKitchen) {
    struct Case {
        Room room;
        bool greets;
    };
    for (Case c : {Case{Room::LivingRoom, true}, Case{Room::KitchenRoom, false}, Case{Room::OutDoor, true}}) {
        Home home = homeOf(Kind::Husky, c.room);
        // The entrance walk would take the pet from where this checks it.
        if (auto* walkIn = home.pet.getComponent<pet::MovePrologue>()) home.h.world().destroyImmediate(*walkIn);
        home.pet.transform().setLocalPosition({0.4f, 0, 0.2f});  // moved after it woke
        home.h.frames(1);
        EXPECT_EQ(home.moves, std::vector<int>{-1}) << static_cast<int>(c.room);
        EXPECT_EQ(home.prologues, std::vector<int>{0});
        EXPECT_NEAR(glm::length(home.pet.transform().localPosition() - home.pet.startPosition), 0, 1e-5f)
            << "back to the pose it woke with";
        EXPECT_EQ(home.petSounds().isPlaying(), c.greets) << static_cast<int>(c.room);
        if (c.greets) {
            EXPECT_EQ(home.petSounds().clip, home.pet.TouchActions[6]);
        }
        home.h.frames(5);
        EXPECT_TRUE(home.tagged("EnterGame") || home.anim.isInTransition(0));

        // The outdoor screen calls it again when the pet comes back to talking.
        home.settle();
        // settle() has emptied the lists, so the -1 and 0 below can only come from this second
        // call.
        home.pet.EnterScreen();
        EXPECT_EQ(home.state(), Voice::PlayAction);
        EXPECT_EQ(home.moves, std::vector<int>{-1});
        EXPECT_EQ(home.prologues, std::vector<int>{0});
    }
}

TEST(PlayerAniControllerTest, TouchesDuringTheEntryOrABigActionAreIgnored) {
    struct Case {
        const char* what;
        float after;         // seconds from the first frame
        const char* action;  // "" for none
    };
    const Case cases[] = {{"entry animation", 1.0f, ""}, {"big action", 0, "2"}};
    for (const Case& c : cases) {
        Home home;
        // An empty string ends at its first character, so the entry case takes the other branch;
        // `after` is read only there.
        if (*c.action) {
            home.settle();
            home.pet.AnimalAniSet(c.action);
            home.h.seconds(0.5f);
            ASSERT_TRUE(home.tagged("BigAction")) << c.what;
        } else {
            home.h.seconds(c.after);
            ASSERT_TRUE(home.tagged("EnterGame")) << c.what;
        }
        home.clearEvents();
        const int touchType = home.anim.getInteger("TouchType");
        home.h.tapObject("Head");
        home.h.tapObject("Belly");
        EXPECT_TRUE(home.moves.empty()) << c.what;
        EXPECT_TRUE(home.touches.empty()) << c.what;
        EXPECT_EQ(home.anim.getInteger("TouchType"), touchType) << c.what;
    }
}

TEST(PlayerAniControllerTest, TheSameBigActionAgainWhileItPlaysRaisesNothing) {
    Home home;
    home.settle();
    home.pet.AnimalAniSet("2");
    home.h.seconds(0.5f);
    ASSERT_TRUE(home.anim.getCurrentStateInfo(0).isName("action2"));
    ASSERT_EQ(home.pet.GetCurrentAniType(), 2);
    home.clearEvents();
    // Stopped by hand, so that a sound playing after the repeated request could only have been
    // started by it.
    home.petSounds().stop();
    home.pet.AnimalAniSet("2");
    EXPECT_TRUE(home.moves.empty());
    EXPECT_FALSE(home.petSounds().isPlaying()) << "its sound is not started again";
    // Another big action meanwhile is announced and heard, though the pose stays.
    home.pet.AnimalAniSet("5");
    EXPECT_EQ(home.moves, std::vector<int>{5});
    // The sounds are stored from index 0 and the big actions count from 1, so action 5 plays entry
    // 4.
    EXPECT_EQ(home.petSounds().clip, home.pet.BigActions[4]);
    EXPECT_TRUE(home.petSounds().isPlaying());
    home.h.frames(3);
    EXPECT_TRUE(home.anim.getCurrentStateInfo(0).isName("action2"));
}

TEST(PlayerAniControllerTest, PlayAudioRestartsOnlyWhenAskedTo) {
    Home home;
    home.settle();
    auto& player = home.petSounds();
    auto clip = sine(300, 0.2f, 2.0f);
    home.pet.PlayAudio(nullptr, true);
    EXPECT_FALSE(player.isPlaying()) << "no clip, nothing played";
    home.pet.PlayAudio(clip, false);
    home.h.seconds(0.5f);
    ASSERT_TRUE(player.isPlaying());
    const float at = player.time();
    EXPECT_GT(at, 0.4f);
    home.pet.PlayAudio(clip, false);
    // No frame has run since `at` was read, so the time stands still unless the call restarted the
    // clip.
    EXPECT_NEAR(player.time(), at, 1e-4f) << "the same clip already playing goes on";
    home.pet.PlayAudio(clip, true);
    EXPECT_LT(player.time(), 0.05f) << "Repeat plays it from the start";
    EXPECT_TRUE(player.isPlaying());
    home.pet.PlayAudio(home.pet.TouchActions[0], false);
    EXPECT_EQ(player.clip, home.pet.TouchActions[0]) << "another clip replaces it";
}

// A quarter turn in the first second means a full turn takes 4 seconds, so the checks at 1 second
// and after 3.5 more see the spin under way and then finished. The cat turns by -90 degrees on a
// right swipe, the fox by +90 on a left one.
TEST(PlayerAniControllerTest, CatsAndFoxesSpinOnceOnASwipe) {
    struct Case {
        Kind kind;
        float dx;
        float yawAfterOneSecond;  // degrees added about the vertical axis
    };
    // (A right swipe on the husky starts its ball game, which turns it; the lion stays put.)
    const Case cases[] = {{Kind::Cat, 300, -90}, {Kind::Fox, -300, 90}, {Kind::Lion, 300, 0}};
    for (const Case& c : cases) {
        Home home = homeOf(c.kind, Room::LivingRoom);
        home.settle();
        const pf::Quat start = home.pet.transform().localRotation();
        pf::Vec2 from = home.clearFloor();
        home.h.swipe(from, from + pf::Vec2{c.dx, 0}, 0.1f);
        ASSERT_EQ(home.touches.size(), 1u);
        const float begun = pf::Time::time();
        home.h.runUntil([&] { return pf::Time::time() - begun >= 1.0f; }, 2);
        pf::Quat turned = glm::inverse(start) * home.pet.transform().localRotation();
        pf::Quat expected = pf::math::angleAxis(c.yawAfterOneSecond, pf::math::kUp);
        // A dot product of 0.998 allows the yaw to be off by about 7 degrees, which leaves room
        // for a frame run beyond the full second.
        EXPECT_NEAR(std::abs(glm::dot(turned, expected)), 1.0f, 2e-3f) << static_cast<int>(c.kind);
        home.h.seconds(3.5f);
        turned = glm::inverse(start) * home.pet.transform().localRotation();
        EXPECT_NEAR(std::abs(turned.w), 1.0f, 1e-4f) << "one full turn, then it stops";
    }
}

// The weight climbs by 30 and is capped: 90 + 30 would be 120, so the last step ends at 100.
TEST(PlayerAniControllerTest, SleepBlendRampsInStepsOfThirty) {
    Home home;
    home.settle();
    auto& face = *home.pet.BlendShapes.get();
    face.setBlendShapeWeight(2, 0);
    home.pet.EnterSleep(2);
    std::vector<float> seen;
    for (int i = 0; i < 30; ++i) {
        home.h.frames(1);
        // Records a value only when it changes, so the list does not depend on how many frames
        // each step lasts. The leading 0 requires that the ramp has not stepped yet after the
        // first frame.
        if (seen.empty() || seen.back() != face.getBlendShapeWeight(2)) seen.push_back(face.getBlendShapeWeight(2));
    }
    EXPECT_EQ(seen, (std::vector<float>{0, 30, 60, 90, 100}));
    home.pet.ExitSleep(2);
    home.h.seconds(1);
    EXPECT_EQ(face.getBlendShapeWeight(2), 0);
    home.pet.ExitSleep(2);  // already there
    // An index that names no shape must not disturb the others; shape 2 is still at 0 half a
    // second later.
    home.pet.EnterSleep(-1);
    home.h.seconds(0.5f);
    EXPECT_EQ(face.getBlendShapeWeight(2), 0);
}

TEST(PlayerAniControllerTest, AWalkingPetIgnoresThePointerUnlessItClimbs) {
    struct Case {
        Kind kind;
        bool reacts;
    };
    for (Case c : {Case{Kind::Husky, false}, Case{Kind::Raccoon, true}, Case{Kind::Squirrel, true}}) {
        Home home = homeOf(c.kind, Room::LivingRoom);
        home.settle();
        // Set by hand, with no walk running, so only the flag and the kind decide whether the tap
        // on the head counts.
        home.pet.isMove = true;
        home.h.tapObject("Head");
        EXPECT_EQ(home.touches, c.reacts ? std::vector<int>{1} : std::vector<int>{}) << static_cast<int>(c.kind);
        home.pet.isMove = false;
    }
}

// Blanks around the number and one plus sign are accepted: " +13\t" gives 13. Anything else left
// over refuses the whole text, so "3x" and "3 3" do not give 3, and "+-3" fails on its second
// sign.
TEST(PlayerAniControllerTest, ActionNumbersParseAsDecimalIntegers) {
    struct Case {
        const char* text;
        int32_t action;  // 0: refused
    };
    const Case cases[] = {{"+3", 3}, {"3 ", 3},  {" +13\t", 13}, {"\t2\r\n", 2}, {"3x", 0},
                          {"+", 0},  {"+-3", 0}, {"3 3", 0},     {"", 0}};
    for (const Case& c : cases) {
        Home home;
        home.settle();
        // Cleared first, since a refused text leaves the number alone and the table uses 0 to mean
        // refused.
        home.pet.ActionNumber = 0;
        // Starts after settle(), so it counts only what this one call logs: one message for a
        // refused text, none for an accepted one.
        pf::log::Capture log;
        home.pet.AnimalAniSet(c.text);
        EXPECT_EQ(home.pet.ActionNumber, c.action) << '"' << c.text << '"';
        EXPECT_EQ(log.count("PlayerAniController: AnimalAniSet:"), c.action ? 0 : 1) << '"' << c.text << '"';
    }
}
