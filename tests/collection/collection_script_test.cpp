// scripts/collection.script from the app's first screen: a video's coins in the store, the
// black husky bought and chosen, dressed, the beach bought and chosen, all of it at home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/script.h"
#include "tests/support/headless.h"

namespace {

TEST(CollectionScriptTest, BuysDressesAndChoosesAndTheHomeSceneShowsIt) {
    auto dir = testing_support::makeTempDir("petapp-collection");
    auto script = petapp::readFile(std::string(PET_SOURCE_DIR) + "/scripts/collection.script");
    ASSERT_TRUE(script);
    const std::string text = std::regex_replace(*script, std::regex("out/"), (dir / "").string());
    std::ofstream(dir / "collection.txt") << text;
    int status = 0;
    const std::string out = testing_support::runPetapp(
        "--headless --data-dir " + (dir / "data").string() + " --script " + (dir / "collection.txt").string(), status);
    ASSERT_EQ(status, 0) << out;
    // 1500 + 50 for the video − 500 (husky) − 100 (beanie) − 150 (glasses) − 120 (scarf) − 500 (beach).
    EXPECT_NE(out.find("\"GameCoins\":{\"type\":\"int\",\"value\":180}"), std::string::npos) << out;
    EXPECT_NE(out.find("\"CurrentDog\":{\"type\":\"int\",\"value\":2}"), std::string::npos);
    EXPECT_NE(out.find("\"SelectBG\":{\"type\":\"int\",\"value\":2}"), std::string::npos);
    // The home scene's dump: the variant's skin, its outfit (the scarf took the collar off), the beach.
    const size_t home = out.rfind("{\"objects\"");
    ASSERT_NE(home, std::string::npos) << out;
    const std::string scene = out.substr(home, out.find('\n', home) - home);
    EXPECT_NE(scene.find("\"scene\":\"GameScene\""), std::string::npos);
    EXPECT_NE(scene.find("\"loaded\":\"Husky2\""), std::string::npos);
    EXPECT_NE(scene.find("\"Hat\":\"Blue Beanie\""), std::string::npos);
    EXPECT_NE(scene.find("\"Glasses\":\"Black Glasses\""), std::string::npos);
    EXPECT_NE(scene.find("\"Scarf\":\"Orange Scarf\""), std::string::npos);
    EXPECT_NE(scene.find("\"Collar\":null"), std::string::npos);
    EXPECT_NE(scene.find("\"currentScene\":\"Beach(Clone)\""), std::string::npos);
    for (const char* shot : {"collection-store.png", "collection-dress.png", "collection-home.png"})
        EXPECT_GT(std::filesystem::file_size(dir / shot), 10000u) << shot;
    std::filesystem::remove_all(dir);
}

}  // namespace
