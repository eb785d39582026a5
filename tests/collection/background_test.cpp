// The home scene's backgrounds: loading the stored one, the carousel's centre and price,
// buying and selecting, picture mode, and numbers that point nowhere.
#include <gtest/gtest.h>

#include "collection/UISelectBG.h"
#include "platform/kits/carousel.h"
#include "platform/render/render.h"
#include "tests/collection/collection_fixture.h"

namespace collection_test {
namespace {

using pet::CenterEnter;
using pet::UISelectBG;

class BackgroundTest : public CollectionTest {
protected:
    UISelectBG& panel() { return find<UISelectBG>(); }
    std::string surroundings() {
        pf::GameObject* s = panel().currentScene.get();
        return s ? s->name : "";
    }
    // Opens the panel and brings background `i` to the carousel's centre.
    void centre(int i) {
        if (!panel().bgPanel->activeSelf()) h->clickUi("ShowBGPanel");
        h->frames(1);
        panel().uiCenter->centerOn(i);
        ASSERT_TRUE(h->runUntil([&] { return panel().uiCenter->wheel()->isSettled(); }, 3));
        h->frames(2);
    }
};

TEST_F(BackgroundTest, TheStoredBackgroundLoadsAndAMissingOneFallsBackToTheFirst) {
    struct Case {
        int32_t stored;
        const char* loaded;
        int32_t after;
    };
    const Case cases[] = {
        {0, "LivingRoom(Clone)", 0}, {2, "Beach(Clone)", 2}, {7, "LivingRoom(Clone)", 0}, {-3, "LivingRoom(Clone)", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        boot("GameScene", {{"SelectBG", c.stored}});
        EXPECT_EQ(surroundings(), c.loaded);
        EXPECT_EQ(pref("SelectBG"), c.after);
        EXPECT_EQ(panel().currentScene->transform().parent(), &h->world().find("Environment")->transform());
    }
}

TEST_F(BackgroundTest, FreeBackgroundsAreOwnedFromTheStart) {
    boot("GameScene");
    EXPECT_EQ(pref("OutDoorLock0"), 1);
    EXPECT_EQ(pref("OutDoorLock1", 0), 0);
    EXPECT_FALSE(panel().lockObj[0]->activeSelf());
    EXPECT_TRUE(panel().lockObj[1]->activeSelf());
}

TEST_F(BackgroundTest, TheCentredItemIsEnlargedPricedAndOfferedToBuyOrSelect) {
    boot("GameScene");
    centre(0);
    EXPECT_EQ(panel().centerEnter->centerId, "0");
    EXPECT_EQ(panel().pricelbl->text, "0");
    EXPECT_TRUE(panel().SelectBtn->activeSelf());
    EXPECT_FALSE(panel().BuyBtn->activeSelf());
    centre(2);
    EXPECT_EQ(panel().centerEnter->centerId, "2");
    EXPECT_EQ(panel().pricelbl->text, "500");
    EXPECT_FALSE(panel().SelectBtn->activeSelf());
    EXPECT_TRUE(panel().BuyBtn->activeSelf());
    pf::Transform& row = panel().uiCenter->transform();
    EXPECT_NEAR(row.find("2")->localScale().x, 1.15f, 1e-3f);
    EXPECT_FLOAT_EQ(row.find("0")->localScale().x, 1) << "back to 1 once it left";
}

TEST_F(BackgroundTest, TheEnlargementFallsWithTheDistanceFromTheCentre) {
    const std::pair<float, float> cases[] = {{0, 1.15f}, {0.5f, 1.06f}, {-0.5f, 1.06f}, {1, 1}, {3, 1}};
    for (auto [offset, scale] : cases) EXPECT_NEAR(CenterEnter::scaleAt(offset), scale, 1e-5f) << offset;
}

TEST_F(BackgroundTest, BuyingTakesThePriceAndSelectingLoadsTheSurroundings) {
    struct Case {
        int32_t coins;
        bool bought;
    };
    for (const Case& c : {Case{300, true}, Case{299, false}}) {
        SCOPED_TRACE(c.coins);
        boot("GameScene", {{"GameCoins", c.coins}});
        centre(1);
        h->clickUi("BuyButtonClick");
        EXPECT_EQ(coins(), c.bought ? 0 : c.coins);
        EXPECT_EQ(pref("OutDoorLock1", 0), c.bought ? 1 : 0);
        EXPECT_EQ(pref("SelectBG", 0), 0) << "buying does not select";
        EXPECT_EQ(shown("BGNoCoinPanel"), !c.bought);
        if (!c.bought) continue;
        EXPECT_FALSE(panel().lockObj[1]->activeSelf());
        h->clickUi("SelectBtnClick");
        h->frames(1);
        EXPECT_EQ(pref("SelectBG"), 1);
        EXPECT_EQ(surroundings(), "Garden(Clone)");
        EXPECT_EQ(h->world().find("LivingRoom(Clone)"), nullptr) << "the old surroundings are gone";
        EXPECT_FALSE(panel().bgPanel->activeSelf());
    }
}

TEST_F(BackgroundTest, SelectingTheStoredOneKeepsItAndBadNumbersChangeNothing) {
    boot("GameScene", {{"OutDoorLock2", 1}});
    pf::GameObject* room = panel().currentScene.get();
    panel().SelectBG("0");
    EXPECT_EQ(panel().currentScene.get(), room) << "no reload";
    for (const char* bad : {"3", "-1", "x", ""}) {
        panel().SelectBG(bad);
        EXPECT_EQ(pref("SelectBG", 0), 0) << bad;
        EXPECT_EQ(panel().currentScene.get(), room) << bad;
    }
    EXPECT_TRUE(h->log().contains("no background \"3\""));
    panel().SelectBG("1");  // not owned
    EXPECT_EQ(pref("SelectBG", 0), 0);
    panel().SelectBG("2");
    h->frames(1);
    EXPECT_EQ(surroundings(), "Beach(Clone)");
}

TEST_F(BackgroundTest, WithTooFewCoinsOnlyAReadyVideoIsOffered) {
    for (bool videoReady : {true, false}) {
        SCOPED_TRACE(videoReady);
        boot("GameScene", {{"GameCoins", 0}});
        net().setFill(videoReady, pf::ads::AdKind::RewardedVideo);
        net().setUserAction(pf::ads::UserAction::Complete, pf::ads::AdKind::RewardedVideo);
        ads();
        centre(1);
        h->clickUi("BuyButtonClick");
        EXPECT_EQ(shown("BGVideoPanel"), videoReady);
        EXPECT_EQ(shown("BGNoCoinPanel"), !videoReady);
        if (!videoReady) continue;
        h->clickUi("ShowVideo");
        h->seconds(3);
        EXPECT_EQ(coins(), 50);
        EXPECT_EQ(panel().coinsLbl->text, "50");
    }
}

TEST_F(BackgroundTest, PictureModeShowsTheStoredPicture) {
    boot("");
    h->world().beginBuild();
    pf::GameObject& sprite = h->world().create("Picture");
    sprite.tag = "GameBG";
    auto& r = sprite.add<pf::SpriteRenderer>();
    auto& bg = h->world().create("UISelectBG").add<UISelectBG>();
    bg.loadObj = false;
    for (auto c : {pf::Color{1, 0, 0, 1}, pf::Color{0, 1, 0, 1}}) bg.SpriteSet.push_back(pf::Texture::solid(c));
    pf::prefs().setInt("SelectBG", 1);
    h->world().endBuild();
    h->frames(1);
    EXPECT_EQ(r.sprite, bg.SpriteSet[1]);
    bg.SelectBG("0");
    EXPECT_EQ(r.sprite, bg.SpriteSet[0]);
    bg.SelectBG("2");
    EXPECT_EQ(r.sprite, bg.SpriteSet[0]);
}

}  // namespace
}  // namespace collection_test
