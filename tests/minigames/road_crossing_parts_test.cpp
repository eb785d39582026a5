// The road-crossing game's small components: removal after a time and behind the camera (pooled
// copies go back to the pool), the sound switch and its stored "SoundVolume", colour cycling,
// seeded random looks, the start text by device kind, the scene buttons that leave or end the
// run, the keyboard's focus, and a button standing in the 3D scene.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "minigames/roadcrossing/RCGAnimateColors.h"
#include "minigames/roadcrossing/RCGButtonFunction.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/RCGLoadLevel.h"
#include "minigames/roadcrossing/RCGPlaySound.h"
#include "minigames/roadcrossing/RCGPlayer.h"
#include "minigames/roadcrossing/RCGRandomizeColor.h"
#include "minigames/roadcrossing/RCGRandomizeTransform.h"
#include "minigames/roadcrossing/RCGRemoveAfter.h"
#include "minigames/roadcrossing/RCGRemoveAfterDistance.h"
#include "minigames/roadcrossing/RCGTextByPlatform.h"
#include "minigames/roadcrossing/RCGToggleSound.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/support/headless.h"

namespace {

namespace rc = pet::RoadCrossing;
using pet::PlayerPrefsKey;
using testing_support::Headless;
using testing_support::HeadlessOptions;

// A camera (tagged "MainCamera", its holder moved by the tests) and a controller whose lanes
// "L" carry an item each and remove themselves `laneDistance` behind the camera; the
// controller's own recycling is pushed far away.
void buildPoolField(pf::Scene& scene) {
    pf::GameObject& holder = scene.create("CameraHolder");
    pf::GameObject& camera = scene.create("Main Camera", &holder);
    camera.tag = "MainCamera";
    camera.add<pf::Camera>();
    pf::GameObject& gcObj = scene.create("GameController");
    gcObj.tag = "GameController";
    auto& gc = gcObj.add<rc::RCGGameController>();
    // The controller follows the holder, not the camera itself. The tests move the holder, and the
    // camera goes along as its child.
    gc.cameraObject = holder;
    gc.precreateLanes = 5;
    // The camera travels 40 units in the test, so at 1000 the controller never clears a lane
    // itself and what disappears is the work of the component on the lane.
    gc.removeLanesBehind = 1000;
    gc.dropInSequence = true;
    pf::GameObject& templates = scene.create("Templates");
    // The templates sit under an inactive holder, so the originals are neither counted as active
    // nor timed out while copies are taken from them.
    templates.setActive(false);
    pf::GameObject& lane = scene.create("L", &templates);
    // Small enough that lanes drop out soon after the camera passes them, which the pool test
    // needs to see reuse within 40 steps.
    lane.add<rc::RCGRemoveAfterDistance>().distance = 2;
    rc::Types::Lane l;
    l.laneObject = lane;
    gc.lanes.push_back(l);
    pf::GameObject& item = scene.create("Gem", &templates);
    // Half a second lets the test see the items out first and then, at 0.6 seconds, all given
    // back.
    item.add<rc::RCGRemoveAfter>().removeAfter = 0.5f;
    gc.objectDrops.push_back({pf::Ref<pf::GameObject>(item), 1});
}

class RoadPartsTest : public ::testing::Test {
protected:
    // With no scene name the world is left without a loaded scene and the test builds its own
    // objects. The pool scene is registered through the options, because it has to be known to the
    // engine before loadNow can find it by name.
    void boot(const std::string& scene = "") {
        h.reset();
        HeadlessOptions o;
        o.extraScenes = [](pf::SceneRegistry& r) { r.add("PoolField", buildPoolField); };
        h = std::make_unique<Headless>(o);
        if (!scene.empty()) {
            h->engine().scenes().loadNow(scene);
            h->frames(1);
        }
    }
    pf::World& world() { return h->world(); }
    // Destroyed objects can still be in the world's list, so they are left out by hand. An object
    // under an inactive parent does not count either. The difference between countAll and this is
    // the number of copies resting in the pool.
    int countActive(const std::string& name) {
        int n = 0;
        for (auto& o : world().objects()) n += !o->isDestroyed() && o->activeInHierarchy() && o->name == name;
        return n;
    }
    int countAll(const std::string& name) {
        int n = 0;
        for (auto& o : world().objects()) n += !o->isDestroyed() && o->name == name;
        return n;
    }

    std::unique_ptr<Headless> h;
};

// ---- Removal

TEST_F(RoadPartsTest, RemoveAfterDestroysOnGameTimeAndWaitsWhileTimeStands) {
    const float cases[] = {0.5f, 1, 2.5f};
    for (float after : cases) {
        SCOPED_TRACE(after);
        boot();
        world().beginBuild();
        pf::GameObject& fx = world().create("Effect");
        fx.add<rc::RCGRemoveAfter>().removeAfter = after;
        world().endBuild();
        pf::Ref<pf::GameObject> ref(fx);
        // The two waits enclose the deadline. For 0.5 the object is still there at 0.4 seconds and
        // must be gone at 0.6; the 60 frames in between run at time scale 0 and add nothing.
        h->seconds(after - 0.1f);
        EXPECT_TRUE(ref) << "not yet";
        pf::Time::setTimeScale(0);
        h->frames(60);
        EXPECT_TRUE(ref) << "paused time does not count";
        // Put back before the last wait, since with time standing still the object would never
        // reach its deadline.
        pf::Time::setTimeScale(1);
        h->seconds(0.2f);
        EXPECT_FALSE(ref);
    }
}

TEST_F(RoadPartsTest, RemoveAfterDistanceDestroysOnlyWhatIsFarEnoughBehindTheCamera) {
    struct Case {
        float objectX, cameraX, distance;
        bool removed;
    };
    // An object goes when camera x minus object x is greater than the distance. 7 - 5 = 2 is not
    // greater than 2 and stays, 7 - 4.9 = 2.1 goes, and -0.5 - (-3) = 2.5 goes although both
    // positions are negative.
    const Case cases[] = {
        {0, 10, 20, false},    // the default distance
        {0, 25, 20, true},     //
        {5, 7, 2, false},      // exactly at the distance stays
        {4.9f, 7, 2, true},    //
        {12, 10, 2, false},    // ahead of the camera
        {-3, -0.5f, 2, true},  // behind a camera that stands behind the origin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.objectX) + " behind " + std::to_string(c.cameraX));
        boot();
        pf::GameObject& cam = world().create("Main Camera");
        cam.tag = "MainCamera";
        // The camera is 5 up and the object 3 to the side, so that measuring anything but x would
        // show. In the case of 5 and 7 the straight distance is about 6.2, far over the limit of
        // 2, yet the object must stay.
        cam.transform().setPosition({c.cameraX, 5, 0});
        pf::GameObject& thing = world().create("Thing");
        thing.transform().setPosition({c.objectX, 0, 3});
        auto& remove = thing.add<rc::RCGRemoveAfterDistance>();
        // The rows with 20 leave the field untouched, so they check the component's own default as
        // well.
        if (c.distance != 20) remove.distance = c.distance;
        pf::Ref<pf::GameObject> ref(thing);
        h->frames(2);
        EXPECT_EQ(!ref, c.removed);
    }
}

TEST_F(RoadPartsTest, PooledLanesAndItemsGoBackToThePoolAndAreTakenAgain) {
    boot("PoolField");
    auto* gc = h->find<rc::RCGGameController>();
    ASSERT_NE(gc, nullptr);
    // The run starts paused. Once it is released, the five lanes made in advance must be out, each
    // with one item.
    gc->Unpause();
    EXPECT_EQ(gc->liveLanes(), 5);
    EXPECT_EQ(countActive("Gem(Clone)"), 5);
    h->seconds(0.6f);
    EXPECT_EQ(countActive("Gem(Clone)"), 0) << "the items' time is up";
    EXPECT_EQ(countAll("Gem(Clone)"), 5) << "given back, not destroyed";
    EXPECT_EQ(gc->liveObjects(), 5);

    // The camera moves on: lanes more than 2 behind it go back, new ones are made ahead.
    pf::GameObject* holder = gc->cameraObject.get();
    // The camera moves one unit a frame, so lanes are handed back and taken again step by step. A
    // single jump to 40 would not show copies circulating.
    for (float x = 1; x <= 40; x += 1) {
        holder->transform().setPosition({x, 0, 0});
        h->frames(1);
    }
    for (auto& o : world().objects()) {
        if (o->name == "L(Clone)" && o->activeInHierarchy()) {
            EXPECT_GE(o->transform().position().x, 40 - 2) << "a lane behind the limit is still out";
        }
    }
    // Lanes lying in the pool must not be counted as live, so the controller's number has to agree
    // with the active copies in the world.
    EXPECT_EQ(gc->liveLanes(), countActive("L(Clone)"));
    EXPECT_LE(countAll("L(Clone)"), gc->liveLanes() + 3) << "copies were reused, not made anew";
    // This counts lanes laid, not objects made. More than 40 laid with at most three copies beyond
    // the live ones is possible only if the same copies went round again.
    EXPECT_GT(gc->lanesCreated, 40);
}

// ---- Sound switch

TEST_F(RoadPartsTest, SoundSwitchReadsStoresAndShowsSoundVolume) {
    struct Case {
        const char* name;
        std::function<void(pf::Prefs&)> stored;
        // The volume the source has before the switch starts; it is the fallback when the
        // preferences hold nothing usable.
        float sourceVolume;
        float state;
        bool warned;
    };
    // Just a stored float is accepted as a volume. The int 0 is refused as firmly as the text: the
    // state stays at the source's 1 and a warning is logged. A missing key falls back the same way
    // but without the warning.
    const Case cases[] = {
        {"nothing stored: the source's volume", [](pf::Prefs&) {}, 1, 1, false},
        {"nothing stored, a quiet source", [](pf::Prefs&) {}, 0.4f, 0.4f, false},
        {"off", [](pf::Prefs& p) { p.setFloat("SoundVolume", 0); }, 1, 0, false},
        {"on", [](pf::Prefs& p) { p.setFloat("SoundVolume", 1); }, 0.3f, 1, false},
        {"a text", [](pf::Prefs& p) { p.setString("SoundVolume", "loud"); }, 1, 1, true},
        {"an int", [](pf::Prefs& p) { p.setInt("SoundVolume", 0); }, 1, 1, true},
        {"not a number", [](pf::Prefs& p) { p.setFloat("SoundVolume", std::nanf("")); }, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        // Stored before the switch exists, because it reads the preference when it starts.
        c.stored(h->engine().prefs());
        world().beginBuild();
        auto& source = world().create("Music").add<pf::AudioSource>();
        source.volume = c.sourceVolume;
        pf::GameObject& button = world().create("ToggleSound");
        auto& img = button.add<pf::ui::Image>();
        auto& label = world().create("Label", &button).add<pf::ui::Text>();
        auto& toggle = button.add<rc::RCGToggleSound>();
        toggle.soundObject = source;
        world().endBuild();
        h->frames(1);
        EXPECT_FLOAT_EQ(toggle.currentState, c.state);
        EXPECT_FLOAT_EQ(source.volume, c.state);
        // Full opacity belongs to state 1 alone. The quiet source at 0.4 is audible but is still
        // drawn at half opacity, and the label below the button fades with it.
        EXPECT_FLOAT_EQ(img.color.a, c.state == 1 ? 1 : 0.5f);
        EXPECT_FLOAT_EQ(label.color.a, c.state == 1 ? 1 : 0.5f);
        EXPECT_EQ(h->log().contains("RCGToggleSound: \"SoundVolume\" holds no volume"), c.warned);

        // A flip stores a float, which the next switch reads.
        toggle.ToggleSound();
        // A flip goes to 0 from exactly 1 and to 1 from anything else, so 0.4 becomes 1, not 0.
        float flipped = c.state == 1 ? 0 : 1;
        // In the text and int cases this also shows that the unusable entry was replaced by one of
        // the right type.
        EXPECT_EQ(h->engine().prefs().typeOf("SoundVolume"), pf::PrefType::Float);
        EXPECT_FLOAT_EQ(h->engine().prefs().getFloat("SoundVolume"), flipped);
        EXPECT_FLOAT_EQ(source.volume, flipped);
        EXPECT_FLOAT_EQ(img.color.a, flipped == 1 ? 1 : 0.5f);
        world().beginBuild();
        // This switch has no sound object, image or label, so it must start without them. No frame
        // runs before the check, so the preference has been read by the time endBuild() returns.
        auto& again = world().create("ToggleSound2").add<rc::RCGToggleSound>();
        world().endBuild();
        EXPECT_FLOAT_EQ(again.currentState, flipped);
    }
}

TEST_F(RoadPartsTest, TheGamesSoundButtonMutesItsEffectsAndIsKeptAcrossRuns) {
    boot("RoadCrossing");
    auto* gc = h->find<rc::RCGGameController>();
    ASSERT_NE(gc, nullptr);
    auto* effects = gc->getComponent<pf::AudioSource>();
    ASSERT_NE(effects, nullptr);
    EXPECT_FLOAT_EQ(effects->volume, 1);
    h->clickUi("ToggleSound");
    h->frames(1);
    EXPECT_FLOAT_EQ(effects->volume, 0);
    // The default of -1 separates a stored 0 from a missing entry.
    EXPECT_FLOAT_EQ(h->engine().prefs().getFloat("SoundVolume", -1), 0);
    h->engine().scenes().loadNow("RoadCrossing");
    h->frames(1);
    // Loading the scene again destroyed the old controller and its source, so the pointer has to
    // be fetched anew before use.
    effects = h->find<rc::RCGGameController>()->getComponent<pf::AudioSource>();
    EXPECT_FLOAT_EQ(effects->volume, 0) << "the next run starts muted";
}

// ---- Colours

TEST_F(RoadPartsTest, ColoursCycleOnTheirTimeAndStopOnTheLastWithoutLooping) {
    const pf::Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    struct Case {
        bool looping;
        float seconds;
        int index;
    };
    // One colour a second; the shown colour reaches its target within a frame (a high speed).
    const Case cases[] = {{true, 0.5f, 0}, {true, 1.5f, 1},  {true, 2.5f, 2},  {true, 3.5f, 0},
                          {true, 4.5f, 1}, {false, 2.5f, 2}, {false, 3.5f, 2}, {false, 6.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.looping) + " " + std::to_string(c.seconds));
        boot();
        auto& text = world().create("Title").add<pf::ui::Text>();
        auto& cycle = text.gameObject().add<rc::RCGAnimateColors>();
        cycle.colorList = {red, green, blue};
        cycle.changeSpeed = 1000;
        cycle.isLooping = c.looping;
        h->seconds(c.seconds);
        EXPECT_EQ(cycle.colorIndex, c.index);
        // Compared exactly, which works because a step larger than the remaining way ends on the
        // target and does not shoot past it.
        EXPECT_EQ(text.color, cycle.colorList[static_cast<size_t>(c.index)]);
    }
}

TEST_F(RoadPartsTest, ColoursEaseAtTheirSpeedPauseAndPaintOnlyTheirOwnRenderer) {
    boot();
    const pf::Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    auto shared = std::make_shared<pf::Material>("Shared");
    // Both renderers begin with this one material. Painting it directly would turn B as well, so
    // the component must give A a material of its own.
    shared->setColor("_Color", white);
    pf::GameObject& a = world().create("A");
    a.add<pf::MeshRenderer>().setMaterial(shared);
    pf::GameObject& b = world().create("B");
    b.add<pf::MeshRenderer>().setMaterial(shared);
    auto& cycle = a.add<rc::RCGAnimateColors>();
    // With a single colour the target never changes, which leaves one plain ease from white to
    // black to measure.
    cycle.colorList = {black};
    cycle.changeSpeed = 1.5f;
    h->frames(1);
    float dt = world().clock().targetFrameSeconds();
    // One frame covers changeSpeed times the frame time of the remaining way. At 60 frames a
    // second that is 1.5 / 60 = 0.025, so red falls from 1 to 0.975.
    EXPECT_NEAR(cycle.shownColor().r, 1 - 1.5f * dt, 1e-5f) << "a share of the way per frame";
    EXPECT_EQ(shared->getColor("_Color"), white) << "the shared material is not painted";
    EXPECT_EQ(b.get<pf::MeshRenderer>()->material()->getColor("_Color"), white);
    cycle.isPaused = true;
    pf::Color held = cycle.shownColor();
    h->seconds(1);
    EXPECT_EQ(cycle.shownColor(), held);
    cycle.isPaused = false;
    h->seconds(5);
    // The remainder shrinks by a share each frame and approaches 0 without a fixed end. After 5
    // seconds at speed 1.5 about e^-7.5, or 0.0006, is left, which is within the tolerance.
    EXPECT_NEAR(cycle.shownColor().r, 0, 1e-3f);
}

// ---- Random looks

struct Looks {
    // Entry i of all four lists belongs to the same copy.
    std::vector<pf::Vec3> euler, scale;
    std::vector<pf::Color> crown, body;
    // Compares floats exactly: the same seed has to repeat the looks to the last bit, not roughly.
    bool operator==(const Looks&) const = default;
};

// Ten copies of a tree whose crown takes a colour of its own and whose whole takes a turn, a
// size and a colour within ranges.
Looks treesWithSeed(Headless& h, uint64_t seed) {
    pf::World& world = h.world();
    // Seeded before any copy is made, since every later pick depends on where the sequence stands.
    world.random().setSeed(seed);
    pf::GameObject& holder = world.create("Templates");
    holder.setActive(false);
    pf::GameObject& tree = world.create("Tree", &holder);
    auto material = std::make_shared<pf::Material>("Tree");
    tree.add<pf::MeshRenderer>().setMaterial(material);
    pf::GameObject& crown = world.create("Crown", &tree);
    crown.add<pf::MeshRenderer>().setMaterial(material);
    crown.add<rc::RCGRandomizeColor>().colorList = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    auto& vary = tree.add<rc::RCGRandomizeTransform>();
    // Spans zero on purpose: negative turns read back as angles near 360 and have to be folded by
    // the caller.
    vary.rotationRangeX = {-10, 10};
    vary.rotationRangeY = {0, 360};
    vary.scaleRangeX = {0.5f, 2};
    vary.scaleRangeY = {3, 4};  // ignored: the scale is uniform
    vary.uniformScale = true;
    vary.colorList = {{1, 1, 0, 1}, {0, 1, 1, 1}};
    Looks looks;
    for (int i = 0; i < 10; ++i) {
        pf::GameObject& copy = world.instantiate(tree);
        copy.setActive(true);
        // Each copy gets a frame to start and make its picks before the next one is created, which
        // keeps the order of the draws fixed.
        h.frames(1);
        pf::Vec3 e = pf::math::eulerAngles(copy.transform().localRotation());
        looks.euler.push_back(e);
        looks.scale.push_back(copy.transform().localScale());
        // Read through the copy's own renderer, because the shared template material must stay
        // unpainted, as checked after the loop.
        looks.body.push_back(copy.get<pf::MeshRenderer>()->material()->getColor("_Color"));
        looks.crown.push_back(
            copy.transform().find("Crown")->gameObject().get<pf::MeshRenderer>()->material()->getColor("_Color"));
    }
    EXPECT_EQ(material->getColor("_Color"), pf::Color{}) << "the template's material is not painted";
    return looks;
}

TEST_F(RoadPartsTest, RandomLooksStayInTheirRangesAndRepeatWithTheSeed) {
    struct Case {
        uint64_t first, second;
        bool same;
    };
    const Case cases[] = {{1, 1, true}, {7, 7, true}, {1, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        // A new engine before each round, so nothing but the seed can carry over from the first
        // set of trees to the second.
        boot();
        Looks a = treesWithSeed(*h, c.first);
        boot();
        Looks b = treesWithSeed(*h, c.second);
        // Ten copies with several picks each make it practically impossible for two different
        // seeds to agree by chance.
        EXPECT_EQ(a == b, c.same);
        for (size_t i = 0; i < a.scale.size(); ++i) {
            // Angles come back in 0 to 360, so a turn of -10 reads as 350 and is folded to 350 -
            // 360 = -10. The 0.01 of slack covers the rounding of the trip through a quaternion.
            float x = a.euler[i].x > 180 ? a.euler[i].x - 360 : a.euler[i].x;
            EXPECT_GE(x, -10.01f);
            EXPECT_LE(x, 10.01f);
            EXPECT_GE(a.scale[i].x, 0.5f);
            EXPECT_LE(a.scale[i].x, 2);
            // Had the range for y been used, y would lie between 3 and 4, beyond the largest x of
            // 2, and could not match.
            EXPECT_EQ(a.scale[i].y, a.scale[i].x);
            EXPECT_EQ(a.scale[i].z, a.scale[i].x);
            // Every renderer of a copy, the crown too, takes the copy's colour; the crown's own
            // pick runs after it (its start comes later) and wins.
            EXPECT_TRUE(a.body[i] == (pf::Color{1, 1, 0, 1}) || a.body[i] == (pf::Color{0, 1, 1, 1}));
            EXPECT_TRUE(a.crown[i].b == 1 || a.crown[i].g == 1 || a.crown[i].r == 1);
        }
    }
}

TEST_F(RoadPartsTest, PlaySoundPlaysOneOfItsClipsThroughTheTaggedSource) {
    boot();
    pf::GameObject& speaker = world().create("Speaker");
    speaker.tag = "GameController";
    auto& source = speaker.add<pf::AudioSource>();
    world().beginBuild();
    auto& play = world().create("Effect").add<rc::RCGPlaySound>();
    // A single clip makes the random pick certain. Its 2205 samples at 22050 a second last 0.1
    // seconds, long enough to be still playing after one frame.
    play.audioList = {pf::AudioClip::fromSamples("Hit", std::vector<float>(2205, 0.5f), 1, 22050)};
    play.audioSourceTag = "GameController";
    play.playOnStart = true;
    world().endBuild();
    h->frames(1);
    EXPECT_TRUE(source.isPlaying());
    // A tag nobody carries, or an empty list, plays nothing and does not fail.
    play.audioSourceTag = "Nobody";
    play.PlaySound();
    play.audioList.clear();
    play.audioSourceTag = "GameController";
    play.PlaySound();
}

// ---- Start text and focus

TEST_F(RoadPartsTest, TheStartTextNamesTheDevicesInput) {
    struct Case {
        std::optional<pf::DeviceKind> kind;
        const char* text;
    };
    const Case cases[] = {{std::nullopt, "TAP TO START"},  // headless: the phone it simulates
                          {pf::DeviceKind::Phone, "TAP TO START"},
                          {pf::DeviceKind::Tablet, "TAP TO START"},
                          {pf::DeviceKind::Console, "PRESS 'A' TO START"},
                          {pf::DeviceKind::Computer, "CLICK TO START"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boot();
        // The kind is set before the scene loads, so the label already finds it when it starts. An
        // empty kind leaves the device as the headless engine set it up.
        if (c.kind) h->engine().device().setKind(*c.kind);
        h->engine().scenes().loadNow("RoadCrossing");
        h->frames(1);
        pf::GameObject* start = world().find("Canvas/PauseCanvas/Unpause/Label");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->get<pf::ui::Text>()->text, c.text);
    }
}

TEST_F(RoadPartsTest, TheKeyboardStartsTheRunAndRestartsItFromTheFocusedButtons) {
    boot("RoadCrossing");
    auto* gc = h->find<rc::RCGGameController>();
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(h->engine().eventSystem().selectedGameObject(), nullptr);
    EXPECT_EQ(h->engine().eventSystem().selectedGameObject()->name, "Unpause");
    // Return presses whatever button has the focus, so no pointer is involved. The start button
    // must therefore be selected as soon as the scene is up.
    h->key(pf::Key::Return);
    h->frames(1);
    EXPECT_FALSE(gc->isPaused);
    // Ending the run has to move the focus to the restart button; otherwise the second Return
    // would press the wrong one or nothing.
    gc->GameOverSet();
    h->frames(1);
    EXPECT_EQ(h->engine().eventSystem().selectedGameObject()->name, "RestartLevel");
    // The reference turns false when its object is destroyed. The scene's name is the same after a
    // restart, so this is what proves the reload, and gc must not be used afterwards.
    pf::Ref<rc::RCGGameController> old(gc);
    h->key(pf::Key::Return);
    h->frames(2);
    EXPECT_FALSE(old) << "the scene was loaded again";
    auto* fresh = h->find<rc::RCGGameController>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isPaused);
    EXPECT_EQ(fresh->score, 0);
}

// ---- Leaving and ending the run

TEST_F(RoadPartsTest, LoadLevelOperationsLeaveRestartOrEndTheRun) {
    // Left means the controller is gone with its scene, Ended that it is still there with the run
    // over, GoesOn that it is there and the run is untouched.
    enum class Run { Left, Ended, GoesOn };
    struct Case {
        const char* name;
        std::function<void(rc::RCGLoadLevel&)> call;
        const char* scene;  // active afterwards
        Run run;
        float timeScale;  // afterwards
    };
    const Case cases[] = {
        // The hub does not start frozen by the pause screen.
        {"LoadLevel Games", [](rc::RCGLoadLevel& l) { l.LoadLevel("Games"); }, "Games", Run::Left, 1},
        // The new run waits on its start screen.
        {"RestartLevel", [](rc::RCGLoadLevel& l) { l.RestartLevel(); }, "RoadCrossing", Run::Left, 0},
        {"ShowOver", [](rc::RCGLoadLevel& l) { l.ShowOver(); }, "RoadCrossing", Run::Ended, 1},
        {"LoadURL", [](rc::RCGLoadLevel& l) { l.LoadURL("https://example.org/games"); }, "RoadCrossing", Run::GoesOn,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot("RoadCrossing");
        auto* gc = h->find<rc::RCGGameController>();
        auto* levels = h->find<rc::RCGLoadLevel>();
        ASSERT_NE(levels, nullptr);
        // Coins are compared with this starting amount, so the test does not depend on what the
        // player begins with.
        int32_t coins = PlayerPrefsKey::GetGameCoins();
        gc->Unpause();
        // Three points are the smallest score with a bonus from a third: ending gives 3 + 3 / 3 =
        // 4 coins, leaving gives just the 3.
        for (int i = 0; i < 3; ++i) gc->ChangeScore(1);
        gc->Pause();  // the buttons sit on the pause screen, with time stopped
        // Taken before the call, because two of the operations destroy the controller and gc would
        // then dangle.
        pf::Ref<rc::RCGGameController> run(gc);
        c.call(*levels);
        h->frames(2);
        EXPECT_EQ(h->engine().scenes().activeSceneName(), c.scene);
        EXPECT_EQ(pf::Time::timeScale(), c.timeScale);
        switch (c.run) {
            case Run::Ended:
                ASSERT_TRUE(run);
                EXPECT_TRUE(run->isGameOver);
                EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), coins + 3 + 1) << "the score and a third of it";
                break;
            case Run::GoesOn:
                ASSERT_TRUE(run);
                EXPECT_FALSE(run->isGameOver);
                EXPECT_TRUE(h->log().contains("open URL https://example.org/games"));
                break;
            case Run::Left:
                EXPECT_FALSE(run);
                EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), coins + 3) << "leaving mid-run keeps the score";
                break;
        }
    }
}

TEST_F(RoadPartsTest, LoadLevelOutsideARunWarnsInsteadOfEnding) {
    boot();
    // No controller exists in this world, so ShowOver() has to return after a warning instead of
    // reaching for one.
    auto& levels = world().create("Levels").add<rc::RCGLoadLevel>();
    levels.ShowOver();
    EXPECT_TRUE(h->log().contains("RCGLoadLevel: no game controller to end the run"));
}

// ---- A button in the 3D scene

class Counter : public pf::Component {
public:
    std::vector<float> got;
    // Keeps every value it is sent, so a test can check both how often it was called and with
    // what.
    void Add(float v) { got.push_back(v); }
};
// Registers Add under its name. The button knows its target's function only as a string, so
// without this entry the call could not be found.
const pf::Methods<Counter> kCounterMethods{"Counter", {{"Add", &Counter::Add}}};

TEST_F(RoadPartsTest, AButtonInTheSceneSendsWhileHeldOverItAndTimeRuns) {
    boot();
    pf::GameObject& cam = world().create("Main Camera");
    cam.tag = "MainCamera";
    cam.add<pf::Camera>();
    // Placed ten units back from the knob, which stays at the origin, so that the knob is in view
    // and has a screen position to press.
    cam.transform().setPosition({0, 0, -10});
    auto& counter = world().create("Target").add<Counter>();
    pf::GameObject& knob = world().create("Knob");
    // The pointer finds the knob by its collider; it has nothing drawn that could be hit.
    knob.add<pf::BoxCollider>().size = {2, 2, 2};
    auto& button = knob.add<rc::RCGButtonFunction>();
    button.functionTarget = counter.gameObject();
    button.functionName = "Add";
    // Given as text and turned into a float for Add, which is why the checks expect the number
    // 2.5.
    button.functionParameter = "2.5";
    h->frames(1);
    pf::Vec2 on = h->screenPointOf("Knob");

    struct Case {
        const char* name;
        pf::Vec2 at;
        float timeScale;
        int frames;
        size_t expected;  // sends: the press's frame and each one held after it
    };
    const Case cases[] = {
        {"held over it", on, 1, 3, 4},
        {"held beside it", {on.x + 400, on.y}, 1, 3, 0},
        {"held while time stands", on, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sends from the case before must not count towards this one.
        counter.got.clear();
        pf::Time::setTimeScale(c.timeScale);
        h->press(c.at.x, c.at.y);
        h->frames(c.frames);
        // The frame after the release must add no send, so the count of 4 is the press's frame
        // plus the 3 held ones.
        h->release(c.at.x, c.at.y);
        h->frames(1);
        EXPECT_EQ(counter.got.size(), c.expected);
        for (float v : counter.got) EXPECT_FLOAT_EQ(v, 2.5f);
    }
    // The last case left time standing still, so the normal speed is restored first.
    pf::Time::setTimeScale(1);
    counter.got.clear();
    // Called directly, it sends once without any pointer press.
    button.ExecuteFunction();
    EXPECT_EQ(counter.got, std::vector<float>{2.5f});
    // An unknown name must end in a log line naming the target and the function, not in a failure.
    button.functionName = "Subtract";
    button.ExecuteFunction();
    EXPECT_TRUE(h->log().contains("RCGButtonFunction: Target has no operation \"Subtract\""));
}

}  // namespace
