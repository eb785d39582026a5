// The back key in the games: it closes what is open over a screen, else leads one screen back
// (the hub home, the puzzle to its menu, the menu and every game to the hub); it never starts a
// run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "minigames/memory/GameMemeoyController.h"
#include "minigames/puzzle/UIDragMenu.h"
#include "minigames/puzzle/UIPuzzleGame.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "platform/time/time.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Headless;

struct Case {
    const char* name;
    const char* scene;
    std::function<void(Headless&)> setup;   // what is open when the key is pressed
    const char* afterOne;                   // the scene after one press
    std::function<bool(Headless&)> closed;  // when the first press stays: what it closed
    const char* afterTwo;                   // the scene after a second press (when the first stays)
};

bool hidden(const pf::Ref<pf::GameObject>& go) {
    return go && !go->activeSelf();
}

TEST(GamesBackKeyTest, BackClosesWhatIsOpenElseLeadsOneScreenBack) {
    namespace rc = pet::RoadCrossing;
    const Case cases[] = {
        {"hub", "Games", {}, "GameScene", {}, ""},
        {"puzzle menu", "PuzzleMenu", {}, "Games", {}, ""},
        {"puzzle settings", "PuzzleMenu", [](Headless& h) { h.clickUi("ShowSettingPanel true"); }, "PuzzleMenu",
         [](Headless& h) { return hidden(h.find<pet::UIDragMenu>()->SettingPanel); }, "Games"},
        {"puzzle", "PuzzleGame", {}, "PuzzleMenu", {}, ""},
        {"puzzle paused", "PuzzleGame", [](Headless& h) { h.clickUi("PauseGame"); }, "PuzzleMenu", {}, ""},
        {"puzzle peek", "PuzzleGame", [](Headless& h) { h.clickUi("ShowPeek"); }, "PuzzleGame",
         [](Headless& h) { return hidden(h.find<pet::UIPuzzleGame>()->PeekPanel); }, "PuzzleMenu"},
        {"memory", "GameMemory", {}, "Games", {}, ""},
        {"memory offer", "GameMemory", [](Headless& h) { h.find<pet::GameMemeoyController>()->GameOver(); },
         "GameMemory",
         [](Headless& h) {
             auto* game = h.find<pet::GameMemeoyController>();
             return hidden(game->gameads) && game->gameover->activeSelf();
         },
         "Games"},
        {"road start screen", "RoadCrossing", {}, "Games", {}, ""},
        {"road run", "RoadCrossing", [](Headless& h) { h.clickUi("Unpause"); }, "RoadCrossing",
         [](Headless& h) { return h.find<rc::RCGGameController>()->isPaused; }, "Games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = std::make_unique<Headless>();
        ASSERT_TRUE(h->engine().scenes().loadNow(c.scene));
        h->seconds(0.6f);
        if (c.setup) c.setup(*h);
        h->frames(2);
        h->key(pf::Key::Back);
        h->frames(3);
        EXPECT_EQ(h->engine().scenes().activeSceneName(), c.afterOne);
        if (c.closed) {
            EXPECT_TRUE(c.closed(*h));
            h->key(pf::Key::Back);
            h->frames(3);
            EXPECT_EQ(h->engine().scenes().activeSceneName(), c.afterTwo);
        }
        EXPECT_EQ(pf::Time::timeScale(), 1.0f) << "the next screen runs";
    }
}

// The road's start screen is where a run begins: the back key there leaves it, never begins it.
TEST(GamesBackKeyTest, TheRoadStartScreenLeavesWithoutStartingTheRun) {
    Headless h;
    ASSERT_TRUE(h.engine().scenes().loadNow("RoadCrossing"));
    h.frames(2);
    auto* gc = h.find<pet::RoadCrossing::RCGGameController>();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->isPaused);
    h.engine().input().tapKey(pf::Key::Back);
    h.frames(1);
    gc = h.find<pet::RoadCrossing::RCGGameController>();
    if (gc) {
        EXPECT_TRUE(gc->isPaused) << "the run did not begin";
    }
    h.frames(2);
    EXPECT_EQ(h.engine().scenes().activeSceneName(), "Games");
}

}  // namespace
