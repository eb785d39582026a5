// The home husky posed from its animator: every state of the pet's controller has a clip that
// moves a part or a face shape, the mouth follows the voice while speaking, the pose leaves
// shapes that the controller writes alone, and the touch zones cover the built model.
#include "platform/kits/model_pose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/anim/anim.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"
#include "tests/support/headless.h"

namespace {

using namespace pf;

// Runs the home scene headless and compares the pet model's pose, captured as plain numbers, with
// its rest pose or with the frame before. A snapshot walks the model's transforms and copies the
// face weights, and one distance function reduces two snapshots to a single figure that the
// thresholds are written in. Other tests load clip and model resources directly and check that
// states, parts and shapes match by name. Resource root and clip cache are shared by the whole
// process, so the test that redirects them has to put them back.
testing_support::HeadlessOptions home() {
    testing_support::HeadlessOptions o;
    o.scene = "GameScene";
    return o;
}

// The first three lists run in parallel: index i is the same part in each. Two snapshots can be
// compared only when both come from hierarchies of the same shape, walked in the same order.
struct Snapshot {
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    std::vector<Vec3> scales;
    std::vector<float> weights;
};

Snapshot snapshot(GameObject& model, const SkinnedMeshRenderer& face) {
    Snapshot s;
    // An explicit stack replaces recursion. Children come out last first, which does no harm
    // because every snapshot uses this same order.
    std::vector<Transform*> stack{&model.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        s.positions.push_back(t->localPosition());
        s.rotations.push_back(t->localRotation());
        s.scales.push_back(t->localScale());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    s.weights = face.weights();
    // Pads or cuts to five weights, so a face whose list is still short compares as zeros instead
    // of being skipped by the distance loop.
    s.weights.resize(5, 0);
    return s;
}

// How far a pose is from another: metres, degrees, scale and weight/100 all count alike.
float distance(const Snapshot& a, const Snapshot& b) {
    // The result is the largest single difference, not a sum, so many tiny movements do not add up
    // to a big one. A distance of 1 means 0.1 m, 10 degrees, 0.1 of scale or 20 points of shape
    // weight (20 / 100 * 5).
    float d = 0;
    for (size_t i = 0; i < a.positions.size() && i < b.positions.size(); ++i) {
        d = std::max(d, glm::length(a.positions[i] - b.positions[i]) * 10);
        d = std::max(d, math::angle(a.rotations[i], b.rotations[i]) / 10);
        d = std::max(d, glm::length(a.scales[i] - b.scales[i]) * 10);
    }
    for (size_t i = 0; i < a.weights.size() && i < b.weights.size(); ++i)
        d = std::max(d, std::abs(a.weights[i] - b.weights[i]) / 100 * 5);
    return d;
}

// Builds the model in a world of its own with no scene or controller driving it, which gives the
// unposed reference. The snapshot holds copies, so it outlives the world destroyed on return.
Snapshot restOf(const std::string& kind) {
    World world;
    GameObject& pet = world.create("Pet");
    BuiltModel built = buildModel(*ModelAsset::load(kind), pet);
    return snapshot(*built.root, *built.face);
}

// Member order matters: members are initialised in the order declared, so the scene must come
// first and the pet before the animator, model and face reached through it. The references stay
// valid only as long as h lives.
struct Home {
    testing_support::Headless h{home()};
    pet::PlayerAniController& pet = *h.find<pet::PlayerAniController>();
    Animator& anim = *pet.playerAni.get();
    GameObject& model = pet.transform().find("player_skin")->gameObject();
    SkinnedMeshRenderer& face = *pet.BlendShapes.get();
};

TEST(ModelPoseTest, EveryStateOfThePetsControllerMovesTheModel) {
    Home home;
    home.h.seconds(3);
    const Snapshot rest = restOf("Husky");
    const auto clips = ModelClips::load("quadruped");
    for (const AnimStateDef& state : home.anim.runtimeController()->layers()[0].states) {
        EXPECT_NE(clips->find(state.name), nullptr) << state.name << " has no clip";
        home.anim.play(state.name);
        float most = 0;
        // Samples the first 80 percent of the state at 30 frames a second, but at least two
        // frames: a state of 1 s gives 24. Stopping early keeps most of the run ahead of the
        // state's own exit.
        const int frames = std::max(2, static_cast<int>(state.length * 0.8f * 30));
        for (int f = 0; f < frames; ++f) {
            home.h.frames(1);
            // Once the animator has moved on, the pose belongs to another state and must not count
            // for this one.
            if (home.anim.getCurrentStateInfo(0).name != state.name) break;
            most = std::max(most, distance(snapshot(home.model, home.face), rest));
        }
        // 0.3 corresponds to 3 cm, 3 degrees or 6 points of shape weight at the peak.
        EXPECT_GT(most, 0.3f) << state.name << " barely moves the pet";
    }
}

TEST(ModelPoseTest, EveryBodysClipsCoverThePetsStatesAndNameItsParts) {
    testing_support::Headless h;  // the resources root
    auto controller = AnimatorController::loadResource("PlayerAnimator");
    ASSERT_NE(controller, nullptr);
    for (const char* body : {"quadruped", "bird", "biped"}) {
        // The capture has to exist before the loads, because their log lines are what the next
        // check reads.
        log::Capture cap;
        auto clips = ModelClips::load(body);
        auto asset = ModelAsset::load(body);
        EXPECT_TRUE(cap.lines().empty()) << body << ": " << (cap.lines().empty() ? "" : cap.lines()[0].text);
        ASSERT_FALSE(asset->placeholder) << body;
        for (const AnimStateDef& state : controller->layers()[0].states)
            EXPECT_NE(clips->find(state.name), nullptr) << body << " has no clip for " << state.name;
        for (const ModelClip& clip : clips->clips) {
            // A track may name a left and right pair by its common stem, so "Leg" is accepted when
            // the model has "Leg.L".
            for (const ModelTrack& t : clip.tracks)
                EXPECT_TRUE(asset->findPart(t.part) >= 0 || asset->findPart(t.part + ".L") >= 0)
                    << body << " " << clip.state << " moves an unknown part " << t.part;
            for (const ModelShapeTrack& s : clip.shapes)
                EXPECT_NE(std::find(asset->blendShapes.begin(), asset->blendShapes.end(), s.shape),
                          asset->blendShapes.end())
                    << body << " " << clip.state << " drives an unknown shape " << s.shape;
        }
    }
}

TEST(ModelPoseTest, AKindsOwnClipsReplaceItsBodysStateByState) {
    testing_support::Headless h;  // the resources root
    const auto body = ModelClips::load("quadruped");
    // Compares pointers, so the kind must get the very same clip set as its body, not an equal
    // copy.
    EXPECT_EQ(ModelClips::load("quadruped", "Husky"), body) << "a kind without clips of its own moves as its body";
    const auto horse = ModelClips::load("quadruped", "Horse");
    ASSERT_NE(horse->find("IdleSit"), nullptr);
    // The number of tracks serves as a cheap sign of which clip was loaded: a different count
    // proves that it is not the body's.
    EXPECT_NE(horse->find("IdleSit")->tracks.size(), body->find("IdleSit")->tracks.size())
        << "the horse lies down as a horse";
    ASSERT_NE(horse->find("Listen"), nullptr) << "states the kind leaves out come from the body";
    EXPECT_EQ(horse->find("Listen")->tracks.size(), body->find("Listen")->tracks.size());
    EXPECT_EQ(horse->clips.size(), body->clips.size()) << "the horse replaces states, it adds none";

    // Every kind's own clips are for the pet's states and move parts the kind has.
    auto controller = AnimatorController::loadResource("PlayerAnimator");
    ASSERT_NE(controller, nullptr);
    const std::string models = std::string(PET_SOURCE_DIR) + "/assets/models";
    for (const auto& e : std::filesystem::directory_iterator(models)) {
        const std::string file = e.path().filename().string();
        // The kind is the part of the name before the suffix, so "Horse.clips.json" gives "Horse";
        // files without the suffix are passed over.
        const auto dot = file.find(".clips.json");
        if (dot == std::string::npos) continue;
        const std::string kind = file.substr(0, dot);
        auto asset = ModelAsset::load(kind);
        if (asset->body.empty()) continue;  // a body's own clips, checked above
        std::string error;
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Parsed on its own rather than through load, so only the clips written in the kind's file
        // are examined, without those filled in from the body.
        auto own = ModelClips::parse(text, kind, &error);
        ASSERT_NE(own, nullptr) << kind << ": " << error;
        for (const ModelClip& clip : own->clips) {
            bool known = false;
            for (const AnimStateDef& state : controller->layers()[0].states) known = known || state.name == clip.state;
            EXPECT_TRUE(known) << kind << " has a clip for no state: " << clip.state;
            for (const ModelTrack& t : clip.tracks)
                EXPECT_TRUE(asset->findPart(t.part) >= 0 || asset->findPart(t.part + ".L") >= 0)
                    << kind << " " << clip.state << " moves an unknown part " << t.part;
        }
    }
}

TEST(ModelPoseTest, AKindsBrokenClipsFallBackToItsBodys) {
    const auto dir = testing_support::makeTempDir("kind-clips");
    std::filesystem::create_directories(dir / "models");
    // The body's real clips are copied in, so the fallback has something valid to load under the
    // temporary root.
    std::filesystem::copy_file(std::string(PET_SOURCE_DIR) + "/assets/models/quadruped.clips.json",
                               dir / "models/quadruped.clips.json");
    // This is well-formed JSON with a number where the tracks belong, so the failure comes from
    // the content and not from the syntax.
    std::ofstream(dir / "models/Odd.clips.json") << "{\"clips\": {\"Idle\": {\"tracks\": 3}}}";
    const std::string before = Resources::root();
    Resources::setRoot(dir.string());
    // Without this, clips cached by an earlier test could be returned and the temporary folder
    // never read. The second clearing below keeps this folder's clips from reaching later tests.
    ModelClips::clearCache();
    {
        log::Capture cap;
        const auto odd = ModelClips::load("quadruped", "Odd");
        EXPECT_EQ(odd, ModelClips::load("quadruped"));
        ASSERT_FALSE(cap.lines().empty());
        EXPECT_NE(cap.lines()[0].text.find("Odd.clips.json"), std::string::npos) << cap.lines()[0].text;
    }
    Resources::setRoot(before);
    ModelClips::clearCache();
    std::filesystem::remove_all(dir);
}

TEST(ModelPoseTest, TransitionsBlendThePoseInsteadOfJumping) {
    Home home;
    home.h.seconds(3);
    home.anim.play("Idle");
    home.h.frames(2);
    home.pet.AnimalAniSet("4");  // a big action, entered through a transition with a duration
    home.h.frames(1);
    ASSERT_TRUE(home.anim.isInTransition(0));
    // The reference is taken one frame into the blend, so each later step is measured between
    // neighbouring frames.
    Snapshot before = snapshot(home.model, home.face);
    float largest = 0;
    for (int f = 0; f < 20; ++f) {
        home.h.frames(1);
        Snapshot now = snapshot(home.model, home.face);
        largest = std::max(largest, distance(now, before));
        before = now;
    }
    // 1.5 allows at most 15 cm, 15 degrees or 30 points of shape weight in a single frame.
    EXPECT_LT(largest, 1.5f) << "no frame jumps the whole way from idle to the action";
}

TEST(ModelPoseTest, TheMouthFollowsTheVoiceWhileSpeaking) {
    using Voice = pet::RepeatStateMachine::AnimalsStates;
    Home home;
    home.h.seconds(3);
    auto& voice = *home.h.find<pet::RepeatStateMachine>();
    const int mouth = home.face.getBlendShapeIndex("MouthOpen");
    ASSERT_EQ(mouth, 1);
    // The noise gives the pet something to repeat, and the silence after it lets the listening
    // end.
    home.h.mic().queueNoise(0.3f, 1.2f);
    home.h.mic().queueSilence(6);
    float listening = 0;
    ASSERT_TRUE(home.h.runUntil(
        [&] {
            // The condition doubles as a sampler: it records the peak each time it is evaluated,
            // before looking at the state, so the sample that first sees Speak still counts
            // towards listening.
            listening = std::max(listening, home.face.getBlendShapeWeight(mouth));
            return voice.currentState() == Voice::Speak;
        },
        8));
    EXPECT_LT(listening, 5) << "the mouth stays shut while the pet listens";
    float speaking = 0;
    ASSERT_TRUE(home.h.runUntil(
        [&] {
            // The peak is what matters here, since a mouth following the voice closes again
            // between louder moments.
            speaking = std::max(speaking, home.face.getBlendShapeWeight(mouth));
            return voice.currentState() != Voice::Speak;
        },
        8));
    EXPECT_GT(speaking, 40) << "the repetition opens the mouth";
    home.h.seconds(1);
    EXPECT_LT(home.face.getBlendShapeWeight(mouth), 5) << "and it closes once the voice is over";
}

TEST(ModelPoseTest, TheControllersEyeWritesStayItsOwn) {
    // The koala's controller blinks blend shape 4 itself and the sleep events ramp shape 0:
    // once another writer has set a shape, the pose leaves it alone.
    Home home;
    home.h.seconds(3);
    const int eyes = 4;
    home.anim.play("Idle");
    home.h.frames(2);
    // The test plays the part of the other writer. From here on the idle clip must not touch this
    // shape, hence the exact comparison after the wait.
    home.face.setBlendShapeWeight(eyes, 100);
    home.h.seconds(4);  // two blinks of the idle clip would have reopened the eyes
    EXPECT_EQ(home.face.getBlendShapeWeight(eyes), 100);

    home.pet.AnimalAniSet("14");
    home.h.seconds(2);
    EXPECT_EQ(home.face.getBlendShapeWeight(0), 100) << "the sleep ramp closed the eyes";
}

TEST(ModelPoseTest, TheHuskysTouchZonesCoverItsHeadBellyAndPaws) {
    Home home;
    home.h.frames(1);
    struct Case {
        const char* zone;
        const char* part;  // the part object whose point must fall inside the zone
        Vec3 local;        // the point in that part's frame
    };
    const Case cases[] = {
        {"Head", "Head", {0, 0.1f, 0.1f}},
        {"Belly", "Body", {0, 0.06f, 0.2f}},
        {"LeftFeet", "Leg.L", {0, -0.32f, 0.03f}},
        {"RightFeet", "Leg.R", {0, -0.32f, 0.03f}},
    };
    // Restarts the idle clip from its beginning, so all the zones are checked against the same
    // known pose; the next frame applies it to the parts.
    home.anim.play("Idle", 0, 0);
    home.h.frames(1);
    for (const Case& c : cases) {
        Transform* p = nullptr;
        // Parts can be nested, so the whole model is searched by bare object name, whereas the
        // zones further down are looked up only among the pet's direct children.
        std::vector<Transform*> stack{&home.model.transform()};
        while (!stack.empty() && !p) {
            Transform* t = stack.back();
            stack.pop_back();
            if (t->gameObject().name == c.part) p = t;
            for (Transform* ch : t->children()) stack.push_back(ch);
        }
        ASSERT_NE(p, nullptr) << c.part;
        GameObject* zone = nullptr;
        for (Transform* t : home.pet.transform().children())
            if (t->gameObject().name == c.zone) zone = &t->gameObject();
        ASSERT_NE(zone, nullptr) << c.zone;
        // The point goes from the part's frame to the world and then into the zone's frame, where
        // the box is aligned with the axes whatever the zone's rotation or scale.
        const Vec3 inZone = zone->transform().inverseTransformPoint(p->transformPoint(c.local));
        // Half the size on each side of the zone's origin: a box 0.4 wide accepts x from -0.2 to
        // 0.2.
        const Vec3 half = zone->get<BoxCollider>()->size * 0.5f;
        EXPECT_LE(std::abs(inZone.x), half.x) << c.zone;
        EXPECT_LE(std::abs(inZone.y), half.y) << c.zone;
        EXPECT_LE(std::abs(inZone.z), half.z) << c.zone;
    }
}

}  // namespace
