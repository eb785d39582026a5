// The games hub and the picture puzzle: the hub's buttons and the way home, the puzzle menu's
// volumes and picture choice, the board solved piece by piece or run out of time, and the app
// each picture advertises.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "minigames/hub/UIGames.h"
#include "minigames/puzzle/UIDragMenu.h"
#include "minigames/puzzle/UIPuzzleGame.h"
#include "platform/kits/picture_puzzle.h"
#include "platform/prefs/prefs.h"
#include "platform/time/time.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "tests/support/headless.h"

namespace {

using pet::PlayerPrefsKey;
using testing_support::Headless;

// Plays the games hub, the puzzle's menu and the puzzle itself in a headless engine, and checks
// the open scene, the panels, the saved settings and the log. Tests call boot() for a new engine
// with a scene loaded, trigger buttons by the method they call or send real pointer drags, then
// step time until the effect shows. The engine pointer is empty until a test fills it, so the
// other helpers need that first; board() and drag() also need the puzzle scene to be open.
class PuzzleTest : public ::testing::Test {
protected:
    void boot(const std::string& scene, bool withAds = false) {
        // Destroys the old engine first. Assigning alone would build the new one while the old one
        // was still alive.
        h.reset();
        h = std::make_unique<Headless>();
        if (withAds) {
            // Created before the scene loads and given a second to run, so the ads are there when
            // the hub opens.
            h->world().create("AdsManager").add<pet::MobileAdsManager>();
            h->seconds(1);
        }
        h->engine().scenes().loadNow(scene);
        // The hub's buttons wait out the first half second (the promotion panel's close time is 0).
        h->seconds(0.6f);
    }
    const std::string& active() { return h->engine().scenes().activeSceneName(); }
    // Follows the result unchecked, so it is only for scenes that have a board.
    pf::kits::PicturePuzzle& board() { return *h->find<pf::kits::PicturePuzzle>(); }
    // Drags the piece in cell `from` onto cell `to` with the pointer.
    void drag(int from, int to) {
        auto rect = board().getComponent<pf::ui::UIRect>()->screenRect();
        // Leaves drag() alone on failure, not the calling test, which goes on and fails at its
        // next check.
        ASSERT_TRUE(rect.has_value());
        // The centre of a cell on screen. Cells count row by row from the top left while screen Y
        // grows upwards, hence the subtraction from the top edge. On a 3 × 3 board cell 5 is
        // column 2, row 1: 2.5 / 3 of the width across and 1.5 / 3 of the height down.
        auto at = [&](int cell) {
            int cols = board().TotalCols, rows = board().TotalRows;
            return pf::Vec2{rect->x + (static_cast<float>(cell % cols) + 0.5f) * rect->width / static_cast<float>(cols),
                            rect->y + rect->height -
                                (static_cast<float>(cell / cols) + 0.5f) * rect->height / static_cast<float>(rows)};
        };
        h->swipe(at(from), at(to), 0.2f);
    }

    std::unique_ptr<Headless> h;
};

TEST_F(PuzzleTest, HubButtonsOpenTheBuiltGamesAndLogTheOthers) {
    struct Case {
        std::string scene;
        bool built;
    };
    const Case cases[] = {{"PuzzleMenu", true}, {"GameMemory", true}, {"GameDrawLine", false}, {"Level_1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // A new engine for each case, so the log counted below holds this case's lines only.
        boot("Games");
        h->clickUi("SelectGames " + c.scene);
        // Checked before a frame passes: the loading panel shows at once for a scene that exists
        // and stays hidden for one that does not.
        EXPECT_EQ(h->find<pet::UIGames>() ? h->find<pet::UIGames>()->LoadingPanel->activeSelf() : false, c.built);
        h->frames(6);
        if (c.built) {
            EXPECT_EQ(active(), c.scene);
        } else {
            EXPECT_EQ(h->log().count("Scene '" + c.scene + "' couldn't be loaded"), 1);
            EXPECT_EQ(active(), "Games");
        }
    }
}

TEST_F(PuzzleTest, HubButtonsWaitHalfASecondAfterThePromotionPanelCloses) {
    boot("Games");
    // Acts as if the promotion panel had closed this instant, so the first click falls inside the
    // wait and is ignored, not put off until later.
    PlayerPrefsKey::MoreCloseTime = pf::Time::time();
    h->clickUi("SelectGames PuzzleMenu");
    h->frames(6);
    EXPECT_EQ(active(), "Games");
    h->seconds(0.5f);
    h->clickUi("SelectGames PuzzleMenu");
    h->frames(6);
    EXPECT_EQ(active(), "PuzzleMenu");
}

TEST_F(PuzzleTest, LeavingTheHubHidesTheBannerAndGoesHomeThroughAnAd) {
    boot("Games", true);
    auto* ads = pet::MobileAdsManager::Instance;
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->showBannerDown);
    h->clickUi("ExitGames");
    EXPECT_FALSE(ads->showBannerDown);
    // Polls for the home scene, as the ad in between takes its own time.
    ASSERT_TRUE(h->runUntil([&] { return active() == "GameScene"; }, 60));
}

// CurrentIndex keeps counting up and is not wrapped back to the first tile: the index after three
// tiles is 3, and the next walk begins at the first tile again.
TEST_F(PuzzleTest, TheDownloadStateWalkSkipsHiddenTilesAndEndsWithinOneRound) {
    boot("Games");
    auto* games = h->find<pet::UIGames>();
    games->SetDownloadState();  // no tiles yet: nothing to walk
    EXPECT_EQ(games->CurrentIndex, 0);
    std::vector<pf::GameObject*> tiles;
    for (int i = 0; i < 3; ++i) {
        tiles.push_back(&h->world().create("Tile" + std::to_string(i)));
        games->SetState.push_back(pf::Ref<pf::GameObject>(*tiles.back()));
    }
    tiles[0]->setActive(false);
    tiles[1]->setActive(false);
    games->SetDownloadState();
    EXPECT_EQ(games->CurrentIndex, 3) << "two hidden tiles counted past, then the shown one";
    EXPECT_TRUE(h->log().contains("promotion tile Tile2 is next"));
    tiles[2]->setActive(false);
    // From 3, one step for each of the three hidden tiles ends at 6. Without that bound the walk
    // would never stop when no tile is shown.
    games->SetDownloadState();
    EXPECT_EQ(games->CurrentIndex, 6) << "none shown: one round and no more";
}

TEST_F(PuzzleTest, VolumeSlidersShowTheMutedImageAtOneHundredthAndBelow) {
    boot("PuzzleMenu");
    auto* menu = h->find<pet::UIDragMenu>();
    struct Case {
        float value;
        const char* sprite;
    };
    // 0.01 itself counts as muted and 0.02 does not. The muted image is only a picture: the volume
    // saved and played is still the exact value.
    const Case cases[] = {{0.0f, "MusicOff"}, {0.01f, "MusicOff"}, {0.02f, "MusicOn"}, {1.0f, "MusicOn"}};
    for (const Case& c : cases) {
        menu->MusicSlider->setValue(c.value);
        EXPECT_EQ(menu->MusicButton->sprite, c.sprite) << c.value;
        EXPECT_FLOAT_EQ(h->engine().prefs().getFloat(pet::keys::PuzzleMusicVolume), c.value);
        EXPECT_FLOAT_EQ(menu->MusicAudio->volume, c.value);
    }
    // Calls the handler directly instead of moving the slider, and the small value is saved as it
    // is, not rounded to zero.
    menu->SetSoundValue(0.005f);
    EXPECT_EQ(menu->SoundButton->sprite, "SoundOff");
    EXPECT_FLOAT_EQ(h->engine().prefs().getFloat(pet::keys::PuzzleSoundVolume), 0.005f);
}

// The settings' sliders are what a finger moves: dragging the handle down to the start mutes,
// a tap on the track sets that share; each change shows, sounds and is saved at once.
TEST_F(PuzzleTest, DraggingAVolumeSliderOrTappingItsTrackSetsTheVolumeAndItsSavedKey) {
    struct Row {
        const char* slider;
        const char* key;
        const char* on;
        const char* off;
    };
    const Row rows[] = {{"MusicSlider", pet::keys::PuzzleMusicVolume, "MusicOn", "MusicOff"},
                        {"SoundSlider", pet::keys::PuzzleSoundVolume, "SoundOn", "SoundOff"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slider);
        boot("PuzzleMenu");
        h->clickUi("ShowSettingPanel true");
        auto* menu = h->find<pet::UIDragMenu>();
        bool music = std::string(row.slider) == "MusicSlider";
        pf::ui::Slider& slider = *(music ? menu->MusicSlider : menu->SoundSlider);
        pf::ui::Image& icon = *(music ? menu->MusicButton : menu->SoundButton);
        pf::AudioSource& audio = *(music ? menu->MusicAudio : menu->SoundAudio);
        // The swipe below starts at the right end of the track, so it only catches the handle if
        // the slider stands at full.
        ASSERT_FLOAT_EQ(slider.value(), 1);
        auto r = pf::ui::screenRectOf(slider.gameObject());
        ASSERT_TRUE(r.has_value());
        float y = r->y + r->height / 2;

        // Ends 40 pixels before the track begins, so the value has to stop at 0 and not go
        // negative.
        h->swipe({r->x + r->width, y}, {r->x - 40, y}, 0.3f);  // the handle, from the end past the start
        EXPECT_FLOAT_EQ(slider.value(), 0);
        EXPECT_EQ(icon.sprite, row.off);
        // The fallback of 1 makes a key that was never saved fail the check instead of passing as
        // 0.
        EXPECT_FLOAT_EQ(h->engine().prefs().getFloat(row.key, 1), 0);
        EXPECT_FLOAT_EQ(audio.volume, 0);

        h->tap(r->x + r->width * 0.5f, y);
        EXPECT_NEAR(slider.value(), 0.5f, 1e-3f);
        EXPECT_EQ(icon.sprite, row.on);
        EXPECT_NEAR(h->engine().prefs().getFloat(row.key, 1), 0.5f, 1e-3f);
        EXPECT_NEAR(audio.volume, 0.5f, 1e-3f);
    }
    // A new visit starts from what was saved.
    h->engine().scenes().loadNow("PuzzleMenu");
    h->frames(2);
    // The scene was reloaded in the engine of the last row, which moved the sound slider, so that
    // is the one to look at.
    EXPECT_NEAR(h->find<pet::UIDragMenu>()->SoundSlider->value(), 0.5f, 1e-3f);
}

TEST_F(PuzzleTest, EachPictureAdvertisesItsApp) {
    struct Case {
        std::string picture;
        int32_t app;
    };
    // Several pictures can share an app, as 10 and 11 do. -1 means none: numbers outside the
    // range, names that are not numbers, and "09", which is not taken for 9.
    const Case cases[] = {{"1", 0},  {"2", 0},   {"3", 1},   {"6", 2},   {"9", 3},  {"10", 4},  {"11", 4},
                          {"12", 5}, {"44", 21}, {"45", 21}, {"46", -1}, {"0", -1}, {"09", -1}, {"Panda", -1}};
    for (const Case& c : cases) EXPECT_EQ(pet::promotedAppForPicture(c.picture), c.app) << c.picture;

    boot("PuzzleMenu");
    h->clickUi("EnterGame 9");
    h->frames(3);
    ASSERT_EQ(active(), "PuzzleGame");
    auto* ui = h->find<pet::UIPuzzleGame>();
    EXPECT_EQ(ui->IconId, 3);
    EXPECT_EQ(ui->LinkUrl, "market://details?id=" + std::string(pet::promotedApp(3).packageId));
    EXPECT_EQ(ui->GameName, pet::promotedApp(3).title);

    h->engine().prefs().setString(pet::keys::PuzzleTextureName, "Panda");
    // Cleared by hand, so that finding them unchanged afterwards shows GetLinkID() leaves them
    // alone for a picture with no app; just the link falls back to a default.
    ui->IconId = 0;
    ui->GameName.clear();
    ui->GetLinkID();
    EXPECT_EQ(ui->IconId, 0);
    EXPECT_EQ(ui->GameName, "");
    EXPECT_EQ(ui->LinkUrl, "market://details?id=com.petapp.talkingpet");
}

TEST_F(PuzzleTest, PlacingEveryPieceSolvesThePictureAndOffersItsApp) {
    boot("PuzzleMenu");
    h->clickUi("EnterGame 12");
    h->frames(3);
    ASSERT_EQ(active(), "PuzzleGame");
    pf::kits::PicturePuzzle& b = board();
    ASSERT_EQ(b.cellCount(), 9);
    ASSERT_FALSE(b.isSolved());
    int drags = 0;
    // Fills the cells in order. Those before the current one already hold their own piece, so a
    // piece that is out of place can only be further on.
    for (int cell = 0; cell < b.cellCount(); ++cell) {
        if (b.pieceAt(cell) == cell) continue;
        // The search has no end check: it relies on the missing piece lying at or after this cell,
        // which holds as long as a drag does not disturb the cells already filled.
        int from = cell;
        while (b.pieceAt(from) != cell) ++from;
        drag(from, cell);
        ++drags;
        EXPECT_EQ(b.pieceAt(cell), cell);
    }
    EXPECT_TRUE(b.isSolved());
    // Cells that were right from the deal were skipped, so the board must have counted the real
    // drags and nothing else.
    EXPECT_EQ(b.attempts(), drags);
    auto* ui = h->find<pet::UIPuzzleGame>();
    EXPECT_TRUE(ui->SuccessPanel->activeSelf());
    EXPECT_TRUE(ui->FireWorks->activeSelf());
    // Picture 12 belongs to app 5, whose title and icon the success panel has to show.
    EXPECT_EQ(ui->GameNameText->text, pet::promotedApp(5).title);
    EXPECT_EQ(ui->GameIconImage->texture, ui->GameIcons[5]);
    h->clickUi("DownLoad");
    EXPECT_TRUE(h->log().contains(std::string(pet::promotedApp(5).packageId)));
}

TEST_F(PuzzleTest, APieceDroppedOffTheBoardGoesBackAndPausingStopsTheClock) {
    boot("PuzzleGame");
    pf::kits::PicturePuzzle& b = board();
    int before = b.pieceAt(0);
    auto rect = b.getComponent<pf::ui::UIRect>()->screenRect();
    // Starts 10 pixels inside the board's top left corner, in cell 0, and lets go near the bottom
    // edge of the screen, off the board. A drop there neither moves a piece nor counts as an
    // attempt.
    h->swipe({rect->x + 10, rect->y + rect->height - 10}, {rect->x + 10, 5}, 0.2f);
    EXPECT_EQ(b.pieceAt(0), before);
    EXPECT_EQ(b.attempts(), 0);
    // The peek picture over the board takes the drag.
    h->clickUi("ShowPeek");
    int second = b.pieceAt(1);
    // The same drag would move a piece if the board got it, so unchanged cells show that the peek
    // picture took the pointer.
    drag(0, 1);
    EXPECT_EQ(b.pieceAt(1), second);
    EXPECT_EQ(b.attempts(), 0);
    h->find<pet::UIPuzzleGame>()->HidePeek();

    h->clickUi("PauseGame");
    float left = b.timeLeft();
    h->seconds(5);
    // Five seconds pass for the engine while the puzzle's clock stands still.
    EXPECT_FLOAT_EQ(b.timeLeft(), left);
    h->clickUi("ResumeGame");
    h->seconds(1);
    EXPECT_LT(b.timeLeft(), left);
}

TEST_F(PuzzleTest, TheTimeRunningOutShowsTheFailedPanelAndResetDealsAgain) {
    boot("PuzzleGame");
    pf::kits::PicturePuzzle& b = board();
    // The limit lies beyond the time allowed for the puzzle; reaching it would mean that the clock
    // never ran out.
    ASSERT_TRUE(h->runUntil([&] { return b.finished(); }, 200));
    auto* ui = h->find<pet::UIPuzzleGame>();
    EXPECT_TRUE(ui->FailedPanel->activeSelf());
    // finished() says the round is over, not that it was won, so the two have to be told apart.
    EXPECT_FALSE(b.isSolved());
    h->clickUi("ResetGame");
    EXPECT_FALSE(ui->FailedPanel->activeSelf());
    EXPECT_FALSE(b.finished());
    // The full time is back, give or take what has run since the reset.
    EXPECT_NEAR(b.timeLeft(), b.TimeToFinishInSeconds, 0.1f);
}

TEST_F(PuzzleTest, APictureNameThatLeavesTheFolderOrNamesNothingShowsThePanda) {
    const char* names[] = {"../../etc/passwd", "Nope", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        h.reset();
        // No scene is needed, as the picture is loaded straight from the saved name. The new
        // engine also starts a new log, so the message has to come from this name.
        h = std::make_unique<Headless>();
        h->engine().prefs().setString(pet::keys::PuzzleTextureName, name);
        auto picture = pet::loadPuzzlePicture();
        // Stops here on null, as the next check reads through the pointer.
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture->name.find("Panda"), std::string::npos);
        EXPECT_TRUE(h->log().contains("showing Panda"));
    }
}

}  // namespace
