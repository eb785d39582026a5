// The home scene's toys end to end: each started from its MoveComplete code and played to its
// end, with the action buttons, the thought bubble, the progress bar and the voice machine
// restored; the walks to a tapped spot and to a tree; and the faults around them.
#include <gtest/gtest.h>

#include <vector>

#include "ads/MobileAdsManager.h"
#include "collection/UISelectBG.h"
#include "pethome/ActionProps.h"
#include "pethome/CanDragPlayer.h"
#include "pethome/DragPlayerAni.h"
#include "pethome/ItemTrampoline.h"
#include "pethome/MoveItemBall.h"
#include "pethome/MoveItemDog.h"
#include "pethome/MoveItemFrisBee.h"
#include "pethome/PlayerMove.h"
#include "platform/nav/nav.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "tests/pethome/home_fixture.h"

using namespace pethome_test;
using pet::PlayerPrefsKey;

namespace {

// A home whose pet kind is chosen before the first frame, so the scene's starts already see it,
// with the toy components looked up once. The references point into the world that Home's headless
// engine owns, so they are good only as long as this object lives. Each looked-up component must
// exist in the scene, because the finds are dereferenced unchecked.
struct Toys : Home {
    explicit Toys(Kind kind = Kind::Husky)
        : Home(homeOptions(), [kind](Home& home) { home.pet.CurrentPlayerType = kind; }),
          dog(*h.find<pet::MoveItemDog>()),
          panel(*h.find<pet::CanDragPlayer>()),
          ball(*h.find<pet::MoveItemBall>()),
          frisbee(*h.find<pet::MoveItemFrisBee>()),
          trampoline(*h.find<pet::ItemTrampoline>()),
          walker(*h.find<pet::PlayerMove>()) {
        // Settling also empties the recorded events, so a test can compare `moves` with an exact
        // list such as {11}.
        settle();
    }
    pet::MoveItemDog& dog;
    pet::CanDragPlayer& panel;
    pet::MoveItemBall& ball;
    pet::MoveItemFrisBee& frisbee;
    pet::ItemTrampoline& trampoline;
    pet::PlayerMove& walker;

    // One entry per slot of the panel, in slot order. An empty slot counts as hidden, so it makes
    // allButtons(true) fail but not allButtons(false).
    std::vector<bool> buttons() const {
        std::vector<bool> out;
        for (auto& b : panel.ActionButtons) out.push_back(b && b->activeSelf());
        return out;
    }
    // Stops at the first button that differs; a panel without buttons would pass for either value.
    bool allButtons(bool shown) const {
        for (bool b : buttons())
            if (b != shown) return false;
        return true;
    }
    // Looks by name through the world's object list, skipping destroyed objects, and the last
    // match wins when names repeat. Toys that are switched off have to be found too, because the
    // tests ask whether they are hidden.
    pf::GameObject& object(const char* name) {
        pf::GameObject* go = nullptr;
        for (auto& o : h.world().objects())
            if (o->name == name && !o->isDestroyed()) go = o.get();
        EXPECT_NE(go, nullptr) << name;
        return *go;
    }
    // Asks about the whole parent chain, so an object under a hidden parent counts as hidden even
    // if it is switched on itself.
    bool shown(const char* name) { return object(name).activeInHierarchy(); }
    // Waits for the dispatcher to report that nothing plays; false means the toy was still going
    // after `seconds`.
    bool runUntilEnded(float seconds) {
        return h.runUntil([&] { return !dog.playing(); }, seconds);
    }
    // Everything a toy takes away is back.
    void expectRestored(const char* what) {
        // Tags each failure below with the game it came from, since many tests and table rows
        // share these checks.
        SCOPED_TRACE(what);
        EXPECT_FALSE(dog.playing());
        EXPECT_FALSE(pet.isMove);
        EXPECT_TRUE(allButtons(true));
        EXPECT_TRUE(shown("CanvasThink"));
        EXPECT_FALSE(shown("BallProgress"));
        // Checked at once, before time moves on: the end of the toy itself must have released the
        // voice machine. Stop means it was left held.
        EXPECT_NE(state(), Voice::Stop) << "the voice machine is left in Stop";
        // Kept last because it runs the scene for up to 6 seconds; the checks above have to see
        // the state right as the game ended.
        EXPECT_TRUE(runUntilState(Voice::Idle, 6)) << "the voice machine never listens again";
    }
    pf::Vec3 petAt() const { return pet.transform().position(); }
};

// Distance on the floor only. Height is left out, so from (3, 7, 4) to the origin is 5.
float across(pf::Vec3 a, pf::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

// ---- the ball

TEST(ToysTest, TheBallGameRunsFromItsCodeToAMissAndGivesEverythingBack) {
    // Follows one whole game through the ball's flags: IsFirst once it may be thrown, IsMove while
    // it flies, IsBack on the way back to the child, IsBackIdle after nobody has hit it. Each wait
    // must succeed before the next tap makes sense.
    Toys t;
    const int happyBefore = PlayerPrefsKey::HappyValue();
    t.pet.AnimalAniSet("11");
    ASSERT_TRUE(t.dog.playing());
    // Code 11 is played as toy type 1, whereas the frisbee's 12 and the trampoline's 15 keep their
    // numbers.
    EXPECT_EQ(t.dog.moveType(), 1);
    EXPECT_EQ(t.state(), Voice::Stop);
    EXPECT_TRUE(t.pet.isMove);
    EXPECT_TRUE(t.allButtons(false));
    EXPECT_FALSE(t.shown("CanvasThink"));
    EXPECT_TRUE(t.shown("BallProgress"));
    // The gain is 40 with a ceiling of 100: from 30 it gives 70, from 80 it gives 100 and not 120.
    EXPECT_EQ(PlayerPrefsKey::HappyValue(), std::min(happyBefore + 40, 100));

    // The pet walks down the court and turns round; only then can the ball be thrown.
    ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsFirst; }, 5));
    EXPECT_GT(t.petAt().z, 1.5f) << "the pet waits at the far end";
    t.h.tapObject("PlayBall");
    EXPECT_TRUE(t.ball.IsMove);
    // Out to the pet, headed back, hit again by the child while it flies back.
    ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsBack; }, 3)) << "the pet never headed the ball";
    // Lets the ball get partly back before the tap, so the hit comes in mid-flight; IsBack must
    // still be true here for the check after the tap to mean anything.
    t.h.seconds(0.5f);
    t.h.tapObject("PlayBall");
    EXPECT_FALSE(t.ball.IsBack) << "the child's hit sends it out again";
    // IsBack was cleared by the hit, so its coming back shows that the pet headed the ball a
    // second time.
    ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsBack; }, 3));
    // This time nobody hits it: it lands at the child's end and the game ends happily.
    ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsBackIdle; }, 3));
    EXPECT_FALSE(t.shown("PlayBall"));
    ASSERT_TRUE(t.runUntilEnded(3));
    t.h.frames(2);
    EXPECT_LT(across(t.petAt(), {0, 0, 0}), 0.01f) << "back at the idle spot";
    EXPECT_EQ(t.petSounds().clip, t.ball.DogAudio2);
    // Accepts the next state as well as the current one, because the animator may still be
    // blending into the happy pose two frames after the end.
    EXPECT_TRUE(t.anim.getCurrentStateInfo(0).isName("happy") || t.anim.getNextStateInfo(0).isName("happy"));
    t.expectRestored("after the ball");
}

// Puts the flying ball exactly over a UI button and taps there, first with the game running and
// then with the dispatcher off, so the same screen point is tested both ways.
TEST(ToysTest, ATapOnTheBallInFlightHitsTheBallAndNotTheButtonBehindIt) {
    Toys t;
    auto* chat = t.h.world().find("ChatRoom")->get<pf::ui::Button>();
    ASSERT_NE(chat, nullptr);
    // Counted, not followed: leaving the scene would end the test's world.
    chat->onClick.bindings.clear();
    int chats = 0;
    chat->onClick.add([&] { ++chats; });
    const pf::Vec2 button = *pf::ui::elementCenter(t.h.world(), "ChatRoom");

    t.pet.AnimalAniSet("11");
    ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsFirst; }, 5));
    t.h.tapObject("PlayBall");
    ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsBack; }, 3));
    t.h.seconds(0.3f);
    // The ball high in its arc, drawn over the button.
    pf::Transform& ball = t.object("PlayBall").transform();
    const pf::Camera& cam = *pf::Camera::main();
    // The ball keeps its distance from the camera and is only moved sideways onto the ray through
    // the button's centre, so it still covers that screen point at its usual size.
    const float depth = glm::length(ball.position() - cam.transform().position());
    ball.setPosition(cam.screenPointToRay({button.x, button.y, 0}).at(depth));
    // Makes sure the ball really lies under the finger; without this, a ball placed wrongly would
    // make the tap checks meaningless.
    ASSERT_EQ(t.hitAt(button, "Player"), "PlayBall");
    t.h.tap(button.x, button.y);
    EXPECT_EQ(chats, 0) << "the button behind the ball took the tap";
    EXPECT_FALSE(t.ball.IsBack) << "the ball was not hit";
    // Where no toy is in the way the button works as ever.
    t.dog.setEnabled(false);
    // Disabling the dispatcher ends the game, and the two frames let that settle before the same
    // spot is tapped again.
    t.h.frames(2);
    t.h.tap(button.x, button.y);
    // Exactly 1, as the tap on the ball must have added nothing.
    EXPECT_EQ(chats, 1);
}

// Records the ball's height for 30 frames after the throw in two games within one scene. Velocity,
// time or position left over from the first game would bend the second curve.
TEST(ToysTest, ASecondBallGameFliesExactlyLikeTheFirst) {
    Toys t;
    std::vector<std::vector<float>> flights;
    for (int game = 0; game < 2; ++game) {
        t.pet.AnimalAniSet("11");
        ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsFirst; }, 5));
        t.h.tapObject("PlayBall");
        std::vector<float> heights;
        for (int f = 0; f < 30; ++f) {
            t.h.frames(1);
            heights.push_back(t.object("PlayBall").transform().position().y);
        }
        flights.push_back(heights);
        // End it at once: the dispatcher's disable stops the game and gives everything back.
        t.dog.setEnabled(false);
        // The dispatcher has to be on again before the restore check and the next game, which
        // starts through it.
        t.dog.setEnabled(true);
        t.expectRestored("after a stopped game");
    }
    // Guards the loop below, which indexes both flights with the length of the first.
    ASSERT_EQ(flights[0].size(), flights[1].size());
    for (size_t i = 0; i < flights[0].size(); ++i) EXPECT_NEAR(flights[0][i], flights[1][i], 1e-4f) << "frame " << i;
}

// Both ways out leave the ball unthrown: the test waits until it could be thrown and then presses
// back or does nothing. A fresh scene per row keeps one ending from affecting the other.
TEST(ToysTest, ABallNeverThrownEndsAsAMissOnTheBackKeyOrWhenTheGameTimeRunsOut) {
    struct Case {
        const char* what;
        std::function<void(Toys&)> leave;
        float within;  // seconds of game time for the game to end
    };
    const Case cases[] = {
        {"the back key", [](Toys& t) { t.h.key(pf::Key::Back); }, 4},
        {"waiting", [](Toys&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Toys t;
        t.pet.AnimalAniSet("11");
        ASSERT_TRUE(t.h.runUntil([&] { return t.ball.IsFirst; }, 5));
        c.leave(t);
        // A limit of 0 in the table stands for the ball's own time limit plus 4 seconds for the
        // ending. It is worked out here because MaxMoveTime can be read only once the scene
        // exists.
        const float within = c.within > 0 ? c.within : t.ball.MaxMoveTime + 4;
        ASSERT_TRUE(t.runUntilEnded(within)) << "the game never ended";
        t.h.frames(2);
        EXPECT_EQ(t.petSounds().clip, t.ball.DogAudio2) << "ended as a miss ends";
        EXPECT_LT(across(t.petAt(), {0, 0, 0}), 0.01f) << "back at the idle spot";
        EXPECT_FALSE(t.shown("PlayBall"));
        EXPECT_FALSE(t.shown("ExitPanel")) << "the back key left the game, not the home";
        t.expectRestored(c.what);
    }
}

TEST(ToysTest, ARightSwipeOnTheHuskyStartsTheBallGame) {
    Toys t;
    const pf::Vec2 from = t.clearFloor();
    // The 300 pixels stay inside the 320 that clearFloor checked to each side, so the finger
    // passes over no button and no other target on the way.
    t.h.swipe(from, from + pf::Vec2{300, 0}, 0.2f);
    EXPECT_EQ(t.moves, std::vector<int>{11});
    EXPECT_TRUE(t.dog.playing());
    EXPECT_EQ(t.dog.moveType(), 1);
}

// ---- the frisbee

TEST(ToysTest, TheFrisbeeIsFetchedAndBroughtBackToTheIdleSpot) {
    Toys t;
    t.pet.AnimalAniSet("12");
    ASSERT_TRUE(t.dog.playing());
    EXPECT_EQ(t.dog.moveType(), 12);
    EXPECT_EQ(t.state(), Voice::Stop);
    // Every slot hidden except index 6, so the comparison catches a button wrongly left shown as
    // well as the missing one; the panel needs at least seven slots.
    std::vector<bool> onlySix(t.panel.ActionButtons.size(), false);
    onlySix[6] = true;
    EXPECT_EQ(t.buttons(), onlySix) << "the frisbee's own button stays for another throw";
    EXPECT_FALSE(t.shown("CanvasThink"));

    bool carried = false;
    float farthest = 0;
    ASSERT_TRUE(t.h.runUntil(
        [&] {
            // Sticky on purpose: the disc is in the mouth for only part of the fetch, and it is
            // hidden again by the time the game ends.
            carried = carried || t.shown("MouthFrisBee");
            farthest = std::max(farthest, across(t.petAt(), {0, 0, 0}));
            return !t.dog.playing();
        },
        25))
        << "the fetch never ended";
    EXPECT_TRUE(carried) << "the pet never carried the disc in its mouth";
    // Within the squared distance 2 of the disc counts as reached, so the run is short here.
    EXPECT_GT(farthest, 0.3f) << "the pet never ran after the disc";
    // Arrival is judged by a squared distance of 0.1, which is about 0.316 units; with the 0.05
    // margin the pet may stop up to about 0.37 from its spot.
    EXPECT_LT(across(t.petAt(), {0, 0, 0}), std::sqrt(0.1f) + 0.05f) << "it comes back to its spot";
    EXPECT_FALSE(t.shown("MouthFrisBee"));
    EXPECT_FALSE(t.shown("FrisBee"));
    // With its agent off, navigation no longer steers the pet once the fetch is over.
    EXPECT_FALSE(t.pet.PlayerAgent->enabled());
    t.expectRestored("after the frisbee");
}

// ---- the trampoline

namespace {

// Slides the board under the falling pet, lets it spring, then pulls the board away.
void trampolineGame(Toys& t) {
    ASSERT_TRUE(t.dog.playing());
    t.h.frames(2);
    EXPECT_GT(t.petAt().y, 3) << "the pet is dropped from high above";
    EXPECT_EQ(t.dog.moveType(), 15);
    EXPECT_TRUE(t.shown("TrampolineGuide"));
    EXPECT_TRUE(t.shown("Trampoline"));
    EXPECT_TRUE(t.allButtons(false));
    // Slide the board under the falling pet.
    pf::GameObject& board = t.object("Trampoline");
    // Only the sideways position follows the pet; the board stays at floor height and keeps its
    // own depth.
    board.transform().setPosition({t.petAt().x, 0, board.transform().position().z});
    float highest = 0;
    int bounces = 0;
    float lastVy = 0;
    // The result is not used here: if 8 seconds pass without two bounces, the count check below
    // reports it.
    t.h.runUntil(
        [&] {
            const float vy = t.pet.playerRigidbody->velocity().y;
            // Counts only the frame in which the upward speed passes 3. With speeds of -6, 5 and
            // 4.8 in turn there is one bounce, at 5; the speed must drop to 3 or less before the
            // next can count.
            if (vy > 3 && lastVy <= 3) ++bounces;
            lastVy = vy;
            highest = std::max(highest, t.petAt().y);
            return bounces >= 2;
        },
        8);
    EXPECT_GE(bounces, 2) << "the board never sprang the pet";
    // Then the child pulls the board away and the pet falls to the floor.
    board.transform().setPosition({3, 0, board.transform().position().z});
    ASSERT_TRUE(t.runUntilEnded(8)) << "the pet never dropped";
    EXPECT_TRUE(t.h.log().contains("-----------drop--------"));
    EXPECT_FALSE(t.shown("Trampoline"));
    EXPECT_FALSE(t.shown("TrampolineGuide"));
    // The game lets physics move the body, so every axis has to be locked again; otherwise gravity
    // and collisions would go on moving the pet.
    EXPECT_TRUE(pf::hasAll(t.pet.playerRigidbody->constraints, pf::RigidbodyConstraints::FreezeAll))
        << "the pet's body is frozen again";
    t.expectRestored("after the trampoline");
}
}  // namespace

TEST(ToysTest, TheTrampolineSpringsThePetUntilItDropsToTheFloor) {
    // The home scene's own button, for the husky there as for every other pet.
    for (Kind kind : {Kind::Cat, Kind::Husky}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Toys t(kind);
        // Goes through the scene's button, so the wiring from the click to the game is tested too.
        t.h.clickUi("ClickPlayerAni 15");
        trampolineGame(t);
    }
}

TEST(ToysTest, DraggingTheBoardHidesTheHintAndMovesItAcrossOnly) {
    Toys t(Kind::Cat);
    t.pet.IdleAnimation(15);
    pf::GameObject& board = t.object("Trampoline");
    const pf::Vec3 before = board.transform().position();
    auto* drag = board.get<pet::TrampolineDrag>();
    ASSERT_NE(drag, nullptr);
    const pf::Vec2 on = t.screenOf(before + pf::Vec3{0, 0.3f, 0});
    // Calls the handler directly with a screen point 200 pixels right and 300 up from a spot just
    // above the board's origin. The rise must be ignored: only x may change.
    drag->OnDrag(on + pf::Vec2{200, 300});
    EXPECT_FALSE(t.shown("TrampolineGuide"));
    const pf::Vec3 after = board.transform().position();
    EXPECT_GT(after.x, before.x + 0.2f);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
}

// ---- walks

TEST(ToysTest, ATapOnTheFloorWalksThePetThere) {
    Toys t;
    pf::Vec2 p = t.clearFloor();
    // Taps 80 pixels lower than the highest clear row, further from the pet, so there is a real
    // walk to make.
    p.y -= 80;
    t.h.tap(p.x, p.y);
    ASSERT_EQ(t.moves, std::vector<int>{-2});
    EXPECT_TRUE(t.walker.IsMove);
    EXPECT_EQ(t.state(), Voice::Stop);
    // Copied right after the tap, so the end of the walk is measured against the point that this
    // tap chose.
    const pf::Vec3 goal = t.pet.ClickPoint;
    ASSERT_TRUE(t.runUntilEnded(10));
    EXPECT_LT(across(t.petAt(), goal), std::sqrt(0.1f) + 0.05f);
    EXPECT_FALSE(t.pet.PlayerAgent->enabled());
    t.expectRestored("after the walk");
}

TEST(ToysTest, ATapOnATreeWalksThePetToItsFoot) {
    // Not the husky, since a tree tap starts no walk for it.
    Toys t(Kind::Cat);
    t.h.tapObject("Tree");
    ASSERT_EQ(t.moves, std::vector<int>{-3});
    EXPECT_TRUE(t.walker.IsMove);
    ASSERT_TRUE(t.runUntilEnded(10));
    const pf::Vec3 tree = t.object("Tree").transform().position();
    // A wider limit than for a floor walk, because the pet stops at the foot of the tree and not
    // at the position of the tree object itself.
    EXPECT_LT(across(t.petAt(), tree), 0.9f) << "at the tree's foot";
    t.expectRestored("after the walk to the tree");
}

// Sends the pet to the middle of each piece, which is off the navigation mesh. The walk has to end
// on the mesh, after moving smoothly the whole way.
TEST(ToysTest, TheFurnitureIsCarvedOutOfTheFloorAndAWalkIntoItEndsBesideIt) {
    for (const char* piece : {"Sofa", "Plant", "Lamp", "ToyBasket"}) {
        SCOPED_TRACE(piece);
        Toys t;
        const pf::Vec3 at = t.object(piece).transform().position();
        EXPECT_FALSE(pf::navigation().isOnMesh(at)) << "the pet may stand inside it";
        // Sets the target by hand and asks for code -2, the same code a tap on the floor raises,
        // because a screen tap might hit the piece and not the floor.
        t.pet.ClickPoint = at;
        t.pet.IdleAnimation(-2);
        float longestStep = 0;
        pf::Vec3 last = t.petAt();
        ASSERT_TRUE(t.h.runUntil(
            [&] {
                // Compares each frame with the one before: a walk makes many small steps, while
                // putting the pet straight at its goal would show up as one large step.
                longestStep = std::max(longestStep, across(t.petAt(), last));
                last = t.petAt();
                return !t.dog.playing();
            },
            10))
            << "the walk never ended";
        EXPECT_LT(longestStep, 0.2f) << "the pet jumped";
        EXPECT_GT(across(t.petAt(), {0, 0, 0}), 0.5f) << "it walked";
        EXPECT_TRUE(pf::navigation().isOnMesh(t.petAt())) << "it ended inside";
        t.expectRestored(piece);
    }
}

TEST(ToysTest, NoTreeStandsUnderAButtonOnAnyScreenShape) {
    const pf::Vec2 shapes[] = {{1080, 1920}, {720, 1280}, {1536, 2048}, {1920, 1080}, {2048, 1536}};
    for (pf::Vec2 shape : shapes) {
        SCOPED_TRACE(std::to_string(static_cast<int>(shape.x)) + "x" + std::to_string(static_cast<int>(shape.y)));
        testing_support::HeadlessOptions o = homeOptions();
        o.screenWidth = static_cast<int>(shape.x);
        o.screenHeight = static_cast<int>(shape.y);
        // Uses the plain Home, since the screen size must be in the options before the scene is
        // built; the cat is chosen because it does walk to trees.
        Home home(o, [](Home& hm) { hm.pet.CurrentPlayerType = Kind::Cat; });
        home.settle();
        for (const char* name : {"Tree", "Tree2"}) {
            SCOPED_TRACE(name);
            auto* trunk = home.h.world().find(name)->get<pf::CapsuleCollider>();
            ASSERT_NE(trunk, nullptr);
            const pf::Bounds b = trunk->bounds();
            // Up the trunk, where a child taps a tree.
            std::optional<pf::Vec2> seen;
            // Samples four heights on the trunk; on one reaching from 0 to 2 they are 0.4, 0.8,
            // 1.2 and 1.6.
            for (float f : {0.2f, 0.4f, 0.6f, 0.8f}) {
                const pf::Vec2 p = home.screenOf({b.center.x, b.min().y + f * (b.max().y - b.min().y), b.center.z});
                // A point counts only if this tree is the first thing of its layer there and the
                // pet is not in the way; other points are no fair place to tap.
                if (home.hitAt(p, "Tree") != name || !home.hitAt(p, "PlayerAni").empty()) continue;
                EXPECT_TRUE(home.clearOfUi(p)) << "under a button at " << p.x << "," << p.y;
                // Keeps the lowest visible point for the tap below, while the loop goes on
                // checking the higher ones against the UI.
                if (!seen) seen = p;
            }
            ASSERT_TRUE(seen.has_value()) << "the trunk cannot be seen";
            home.clearEvents();
            home.h.tap(seen->x, seen->y);
            EXPECT_EQ(home.moves, std::vector<int>{-3}) << "the tree's own tap walks the pet to it";
            // The pet walks off to it; the next tree waits for none of that.
            home.h.find<pet::PlayerMove>()->Stop();
            // Cleared along with the stopped walk, so the first tree leaves no climb pending when
            // the second one is tapped.
            home.pet.canClimb = false;
            home.h.seconds(0.5f);
        }
        // And a tap on the way outdoors finds no tree behind it.
        const auto outdoor = pf::ui::elementCenter(home.h.world(), "OutDoorScene");
        ASSERT_TRUE(outdoor.has_value());
        EXPECT_EQ(home.hitAt(*outdoor, "Tree"), "");
    }
}

TEST(ToysTest, OtherSurroundingsAreWalkedAsTheyAreFurnished) {
    Toys t;
    auto* bg = t.h.find<pet::UISelectBG>();
    ASSERT_NE(bg, nullptr);
    const pf::Vec3 sofa = t.object("Sofa").transform().position();
    // The later check that the floor is free means something only if the sofa blocked it to begin
    // with.
    ASSERT_FALSE(pf::navigation().isOnMesh(sofa));
    pf::prefs().setInt(pet::keys::OutDoorLock(1), 1);
    bg->SelectBG("1");  // the garden: no sofa there
    t.h.frames(2);
    EXPECT_TRUE(pf::navigation().isOnMesh(sofa));
    bg->SelectBG("0");
    // The mesh is asked again only after two frames, so the change of furniture has time to reach
    // it; going back must carve the sofa out once more.
    t.h.frames(2);
    EXPECT_FALSE(pf::navigation().isOnMesh(sofa));
}

TEST(ToysTest, TheHuskyIgnoresTreeTaps) {
    Toys t;
    t.h.tapObject("Tree");
    // The tap still raises its code; what must not happen is that the dispatcher or the walker
    // acts on it.
    EXPECT_EQ(t.moves, std::vector<int>{-3});
    EXPECT_FALSE(t.dog.playing());
    EXPECT_FALSE(t.walker.IsMove);
}

// Looks just before and just after the prop's time runs out: at 3.9 and 4.1 seconds for the cat,
// at 2.4 and 2.6 for the lion.
TEST(ToysTest, TheExtraPropOfCodeTwoStaysForItsTimeAndLeavesTheVoiceAlone) {
    for (auto [kind, seconds] : {std::pair{Kind::Cat, 4.0f}, std::pair{Kind::Lion, 2.5f}}) {
        Toys t(kind);
        t.pet.IdleAnimation(2);
        EXPECT_TRUE(t.shown("ExtraItem"));
        EXPECT_EQ(t.state(), Voice::Idle);
        t.h.seconds(seconds - 0.1f);
        EXPECT_TRUE(t.shown("ExtraItem"));
        t.h.seconds(0.2f);
        EXPECT_FALSE(t.shown("ExtraItem")) << static_cast<int>(kind);
    }
}

// ---- faults

TEST(ToysTest, WalksThatCannotHappenEndAtOnceWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(Toys&)> arrange;
        const char* warning;
    };
    const Case cases[] = {
        {"a destination off the mesh",
         [](Toys& t) {
             t.pet.ClickPoint = {40, 0, 40};
         },
         "off the navigation mesh"},
        {"the pet off the mesh",
         [](Toys& t) {
             // Moves the pet itself and leaves the target alone, so the fault lies at the start of
             // the path.
             t.pet.transform().setPosition({30, 0, 30});
         },
         "not on the navigation mesh"},
        {"no agent", [](Toys& t) { t.walker.PlayerAgent = nullptr; }, "has no navigation agent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Toys t;
        c.arrange(t);
        t.pet.IdleAnimation(-2);
        t.h.frames(2);
        EXPECT_TRUE(t.h.log().contains(c.warning));
        EXPECT_FALSE(t.walker.IsMove);
        t.expectRestored(c.what);
    }
}

TEST(ToysTest, AToyAskedForWhileAnotherPlaysWaitsItsTurn) {
    Toys t;
    t.pet.AnimalAniSet("11");
    ASSERT_EQ(t.dog.moveType(), 1);
    t.pet.IdleAnimation(12);
    EXPECT_EQ(t.dog.moveType(), 1);
    // The request is turned down with a log line: the ball stays the current toy, and the frisbee
    // neither moves nor appears.
    EXPECT_FALSE(t.frisbee.dumpState().find("\"IsMove\":true") != std::string::npos);
    EXPECT_TRUE(t.h.log().contains("ignored while toy 1 plays"));
    EXPECT_FALSE(t.shown("FrisBee"));
}

TEST(ToysTest, AToyTheSceneLacksNeverHoldsTheVoiceMachine) {
    Toys t;
    // Removed before the code is raised, so the dispatcher finds no toy for it. It must then
    // neither hide the buttons nor leave the voice machine in Stop.
    t.dog.BallControl = nullptr;
    t.pet.AnimalAniSet("11");
    EXPECT_FALSE(t.dog.playing());
    EXPECT_TRUE(t.h.log().contains("has no toy in this scene"));
    EXPECT_NE(t.state(), Voice::Stop);
    EXPECT_TRUE(t.allButtons(true));
    EXPECT_TRUE(t.runUntilState(Voice::Idle, 6));
}

TEST(ToysTest, DisablingTheDispatcherStopsWhateverPlays) {
    struct Case {
        const char* what;
        Kind kind;
        std::function<void(Toys&)> start;
    };
    const Case cases[] = {
        {"ball", Kind::Husky, [](Toys& t) { t.pet.AnimalAniSet("11"); }},
        {"frisbee", Kind::Husky, [](Toys& t) { t.pet.AnimalAniSet("12"); }},
        {"trampoline", Kind::Cat, [](Toys& t) { t.pet.IdleAnimation(15); }},
        {"walk", Kind::Husky,
         [](Toys& t) {
             // About 1.28 units from the idle spot, far enough that the walk is still under way
             // when the test looks half a second later.
             t.pet.ClickPoint = {0.8f, 0, -1};
             t.pet.IdleAnimation(-2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Toys t(c.kind);
        c.start(t);
        t.h.seconds(0.5f);
        ASSERT_TRUE(t.dog.playing());
        t.dog.setEnabled(false);
        // Read with no frame in between, so the disable itself must stop the agent and not some
        // later update.
        EXPECT_FALSE(t.pet.PlayerAgent->enabled()) << "the pet stops walking";
        t.dog.setEnabled(true);
        t.expectRestored(c.what);
    }
}

TEST(ToysTest, ATrampolineMissedEndsOnTheFloorAndBringsTheBottomBannerBack) {
    Toys t(Kind::Cat);
    auto& ads = t.h.world().create("AdsManager").add<pet::MobileAdsManager>();
    t.h.frames(2);
    // Hidden beforehand, so a true value at the end can come only from the trampoline's ending and
    // not from a setting that was simply put back.
    ads.HideBannerAds();
    t.pet.IdleAnimation(15);
    EXPECT_FALSE(ads.showBannerDown) << "the banner is hidden while the trampoline plays";
    // Nobody slides the board under the pet: it falls to the floor and the game ends.
    ASSERT_TRUE(t.runUntilEnded(4));
    EXPECT_TRUE(t.h.log().contains("-----------drop--------"));
    EXPECT_TRUE(ads.showBannerDown) << "the bottom banner comes back, whatever the menu's setting";
    EXPECT_FALSE(ads.showBannerTop);
    t.expectRestored("after a missed trampoline");
}

// ---- one thing at a time has the pet

namespace {

// One way of taking the pet, described so that any two can be paired: a name for the failure
// trace, how to begin it and how to tell that it still goes on.
struct Holder {
    const char* name;
    const char* holds;  // the pet's holder while it runs
    std::function<void(Toys&)> start;
    std::function<bool(Toys&)> running;
};

// Reads the flag from the component's state dump, so it depends on the dump writing "IsMove":true
// without a space. A scene without the component counts as not walking.
bool pathWalking(Toys& t) {
    auto* path = t.h.find<pet::MoveItemPath>();
    return path && path->dumpState().find("\"IsMove\":true") != std::string::npos;
}

// The string "2" goes through AnimalAniSet here; the extra-prop test passes the number 2 to
// IdleAnimation, which is a different entry.
const Holder kPawWalk{"paw walk", "walk along the path", [](Toys& t) { t.pet.AnimalAniSet("2"); }, pathWalking};
const Holder kBall{"ball", "ball", [](Toys& t) { t.pet.AnimalAniSet("11"); },
                   [](Toys& t) { return t.dog.playing() && t.dog.moveType() == 1; }};
const Holder kFrisbee{"frisbee", "frisbee", [](Toys& t) { t.pet.AnimalAniSet("12"); },
                      [](Toys& t) { return t.dog.playing() && t.dog.moveType() == 12; }};
const Holder kFloorWalk{"floor walk", "walk",
                        [](Toys& t) {
                            t.pet.ClickPoint = {0.8f, 0, -1};
                            t.pet.IdleAnimation(-2);
                        },
                        [](Toys& t) { return t.walker.IsMove; }};
const Holder kDrag{"drag", "drag", [](Toys& t) { t.h.find<pet::DragPlayerAni>()->setEnabled(true); },
                   [](Toys& t) { return t.h.find<pet::DragPlayerAni>()->enabled(); }};
const Holder kSleep{"sleep", "action 14",
                    [](Toys& t) {
                        // A request during a transition of the animator is dropped.
                        t.h.runUntil([&] { return !t.anim.isInTransition(0); }, 2);
                        t.pet.ClickAniButton("14");
                    },
                    [](Toys& t) {
                        // Asked during another big action, it holds the pet while that pose ends.
                        return t.pet.petHolder() == "action 14" || t.anim.getCurrentStateInfo(0).isName("sleep") ||
                               t.anim.getNextStateInfo(0).isName("sleep");
                    }};

}  // namespace

// For each pair in a fresh scene, starts the first, checks that it holds the pet, then starts the
// second over it. Three frames later the first must have stopped and the holder's name must be the
// second's.
TEST(ToysTest, WhateverTakesThePetStopsWhatHadIt) {
    const std::pair<const Holder*, const Holder*> cases[] = {
        {&kPawWalk, &kBall},   {&kPawWalk, &kFrisbee}, {&kPawWalk, &kSleep}, {&kPawWalk, &kDrag},
        {&kSleep, &kBall},     {&kSleep, &kFrisbee},   {&kSleep, &kDrag},    {&kFloorWalk, &kDrag},
        {&kFloorWalk, &kBall}, {&kDrag, &kBall},       {&kBall, &kSleep},    {&kFrisbee, &kSleep},
    };
    for (auto [first, second] : cases) {
        SCOPED_TRACE(std::string(first->name) + ", then " + second->name);
        Toys t;
        first->start(t);
        t.h.seconds(0.6f);
        ASSERT_TRUE(first->running(t));
        EXPECT_EQ(t.pet.petHolder(), first->holds);
        second->start(t);
        t.h.frames(3);
        EXPECT_FALSE(first->running(t)) << "the first one goes on";
        EXPECT_TRUE(second->running(t));
        EXPECT_EQ(t.pet.petHolder(), second->holds);
        // Nothing of the first moves the pet any more: only the second does, or nobody.
        if (second == &kSleep) {
            const pf::Vec3 at = t.petAt();
            t.h.seconds(1.5f);
            EXPECT_LT(across(t.petAt(), at), 0.01f) << "the sleeping pet glides";
            EXPECT_NE(t.state(), Voice::Stop);
        }
        if (first == &kSleep) {
            // Looks only at the current state: a blend out of sleep that has not finished after
            // three frames counts as still asleep.
            EXPECT_FALSE(t.anim.getCurrentStateInfo(0).isName("sleep")) << "it plays on asleep";
        }
    }
}

TEST(ToysTest, AToyStartedDuringThePawWalkKeepsThePetUntilItEnds) {
    Toys t;
    t.pet.AnimalAniSet("2");
    t.h.seconds(0.8f);
    // Without this the toy might start after the walk had ended, and the overlap would not be
    // tested at all.
    ASSERT_TRUE(pathWalking(t));
    t.pet.AnimalAniSet("11");
    // Past the end of the walk along the path, and the turn after it.
    t.h.seconds(5);
    ASSERT_TRUE(t.dog.playing());
    EXPECT_TRUE(t.pet.isMove) << "the walk's end gave the pet back mid-game";
    // The codes already raised by the walk and the ball are dropped, so an empty list afterwards
    // means that the head tap raised none.
    t.clearEvents();
    t.h.tapObject("Head");
    EXPECT_TRUE(t.moves.empty()) << "a head touch reached the pet in the game";
    EXPECT_EQ(t.state(), Voice::Stop);
    EXPECT_GT(t.petAt().z, 1.5f) << "the pet waits at the far end of the court";
}
