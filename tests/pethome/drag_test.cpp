// Dragging the pet: the hand that glides from the drag button to the pet, the pick-up only once
// the held pointer passes over the pet, following the pointer inside the floor rectangle, the
// drop on release however the release comes; the action buttons the toys hide and show, and
// the ball's rewarded-video offer.
#include <gtest/gtest.h>

#include "ads/MobileAdsManager.h"
#include "pethome/CanDragPlayer.h"
#include "pethome/DragPlayerAni.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"
#include "tests/pethome/home_fixture.h"

using namespace pethome_test;

namespace {

// Adds to the home fixture the two components a drag passes through: the panel takes the press on
// the button, and the dragger is enabled once the pointer reaches the pet. The base is built
// first, so h is ready when the references are looked up; both components must exist in the scene.
struct Drag : Home {
    Drag() : panel(*h.find<pet::CanDragPlayer>()), dragger(*h.find<pet::DragPlayerAni>()) { settle(); }
    pet::CanDragPlayer& panel;
    pet::DragPlayerAni& dragger;

    pf::Vec2 button() { return *pf::ui::elementCenter(h.world(), "DragButton"); }
    // Worked out anew at each call, because the pet's place on the screen changes as it moves.
    pf::Vec2 petPoint() { return h.screenPointOf("Belly"); }
    bool handShown() { return panel.TouchGuide && panel.TouchGuide->activeSelf(); }
    pf::Vec3 petAt() const { return pet.transform().position(); }
    // Moves the held pointer in `steps` frames from `from` to `to`.
    void slide(pf::Vec2 from, pf::Vec2 to, int steps) {
        // Counts from 1 to steps, so the first move already leaves the start and the last lands
        // exactly on the target: 0 to 100 in 4 steps gives 25, 50, 75, 100.
        for (int i = 1; i <= steps; ++i)
            h.move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    }
};

}  // namespace

// Follows one whole drag through its states: held with the hand showing, picked up over the pet,
// moved, dropped. The flags on the panel, the dragger, the pet and its animator have to change
// together, so each stage checks several of them.
TEST(DragTest, ThePetIsPickedUpOnlyOnceTheHeldPointerReachesIt) {
    Drag d;
    const pf::Vec3 start = d.petAt();
    const pf::Vec2 from = d.button(), pet = d.petPoint();
    d.h.press(from.x, from.y);
    EXPECT_TRUE(d.panel.dragHeld());
    EXPECT_TRUE(d.handShown()) << "the hand shows the way to the pet";
    // Halfway there: over the floor, nothing is picked up.
    d.slide(from, (from + pet) * 0.5f, 8);
    EXPECT_FALSE(d.dragger.enabled());
    EXPECT_LT(glm::length(d.petAt() - start), 1e-5f);
    d.slide((from + pet) * 0.5f, pet, 8);
    ASSERT_TRUE(d.dragger.enabled()) << "over the pet, the drag begins";
    EXPECT_FALSE(d.handShown());
    EXPECT_TRUE(d.pet.IsDrag);
    EXPECT_TRUE(d.anim.getBool("Drag"));
    EXPECT_TRUE(d.pet.transform().find("SelectParticle")->gameObject().activeSelf());
    // Up the screen and to the right: the pet goes away from the camera and to the right.
    d.slide(pet, pet + pf::Vec2{150, 120}, 30);
    const pf::Vec3 moved = d.petAt();
    EXPECT_GT(moved.x, start.x + 0.1f);
    EXPECT_GT(moved.z, start.z + 0.3f);
    EXPECT_FLOAT_EQ(moved.y, start.y) << "the height stays";
    d.h.release(pet.x + 150, pet.y + 120);
    EXPECT_FALSE(d.dragger.enabled());
    EXPECT_FALSE(d.pet.IsDrag);
    EXPECT_FALSE(d.anim.getBool("Drag"));
    EXPECT_FALSE(d.panel.dragHeld());
    d.h.frames(10);
    EXPECT_LT(glm::length(d.petAt() - moved), 0.05f) << "dropped where it was let go";
}

TEST(DragTest, LettingGoBeforeReachingThePetMovesNothingAndHidesTheHand) {
    Drag d;
    const pf::Vec3 start = d.petAt();
    const pf::Vec2 from = d.button(), pet = d.petPoint();
    d.h.press(from.x, from.y);
    d.slide(from, (from + pet) * 0.5f, 10);
    d.h.release((from.x + pet.x) / 2, (from.y + pet.y) / 2);
    EXPECT_FALSE(d.handShown());
    EXPECT_FALSE(d.panel.dragHeld());
    // Some frames pass after the release so that a pick-up coming late would show.
    d.h.frames(10);
    EXPECT_FALSE(d.dragger.enabled());
    EXPECT_LT(glm::length(d.petAt() - start), 1e-5f);
}

TEST(DragTest, ThePetStaysUnderTheFingerThatHoldsIt) {
    Drag d;
    const pf::Vec2 from = d.button(), pet = d.petPoint();
    d.h.press(from.x, from.y);
    // Up to the pet a frame at a time, to the point where the pet is taken.
    pf::Vec2 at = from;
    // Stops at the first position that starts the drag, so the pointer holds the pet wherever it
    // first touched it and not at the centre of its body. A pet that snapped its centre to the
    // pointer would then be seen to jump.
    for (int i = 1; i <= 40 && !d.dragger.enabled(); ++i) {
        at = from + (pet - from) * (static_cast<float>(i) / 40);
        d.h.move(at.x, at.y);
    }
    ASSERT_TRUE(d.dragger.enabled());
    pf::RaycastHit hit;
    ASSERT_TRUE(pf::Physics::raycast(pf::Camera::main()->screenPointToRay({at.x, at.y, 0}), hit, 800,
                                     pf::Layers::mask({"PlayerAni"})));
    // The offset from the pet's origin to the gripped point, in world space. It stays valid as
    // long as the pet keeps its rotation and pose during the drag.
    const pf::Vec3 held = hit.point - d.petAt();
    const pf::Vec3 start = d.petAt();
    d.h.frames(60);
    EXPECT_LT(glm::length(d.petAt() - start), 0.01f) << "a finger held still moves the pet";
    // About the floor in front of the rug; after each move, the held point is under the finger.
    for (pf::Vec2 step : {pf::Vec2{160, 0}, pf::Vec2{0, 50}, pf::Vec2{-300, -40}, pf::Vec2{60, -60}}) {
        d.slide(at, at + step, 12);
        at += step;
        d.h.frames(2);
        // Projects the gripped point back to the screen, where it must be within 3 pixels of the
        // finger. Since at adds up the steps, an error that grows from move to move would show as
        // well.
        EXPECT_LT(glm::length(d.screenOf(d.petAt() + held) - at), 3.0f) << "finger at " << at.x << "," << at.y;
    }
    d.h.release(at.x, at.y);
}

TEST(DragTest, ThePetIsDroppedOnlyOnTheFloorTheChildSees) {
    // Points far outside the 1080 x 1920 screen: one past each corner and one straight below the
    // middle. They push the pet against the limits from different sides.
    const pf::Vec2 far[] = {{-4000, 4000}, {5000, 4000}, {-4000, -3000}, {5000, -3000}, {540, -3000}};
    const pf::Camera* cam = nullptr;
    for (pf::Vec2 to : far) {
        Drag d;
        // Each Drag brings its own world, so the camera is fetched again for every target; the one
        // from the round before belongs to a world that is gone.
        cam = pf::Camera::main();
        const pf::Vec2 from = d.button(), pet = d.petPoint();
        d.h.press(from.x, from.y);
        d.slide(from, pet, 10);
        ASSERT_TRUE(d.dragger.enabled());
        d.slide(pet, to, 60);
        d.h.frames(60);
        const pf::Vec3 p = d.petAt();
        EXPECT_GE(p.x, d.dragger.MinX - 1e-4f);
        EXPECT_LE(p.x, d.dragger.MaxX + 1e-4f);
        EXPECT_GE(p.z, d.dragger.MinZ - 1e-4f);
        EXPECT_LE(p.z, d.dragger.MaxZ + 1e-4f);
        // All of the pet on screen, and not inside any furniture.
        const pf::Vec3 right = cam->transform().right();
        // Three points stand for the pet's outline: 0.35 to either side as the camera sees it, and
        // 0.95 up. Checking the origin alone would pass a pet that is half off the screen.
        for (pf::Vec3 q : {p - right * 0.35f, p + right * 0.35f, p + pf::Vec3{0, 0.95f, 0}}) {
            const pf::Vec3 s = cam->worldToScreenPoint(q);
            EXPECT_TRUE(s.x >= 0 && s.x <= 1080 && s.y >= 0 && s.y <= 1920) << "off screen at " << s.x << "," << s.y;
        }
        EXPECT_TRUE(pf::navigation().isOnMesh(p, 0.05f)) << "inside something at " << p.x << "," << p.z;
        d.h.release(to.x, to.y);
    }
}

TEST(DragTest, ThePetIsNeverDroppedIntoTheFurniture) {
    for (const char* piece : {"ToyBasket", "Plant", "Sofa"}) {
        SCOPED_TRACE(piece);
        Drag d;
        const pf::Vec2 from = d.button(), pet = d.petPoint();
        d.h.press(from.x, from.y);
        d.slide(from, pet, 10);
        ASSERT_TRUE(d.dragger.enabled());
        const pf::Vec3 at = d.h.world().find(piece)->transform().position();
        // Aims 0.3 above the piece's origin, so the pointer ends on the furniture itself. The pet
        // cannot follow it there and has to stay on walkable floor.
        const pf::Vec2 onIt = d.screenOf(at + pf::Vec3{0, 0.3f, 0});
        d.slide(pet, onIt, 40);
        d.h.frames(10);
        EXPECT_TRUE(pf::navigation().isOnMesh(d.petAt(), 0.05f)) << "dropped inside it";
        d.h.release(onIt.x, onIt.y);
    }
}

// Both ways of ending must clear the panel, the dragger and the pet's flag within one frame. In
// the second case no release arrives at all, so the loss of focus has to end the drag by itself.
TEST(DragTest, ADragEndsWhenTheReleaseIsLostOrTheAppLosesTheFocus) {
    struct Case {
        const char* what;
        std::function<void(Drag&)> end;
    };
    const Case cases[] = {
        {"released outside the window", [](Drag& d) { d.h.release(-200, -300); }},
        {"focus lost", [](Drag& d) { d.h.world().applicationFocus(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drag d;
        const pf::Vec2 from = d.button(), pet = d.petPoint();
        d.h.press(from.x, from.y);
        d.slide(from, pet, 10);
        ASSERT_TRUE(d.dragger.enabled());
        c.end(d);
        d.h.frames(1);
        EXPECT_FALSE(d.dragger.enabled());
        EXPECT_FALSE(d.panel.dragHeld());
        EXPECT_FALSE(d.pet.IsDrag);
    }
}

TEST(DragTest, HidingButtonsKeepsOnlyWhatEachToyNeeds) {
    struct Case {
        const char* type;
        int hiddenBefore;          // -1: all shown
        std::vector<int> visible;  // indices left shown
    };
    Drag d;
    const int n = static_cast<int>(d.panel.ActionButtons.size());
    std::vector<int> all, allBut4;
    for (int i = 0; i < n; ++i) {
        all.push_back(i);
        if (i != 4) allBut4.push_back(i);
    }
    // Item5 is listed twice: with button 4 hidden beforehand it must still end up shown, so
    // HideButton() also switches on what the toy needs. Item5_1 is the reverse and hides just that
    // button.
    const Case cases[] = {{"Item12", -1, {6}}, {"Item5", -1, {4}}, {"Item5", 4, {4}},   {"Item5_1", -1, allBut4},
                          {"Item1", -1, {}},   {"Item15", -1, {}}, {"Default", -1, {}}, {"", -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Shows all buttons again, so that no case depends on what the one before it left hidden.
        d.panel.ShowButton("anything");
        if (c.hiddenBefore >= 0) d.panel.ActionButtons[static_cast<size_t>(c.hiddenBefore)]->setActive(false);
        d.panel.HideButton(c.type);
        std::vector<int> shown;
        for (int i = 0; i < n; ++i)
            if (d.panel.ActionButtons[static_cast<size_t>(i)]->activeSelf()) shown.push_back(i);
        EXPECT_EQ(shown, c.visible);
    }
    d.panel.ShowButton("Item3");
    for (auto& b : d.panel.ActionButtons) EXPECT_TRUE(b->activeSelf());
}

// Runs the offer once with a skipped video and once with a finished one. In both the used video is
// cleared and another loads; only the finished one stores the purchase and takes the offer away.
TEST(DragTest, TheBallOfferStandsUntilOneVideoIsWatchedToTheEnd) {
    using pf::ads::AdKind;
    using pf::ads::UserAction;
    for (UserAction user : {UserAction::Skip, UserAction::Complete}) {
        SCOPED_TRACE(std::string(pf::ads::userActionName(user)));
        Drag d;
        d.h.engine().adNetwork().setUserAction(user, AdKind::RewardedVideo);
        auto& ads = d.h.world().create("AdsManager").add<pet::MobileAdsManager>();
        // The click can show a video only once one has loaded, so the test waits for it first.
        ASSERT_TRUE(d.h.runUntil([&] { return ads.isRewardedAdReady(); }, 5));
        ASSERT_TRUE(d.panel.ButtonPoint->activeSelf());
        d.h.clickUi("ClickButton");
        EXPECT_TRUE(d.h.engine().adNetwork().showing().has_value());
        ASSERT_TRUE(d.h.runUntil([&] { return !d.h.engine().adNetwork().showing(); }, 10));
        // Leaves two frames after the video closes for its result to reach the panel before the
        // stored value is read.
        d.h.frames(2);
        const bool bought = user == UserAction::Complete;
        EXPECT_EQ(pf::prefs().getInt(pet::keys::HaveBuyBall, 0), bought ? 1 : 0);
        EXPECT_EQ(d.panel.ButtonPoint->activeSelf(), !bought);
        EXPECT_FALSE(ads._RewardAdReady) << "the offer cleared the flag";
        ASSERT_TRUE(d.h.runUntil([&] { return ads.isRewardedAdReady(); }, 5)) << "and loaded the next video";
        // Bought: the offer does nothing more.
        if (bought) {
            // The click is sent although the offer is hidden, to show that a bought ball starts no
            // further video.
            d.h.clickUi("ClickButton");
            EXPECT_FALSE(d.h.engine().adNetwork().showing().has_value());
        }
    }
}
