// Each home action button, pressed as a child presses it, plays a clip that shows what its caption
// says: the caption is read from the button, the pose from the husky's parts frame by frame, and
// each caption has one motion a viewer across the room would name it by. The stance button
// changes the resting pose by a visible amount.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "platform/anim/anim.h"
#include "platform/core/gameobject.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace {

using namespace pf;

constexpr float kDegrees = 57.29578f;

// The pose in the pet's own frame (x its left-right, y up, z the way it faces), so that a walk
// or a turn of the whole pet does not count as a motion of its body.
struct Pose {
    Vec3 body{0}, bodyUp{0}, bodyFront{0};
    Vec3 headForward{0};
    Vec3 shoulder[2]{Vec3{0}, Vec3{0}}, paw[2]{Vec3{0}, Vec3{0}};
    float mouth = 0, lids = 0;
};

struct Home {
    testing_support::Headless h{[] {
        testing_support::HeadlessOptions o;
        o.scene = "GameScene";
        return o;
    }()};
    pet::PlayerAniController& pet = *h.find<pet::PlayerAniController>();
    Animator& anim = *pet.playerAni.get();
    SkinnedMeshRenderer& face = *pet.BlendShapes.get();
    Transform& skin = *pet.transform().find("player_skin");

    Home() { h.seconds(3.5f); }  // past the entrance walk

    Transform& part(const char* name) {
        Transform* t = skin.find(name);
        if (!t) ADD_FAILURE() << "no part " << name;
        return t ? *t : skin;
    }

    Pose pose() {
        const Transform& root = pet.transform();
        auto at = [&](Vec3 world) { return root.inverseTransformPoint(world); };
        auto dir = [&](Vec3 world) { return glm::normalize(root.inverseTransformDirection(world)); };
        Pose p;
        Transform& body = part("Body");
        p.body = at(body.position());
        p.bodyUp = dir(body.up());
        p.bodyFront = dir(body.forward());
        p.headForward = dir(part("Body/Head").forward());
        const char* legs[] = {"Body/Leg.L", "Body/Leg.R"};
        for (int i = 0; i < 2; ++i) {
            Transform& leg = part(legs[i]);
            p.shoulder[i] = at(leg.position());
            p.paw[i] = at(leg.transformPoint({0, -0.32f, 0.03f}));  // the paw at the leg's end
        }
        p.mouth = face.getBlendShapeWeight(face.getBlendShapeIndex("MouthOpen"));
        p.lids = std::max(face.getBlendShapeWeight(face.getBlendShapeIndex("EyeLids")),
                          face.getBlendShapeWeight(face.getBlendShapeIndex("EyesClosed")));
        return p;
    }

    // The action buttons by caption: the caption under each button, and the button's name.
    std::map<std::string, std::string> actionButtons() {
        std::map<std::string, std::string> out;
        for (ui::Text* text : h.world().findObjectsOfType<ui::Text>()) {
            Transform* button = text->transform().parent();
            if (!button || button->gameObject().name.rfind("ClickPlayerAni ", 0) != 0) continue;
            out[text->text] = button->gameObject().name;
        }
        return out;
    }

    // Presses the button and records the pose every frame while the action it starts plays.
    std::vector<Pose> press(const std::string& button, std::string* state) {
        h.clickUi(button);
        EXPECT_TRUE(h.runUntil([&] { return anim.getCurrentStateInfo(0).isTag("BigAction"); }, 2)) << button;
        *state = anim.getCurrentStateInfo(0).name;
        std::vector<Pose> poses;
        for (int f = 0; f < 30 * 8 && anim.getCurrentStateInfo(0).name == *state; ++f) {
            poses.push_back(pose());
            h.frames(1);
        }
        return poses;
    }
};

float elevation(Vec3 d) {
    return std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kDegrees;
}

// How far the body turns about its own long axis: the chest's direction measured around that
// axis against straight down, summed frame to frame. Undefined while the body stands upright
// (down then runs along the axis), so a spin on the spot adds nothing.
float rollAboutLongAxis(const std::vector<Pose>& poses) {
    float total = 0, last = 0;
    bool have = false;
    for (const Pose& p : poses) {
        const Vec3 axis = p.bodyUp;
        Vec3 down = Vec3{0, -1, 0} - axis * glm::dot(Vec3{0, -1, 0}, axis);
        Vec3 chest = p.bodyFront - axis * glm::dot(p.bodyFront, axis);
        if (glm::length(down) < 0.3f || glm::length(chest) < 0.3f) {
            have = false;
            continue;
        }
        down = glm::normalize(down);
        chest = glm::normalize(chest);
        const float angle = std::atan2(glm::dot(glm::cross(down, chest), axis), glm::dot(down, chest)) * kDegrees;
        if (have) {
            float d = angle - last;
            if (d > 180) d -= 360;
            if (d < -180) d += 360;
            total += d;
        }
        last = angle;
        have = true;
    }
    return std::abs(total);
}

// Sideways leans of the body past `degrees`, counted each time the side changes.
int swaysPast(const std::vector<Pose>& poses, float degrees) {
    int sways = 0, side = 0;
    for (const Pose& p : poses) {
        const float lean = std::asin(std::clamp(p.bodyUp.x, -1.0f, 1.0f)) * kDegrees;
        const int now = lean > degrees ? 1 : lean < -degrees ? -1 : 0;
        if (now != 0 && now != side) {
            ++sways;
            side = now;
        }
    }
    return sways;
}

// The body's rises of more than `metres` after it had come down: the hops.
int hops(const std::vector<Pose>& poses, float metres) {
    int count = 0;
    float low = poses.empty() ? 0 : poses.front().body.y;
    bool rising = false;
    for (const Pose& p : poses) {
        if (!rising && p.body.y > low + metres) {
            ++count;
            rising = true;
        }
        if (rising && p.body.y < low + metres / 2) rising = false;
        if (!rising) low = std::min(low, p.body.y);
    }
    return count;
}

struct Seen {
    std::string what;  // empty: the clip shows its caption
};

using Check = std::function<Seen(const Pose& rest, const std::vector<Pose>& poses)>;

Seen sits(const Pose& rest, const std::vector<Pose>& poses) {
    float lowest = rest.body.y, highest = rest.body.y;
    const Pose* low = &poses.front();
    for (const Pose& p : poses) {
        if (p.body.y < lowest) low = &p;
        lowest = std::min(lowest, p.body.y);
        highest = std::max(highest, p.body.y);
        for (int i = 0; i < 2; ++i)
            if (p.paw[i].y > rest.paw[i].y + 0.08f) return {"a front paw leaves the floor"};
    }
    if (highest > rest.body.y + 0.04f) return {"the body hops up " + std::to_string(highest - rest.body.y) + " m"};
    if (hops(poses, 0.02f) > 1) return {"the body bounces"};
    if (rest.body.y - lowest < 0.04f) return {"the hips do not come down"};
    if (std::acos(std::clamp(low->bodyUp.y, -1.0f, 1.0f)) * kDegrees > 25) return {"the front is not upright"};
    return {};
}

Seen paws(const Pose&, const std::vector<Pose>& poses) {
    for (const Pose& p : poses)
        for (int i = 0; i < 2; ++i)
            if (p.paw[i].y > p.shoulder[i].y + 0.02f && p.paw[1 - i].y < p.shoulder[1 - i].y) return {};
    return {"no front paw comes up above its shoulder"};
}

Seen howls(const Pose& rest, const std::vector<Pose>& poses) {
    for (const Pose& p : poses)
        if (elevation(p.headForward) - elevation(rest.headForward) > 30 && p.mouth > 60) return {};
    return {"the head is never raised with the mouth open"};
}

Seen rolls(const Pose&, const std::vector<Pose>& poses) {
    const float turned = rollAboutLongAxis(poses);
    if (turned < 300) return {"the body turns only " + std::to_string(turned) + " degrees about its long axis"};
    return {};
}

Seen dances(const Pose&, const std::vector<Pose>& poses) {
    const int sways = swaysPast(poses, 8);
    if (sways < 4) return {"the body sways side to side only " + std::to_string(sways) + " times"};
    return {};
}

Seen eats(const Pose& rest, const std::vector<Pose>& poses) {
    bool chews = false, down = false;
    for (const Pose& p : poses) {
        if (p.lids > 20) return {"the lids come down over the eyes"};
        // A deeply bowed head shows the camera its brow and foreshortens the eyes into a frown.
        if (elevation(p.headForward) < elevation(rest.headForward) - 25) return {"the head bows into a frown"};
        chews = chews || p.mouth > 50;
        down = down || p.body.z > rest.body.z + 0.03f || elevation(p.headForward) < elevation(rest.headForward) - 15;
    }
    if (!chews) return {"the mouth never opens to chew"};
    if (!down) return {"the pet never leans to the bowl"};
    return {};
}

Seen sleeps(const Pose& rest, const std::vector<Pose>& poses) {
    bool closed = false, lying = false;
    for (const Pose& p : poses) {
        closed = closed || p.lids > 90;
        lying = lying || p.body.y < rest.body.y - 0.1f;
    }
    if (!closed) return {"the eyes never close"};
    if (!lying) return {"the pet never lies down"};
    return {};
}

}  // namespace

TEST(HomeActionsTest, EachActionButtonPlaysAClipThatShowsItsCaption) {
    struct Case {
        const char* caption;
        Check shows;
    };
    const Case cases[] = {{"Sit", sits},     {"Paw", paws}, {"Howl", howls},  {"Roll", rolls},
                          {"Dance", dances}, {"Eat", eats}, {"Sleep", sleeps}};
    std::map<std::string, std::string> statesSeen;
    for (const Case& c : cases) {
        Home home;  // a fresh home each time: no action or ad left over from the last
        const auto buttons = home.actionButtons();
        ASSERT_TRUE(buttons.contains(c.caption)) << "no action button captioned " << c.caption;
        const Pose rest = home.pose();
        std::string state;
        const std::vector<Pose> poses = home.press(buttons.at(c.caption), &state);
        ASSERT_GT(poses.size(), 10u) << c.caption << " plays no action";
        const Seen seen = c.shows(rest, poses);
        EXPECT_EQ(seen.what, "") << "\"" << c.caption << "\" (" << buttons.at(c.caption) << ", state " << state
                                 << "): " << seen.what;
        EXPECT_FALSE(statesSeen.contains(state)) << c.caption << " plays the same clip as " << statesSeen[state];
        statesSeen[state] = c.caption;
    }
}

TEST(HomeActionsTest, TheEatBowlHoldsFood) {
    Home home;
    home.h.clickUi(home.actionButtons().at("Eat"));
    home.h.seconds(1);
    GameObject* bowl = home.h.world().find("EatShow/FoodBowl");
    ASSERT_NE(bowl, nullptr);
    ASSERT_TRUE(bowl->activeInHierarchy());
    // The food is a part of its own heaped above the bowl's rim, not the bowl's colour alone.
    Transform* dish = bowl->transform().find("Model/Bowl");
    Transform* food = bowl->transform().find("Model/Bowl/Food");
    ASSERT_NE(dish, nullptr);
    ASSERT_NE(food, nullptr) << "the bowl is empty";
    EXPECT_GT(food->position().y, dish->position().y + 0.04f) << "the food does not show over the rim";
}

TEST(HomeActionsTest, TheStanceButtonChangesTheRestingPoseVisibly) {
    Home home;
    home.h.seconds(0.5f);
    const Pose stance0 = home.pose();
    home.h.clickUi("ChangeStance");
    home.h.seconds(1.5f);
    EXPECT_EQ(home.anim.getCurrentStateInfo(0).name, "IdleSit");
    const Pose stance1 = home.pose();
    // From across a room a pose reads as different when the body moves by a good part of its size.
    EXPECT_GT(std::abs(stance1.body.y - stance0.body.y), 0.1f)
        << "stance 1 body " << stance1.body.y << " m, stance 0 " << stance0.body.y << " m";
    EXPECT_GT(std::acos(std::clamp(glm::dot(stance1.bodyUp, stance0.bodyUp), -1.0f, 1.0f)) * kDegrees, 30);
    EXPECT_LT(stance1.lids, 50) << "lying down, the pet still looks at the child";
}
