// The mini-game session scripts (scripts/games-*.script) from the home menu to each game's
// end and back to the hub, checked by what they leave: the hub open, the coins paid.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/script.h"
#include "tests/support/headless.h"

namespace {

struct Session {
    std::string script;
    int coins;                         // the balance at the end (200 to begin with)
    std::vector<std::string> markers;  // lines of the run that show the game was played
};

TEST(GamesScriptsTest, EachGameIsPlayedFromTheHomeMenuToItsEndAndBackToTheHub) {
    const Session sessions[] = {
        {"games-memory", 202, {"\"Memory_Score\":{\"type\":\"int\",\"value\":63}"}},
        {"games-puzzle",
         200,
         {"\"solved\":true", "\"PuzzleMusicVolume\":{\"type\":\"float\",\"value\":0.0}",
          "\"PuzzleSoundVolume\":{\"type\":\"float\",\"value\":0.5}"}},
        {"games-road", 216, {"\"isGameOver\":true", "\"RoadCrossing_HighScore\":{\"type\":\"int\",\"value\":12}"}},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.script);
        auto dir = testing_support::makeTempDir("petapp-" + s.script);
        auto text = petapp::readFile(std::string(PET_SOURCE_DIR) + "/scripts/" + s.script + ".script");
        ASSERT_TRUE(text);
        std::ofstream(dir / "session.txt")
            << std::regex_replace(*text, std::regex("screenshot out/"), "screenshot " + dir.string() + "/");
        int status = 0;
        std::string out =
            testing_support::runPetapp("--headless --scene GameScene --seed 1 --data-dir " + (dir / "data").string() +
                                           " --script " + (dir / "session.txt").string(),
                                       status);
        ASSERT_EQ(status, 0) << out;
        for (const std::string& marker : s.markers) EXPECT_NE(out.find(marker), std::string::npos) << marker;
        size_t last = out.rfind("\"scene\":\"");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(out.compare(last, 15, "\"scene\":\"Games\""), 0) << "the run ends in the hub";
        std::string coins = "\"GameCoins\":{\"type\":\"int\",\"value\":" + std::to_string(s.coins) + "}";
        if (s.coins == 200)
            EXPECT_EQ(out.find("\"GameCoins\""), std::string::npos) << "the puzzle pays no coins";
        else
            EXPECT_NE(out.rfind(coins), std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

}  // namespace
