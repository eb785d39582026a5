// The game's content as the engine layer holds it once registered: the layers with their
// fixed numbers, the tags, names nobody registered refused, and the app's identity.
#include <gtest/gtest.h>

#include "frame/GameContent.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"

namespace {

TEST(GameContentTest, LayersHaveTheirFixedNumbers) {
    pet::registerGameContent();
    struct Case {
        const char* name;
        int index;
    };
    // The numbers skip 3, 6, 7, 18 and 19, so an index cannot be worked out from a row's position.
    // Each row is looked up both ways, by name and by number.
    const Case cases[] = {{"Default", 0},      {"TransparentFX", 1},    {"Ignore Raycast", 2}, {"Water", 4},
                          {"UI", 5},           {"PlayerAni", 8},        {"MoveLand", 9},       {"Tree", 10},
                          {"Item", 11},        {"Player", 12},          {"Animal", 13},        {"Car", 14},
                          {"Firehydrant", 15}, {"FracturedObject", 16}, {"WalkLayer", 17},     {"CoinCollector", 20},
                          {"GoatHit", 21},     {"GoatHit2", 22}};
    for (const Case& c : cases) {
        EXPECT_EQ(pf::Layers::nameToLayer(c.name), c.index) << c.name;
        EXPECT_EQ(pf::Layers::layerToName(c.index), c.name) << c.index;
    }
}

TEST(GameContentTest, NamesTheGameDidNotRegisterAreRefused) {
    pet::registerGameContent();
    pf::log::Capture cap;
    // Near misses of registered names: an extra letter, a different case, a trailing space. The
    // match is exact, and "Wall" fails because it is a tag, not a layer.
    for (const char* layer : {"Trees", "moveland", "MoveLand ", "Wall", "Coin", ""}) {
        EXPECT_EQ(pf::Layers::nameToLayer(layer), -1) << layer;
        // Each name occurs once in the loop, so a count of 1 means one log line per refused
        // lookup.
        EXPECT_EQ(cap.count(fmt::format("unknown layer \"{}\"", layer)), 1) << layer;
    }
    for (const char* tag : {"Untagged", "MainCamera", "Player", "Wall", "PLayerCrash", "ItemHolder", "Water", "ball"})
        EXPECT_TRUE(pf::Tags::isKnown(tag)) << tag;
    // Tags are case-sensitive too: "Player" and "ball" are known, "player" and "Ball" are not.
    // "PlayerAni" is a layer name only.
    for (const char* tag : {"TouchTarget", "player", "Ball", "PlayerAni", "Wall ", ""})
        EXPECT_FALSE(pf::Tags::isKnown(tag)) << tag;
}

TEST(GameContentTest, RegisteringAgainChangesNothing) {
    pet::registerGameContent();
    const size_t tags = pf::Tags::all().size();
    // The capture starts after the first registration, so it holds only what the second one logs,
    // which must be nothing.
    pf::log::Capture cap;
    pet::registerGameContent();
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(pf::Tags::all().size(), tags);
    EXPECT_EQ(pf::Layers::nameToLayer("GoatHit2"), 22);
}

TEST(GameContentTest, IdentityFillsWhatTheCommandLineLeftEmpty) {
    struct Case {
        // An empty id is filled with the game's own; an id that was given is kept. The product
        // name comes out the same in both cases.
        const char* appId;  // from --app-id
        const char* expectedId;
    } cases[] = {{"", "com.petapp.talkingpet"}, {"com.petapp.petschool", "com.petapp.petschool"}};
    for (const Case& c : cases) {
        pf::EngineConfig cfg;
        cfg.applicationIdentifier = c.appId;
        pet::applyGameIdentity(cfg);
        EXPECT_EQ(cfg.applicationIdentifier, c.expectedId);
        EXPECT_EQ(cfg.productName, "Talking Pet");
    }
}

}  // namespace
