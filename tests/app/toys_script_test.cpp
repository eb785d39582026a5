// scripts/toys.script played headless: every toy the husky has and the drag run to their ends,
// as the trace and the dumps show from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace {

using nlohmann::json;

// Every component of a type in a scene dump, with the object it sits on.
void componentsOf(const json& object, const std::string& type, std::vector<json>& out) {
    for (const json& c : object["components"])
        if (c["type"] == type) out.push_back(c.value("state", json()));
    for (const json& child : object["children"]) componentsOf(child, type, out);
}

json stateOf(const json& dump, const std::string& type) {
    std::vector<json> found;
    for (const json& o : dump["objects"]) componentsOf(o, type, found);
    return found.empty() ? json() : found.front();
}

// The position of the object that carries the pet's controller.
json petAt(const json& dump) {
    for (const json& o : dump["objects"])
        for (const json& c : o["components"])
            if (c["type"] == "PlayerAniController") return o["position"];
    return json::array({0, 0, 0});
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ToysScriptTest, EveryToyAndTheDragPlayToTheirEnds) {
    const auto dir = testing_support::makeTempDir("toys-script");
    int status = 0;
    const std::string out =
        testing_support::runPetapp("--headless --scene GameScene --trace --data-dir " + (dir / "data").string() +
                                       " --script " + PET_SOURCE_DIR + "/scripts/toys.script",
                                   status);
    ASSERT_EQ(status, 0) << out;
    std::vector<json> dumps;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("{\"objects\"") || line.starts_with("{\"scene\""))
            dumps.push_back(json::parse(line, nullptr, false));
    ASSERT_EQ(dumps.size(), 11u) << out;

    // Each toy started, and ended back in the idle state with the buttons shown.
    EXPECT_EQ(count(out, "state MoveItemDog MoveItemDog ball"), 2u);
    EXPECT_EQ(count(out, "state MoveItemDog MoveItemDog frisbee"), 1u);
    EXPECT_EQ(count(out, "state MoveItemDog MoveItemDog walk"), 2u);
    EXPECT_EQ(count(out, "state MoveItemDog MoveItemDog trampoline"), 1u);
    EXPECT_EQ(count(out, "state MoveItemDog MoveItemDog idle"), 6u);
    EXPECT_GE(count(out, "audio Husky play bounce"), 3u) << "the throw, the heading and the child's hit";
    EXPECT_EQ(count(out, "event Husky MoveComplete -2"), 2u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stateOf(dumps[i], "MoveItemDog")["playing"], false);
        const json panel = stateOf(dumps[i], "CanDragPlayer");
        ASSERT_TRUE(panel.contains("ActionButtons"));
        for (const json& shown : panel["ActionButtons"]) EXPECT_EQ(shown, true);
    }
    EXPECT_EQ(stateOf(dumps[0], "MoveItemBall")["IsBackIdle"], true) << "the ball game ended with a miss";
    EXPECT_EQ(stateOf(dumps[1], "MoveItemFrisBee")["IsFrisBeeBack"], true);
    EXPECT_EQ(stateOf(dumps[2], "PlayerMove")["IsMove"], false);

    // The drag began only over the pet and ended on release.
    EXPECT_EQ(count(out, "state DragPlayerAni DragPlayerAni drag"), 1u);
    EXPECT_EQ(count(out, "state CanDragPlayer CanDragPlayer released"), 1u);
    EXPECT_EQ(stateOf(dumps[3], "DragPlayerAni")["dragging"], false);

    // The dance's show runs, then is over.
    EXPECT_EQ(stateOf(dumps[4], "MoveItems2")["IsMove"], true);
    EXPECT_EQ(stateOf(dumps[5], "MoveItems2")["IsMove"], false);

    // The ball asked for during the paw walk has the pet: the walk stopped, the game goes on.
    EXPECT_EQ(count(out, "ball takes the pet from walk along the path"), 1u);
    EXPECT_EQ(stateOf(dumps[6], "MoveItemDog")["playing"], true);
    EXPECT_EQ(stateOf(dumps[6], "MoveItemPath")["IsMove"], false);
    // The back key ended it as a miss.
    EXPECT_EQ(count(out, "the back key ends toy 1"), 1u);
    EXPECT_EQ(stateOf(dumps[7], "MoveItemDog")["playing"], false);
    EXPECT_EQ(stateOf(dumps[7], "MoveItemBall")["IsBackIdle"], true);
    // The trampoline dropped the pet from high above, and it landed on the floor.
    EXPECT_EQ(stateOf(dumps[8], "ItemTrampoline")["running"], true);
    EXPECT_GT(petAt(dumps[8])[1].get<float>(), 3.0f);
    EXPECT_EQ(stateOf(dumps[9], "ItemTrampoline")["running"], false);
    EXPECT_EQ(count(out, "-----------drop--------"), 1u);
    // The walk into the toy basket ended beside it.
    EXPECT_EQ(stateOf(dumps[10], "PlayerMove")["IsMove"], false);
    const json at = petAt(dumps[10]);
    EXPECT_GT(std::hypot(at[0].get<float>() - 0.95f, at[2].get<float>() - 1.3f), 0.5f);
    EXPECT_EQ(count(out, "[warning]"), 0u) << out;
}
