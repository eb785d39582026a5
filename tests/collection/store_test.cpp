// The pet store and the loaders: buying and selecting variants, the store's videos, and the
// bought variant (with its own wardrobe) in the home scene; older saves naming variants that
// do not exist.
#include <gtest/gtest.h>

#include "collection/DogStore.h"
#include "collection/LoadDogs.h"
#include "collection/Swapper.h"
#include "pethome/PlayerAniController.h"
#include "platform/kits/carousel.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"
#include "tests/collection/collection_fixture.h"

namespace collection_test {
namespace {

using pet::DogStoreItem;
using pf::ads::AdKind;
using pf::ads::UserAction;

// The number given to item() counts variants from 0, as in the StateDog_ keys. homeSkin() returns
// an empty string when the model has no body, so a comparison with a skin name then fails instead
// of crashing.
class StoreTest : public CollectionTest {
protected:
    DogStoreItem& item(int i) {
        pf::GameObject* go = h->world().find("Item" + std::to_string(i));
        EXPECT_NE(go, nullptr);
        return *go->get<DogStoreItem>();
    }
    bool on(const pf::Ref<pf::GameObject>& o) { return o->activeSelf(); }
    // The home pet's skin: the material of its body.
    std::string homeSkin() {
        auto* pet = h->find<pet::PlayerAniController>();
        pf::Transform* body = pet->transform().find("player_skin/Body");
        return body ? body->gameObject().get<pf::MeshRenderer>()->materials.front()->name : "";
    }
};

TEST_F(StoreTest, EntriesShowTheirStoredState) {
    // One entry for each kind of state: 2 is selected, 1 is owned, a missing key (variant 2) is
    // locked, and 5 is none of these.
    boot("PlayerStore", {{"StateDog_0", 2}, {"StateDog_1", 1}, {"StateDog_3", 5}});
    DogStoreItem& selected = item(0);
    EXPECT_TRUE(on(selected.SelectSprite));
    EXPECT_FALSE(on(selected.SelectBtn));
    EXPECT_TRUE(on(item(1).SelectBtn));
    EXPECT_FALSE(on(item(1).lockSprite));
    EXPECT_TRUE(on(item(2).UnlockBtn));
    EXPECT_TRUE(on(item(2).lockSprite));
    // An unknown state leaves the entry as the scene made it.
    EXPECT_TRUE(h->log().contains("variant 3 has unknown state 5"));
}

TEST_F(StoreTest, BuyingAVariantCostsItsPriceAndDoesNotSelectIt) {
    struct Case {
        int32_t coins;
        bool bought;
    };
    // The price is 500, so the two rows are exactly enough and one coin short.
    for (const Case& c : {Case{500, true}, Case{499, false}}) {
        SCOPED_TRACE(c.coins);
        boot("PlayerStore", {{"GameCoins", c.coins}, {"StateDog_0", 2}});
        // The number after # counts from 1 while variants count from 0, so "#3" is the button of
        // variant 2 and the purchase is stored in StateDog_2.
        h->clickUi("UnlockDog #3");
        EXPECT_EQ(coins(), c.bought ? 0 : c.coins);
        EXPECT_EQ(pref("StateDog_2", 0), c.bought ? 1 : 0);
        EXPECT_EQ(pref("CurrentDog", 0), 0);
        EXPECT_EQ(on(item(2).SelectBtn), c.bought);
        EXPECT_EQ(shown("NoEnoughCoinPanel"), !c.bought) << "no video without an ad manager";
        EXPECT_EQ(find<pet::DogStore>().coinsLbl->text, std::to_string(c.bought ? 0 : c.coins));
    }
}

TEST_F(StoreTest, SelectingAVariantHandsTheMarkOver) {
    // Variant 3 is the one selected in both rows. A "previous" of 3 therefore means that no other
    // entry is expected to change, and the check of the old entry is skipped.
    struct Case {
        std::optional<int32_t> current;  // stored "CurrentDog"
        int32_t previous;                // whose entry goes back to owned
    };
    for (const Case& c : {Case{1, 1}, Case{std::nullopt, 3}}) {
        SCOPED_TRACE(c.current.value_or(-1));
        // Variant 1 carries the selected mark in both rows, but only the row with a stored
        // CurrentDog expects it to fall back to 1.
        std::map<std::string, int32_t> ints{{"StateDog_1", 2}, {"StateDog_3", 1}};
        if (c.current) ints["CurrentDog"] = *c.current;
        boot("PlayerStore", ints);
        // The last entry starts below the list's viewport, where a tap does not reach it.
        find<pf::kits::ScrollList>().scrollToItem(3);
        // A frame has to pass so that the scrolled position is in effect before the tap is aimed.
        h->frames(1);
        h->clickUi("SelectDog #4");
        EXPECT_EQ(pref("StateDog_3"), 2);
        EXPECT_EQ(pref("CurrentDog"), 3);
        if (c.previous != 3) {
            EXPECT_EQ(pref("StateDog_" + std::to_string(c.previous)), 1);
            EXPECT_TRUE(on(item(c.previous).SelectBtn));
        }
        EXPECT_TRUE(on(item(3).SelectSprite));
        auto& store = find<pet::DogStore>();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(store.dogs[static_cast<size_t>(i)]->activeSelf(), i == 3) << i;
    }
}

TEST_F(StoreTest, ALockedVariantIsNotSelected) {
    boot("PlayerStore", {{"StateDog_0", 2}});
    // Called directly, because a locked entry offers its unlock button instead. SelectDog has to
    // check the state itself and write neither key.
    item(2).SelectDog();
    EXPECT_EQ(pref("CurrentDog", 0), 0);
    EXPECT_EQ(pref("StateDog_2", 0), 0);
}

TEST_F(StoreTest, CompletedVideosPayAndLeaveTheOfferOpen) {
    boot("PlayerStore", {{"GameCoins", 0}, {"StateDog_0", 2}});
    net().setFill(false);
    net().setFill(true, AdKind::RewardedVideo);
    net().setUserAction(UserAction::Complete, AdKind::RewardedVideo);
    ads();
    // The store needs a frame to notice that a video is ready and show the button.
    h->frames(1);
    ASSERT_TRUE(shown("ShowVideoPanel")) << "the add-coin button shows while a video is ready";
    h->clickUi("ShowVideoPanel");
    // The second round presses ShowVideo without opening the panel again, which works only because
    // a paid video leaves the offer open. Two videos give 2 × 50 = 100.
    for (int i = 0; i < 2; ++i) {
        h->clickUi("ShowVideo");
        h->seconds(3);
    }
    EXPECT_EQ(coins(), 100);
    EXPECT_TRUE(shown("VideoPanel"));
    // The outcome is changed with the same offer still open, so the skipped video must leave the
    // total at 100.
    net().setUserAction(UserAction::Skip, AdKind::RewardedVideo);
    h->clickUi("ShowVideo");
    h->seconds(3);
    EXPECT_EQ(coins(), 100);
}

TEST_F(StoreTest, TheSelectedVariantAndItsOutfitAppearAtHome) {
    boot("PlayerStore", {{"GameCoins", 700}, {"StateDog_0", 2}});
    h->clickUi("UnlockDog #3");
    h->clickUi("SelectDog #3");
    ASSERT_EQ(pref("CurrentDog"), 2);
    // The wardrobe's keys start with its SavePath, "Dog2". Without this mark the home scene would
    // treat the wardrobe as new and its first start would write the defaults over the hat stored
    // on the next line. Both must be set before GameScene loads.
    pf::prefs().setInt("FirstLoadDog2", 1);
    pf::prefs().setInt("Dog2Hat", 1);  // a red beanie
    load("GameScene");
    auto& loader = find<pet::LoadDogs>();
    EXPECT_EQ(loader.loaded(), "Husky2");
    EXPECT_EQ(homeSkin(), "Husky2");
    auto* wardrobe = find<pet::PlayerAniController>().getComponent<pet::Swapper>();
    ASSERT_NE(wardrobe, nullptr);
    EXPECT_EQ(wardrobe->SavePath, "Dog2");
    EXPECT_NE(wardrobe->dumpState().find("\"Hat\":\"Red Beanie\""), std::string::npos) << wardrobe->dumpState();
    // The clothes keep their own material.
    pf::Transform* beanie = find<pet::PlayerAniController>().transform().find("player_skin/Body/Head/Beanie");
    ASSERT_NE(beanie, nullptr);
    EXPECT_TRUE(beanie->gameObject().activeSelf());
    EXPECT_EQ(beanie->gameObject().getInChildren<pf::MeshRenderer>()->materials.front()->name, "Beanie_Red");
}

TEST_F(StoreTest, AVariantThatNoLongerExistsKeepsTheLastValidLook) {
    // Variant 9 is beyond the four in the store. Each scene meets the same stored number and falls
    // back in its own way: home keeps the model's own skin, the store shows entry 0, and the
    // dress-up screen logs a warning.
    boot("GameScene", {{"CurrentDog", 9}});
    EXPECT_TRUE(h->log().contains("material Husky9"));
    EXPECT_EQ(homeSkin(), "Husky") << "the model's own skin";
    boot("PlayerStore", {{"CurrentDog", 9}});
    EXPECT_TRUE(find<pet::DogStore>().dogs[0]->activeSelf());
    boot("DressScene", {{"CurrentDog", 9}});
    EXPECT_TRUE(h->log().contains("stored pet 9 is not on this screen"));
}

TEST_F(StoreTest, ModelLoadersFallBackToTheFirstVariant) {
    boot("");
    // Only Dog0 is registered, so the request for Dog4 finds no model and has to fall back.
    // Templates outlive the boot, which is why the test clears them at its end.
    pf::Resources::addTemplate("Dog0", [](pf::World& w, pf::GameObject* parent) -> pf::GameObject& {
        pf::GameObject& dog = w.create("Dog0", parent);
        dog.add<pet::PlayerAniController>();
        return dog;
    });
    pf::prefs().setInt("CurrentDog", 4);
    // The host is built as one batch so that LoadDogs wakes with its children in place and
    // CurrentPlayerType already set. Outside a batch it could start before either was there.
    h->world().beginBuild();
    pf::GameObject& host = h->world().create("LoadDogs");
    h->world().create("S_audio", &host).add<pf::AudioSource>();
    h->world().create("Pos", &host);
    auto& loader = host.add<pet::LoadDogs>();
    loader.CurrentPlayerType = pet::LoadDogs::PlayerType::RealDog;
    h->world().endBuild();
    h->frames(1);
    ASSERT_NE(loader.loadedModel(), nullptr);
    // The suffix shows that the loader made an instance of the template.
    EXPECT_EQ(loader.loaded(), "Dog0(Clone)");
    EXPECT_TRUE(h->log().contains("no model Dog4; loading Dog0"));
    auto* c = loader.loadedModel()->get<pet::PlayerAniController>();
    // The loader also connects the new model to its surroundings: the position comes from the
    // host's child "Pos" and the sound from the audio source below the host.
    EXPECT_EQ(c->PlayerPos.get(), &host.transform().find("Pos")->gameObject());
    EXPECT_NE(c->AudioSet.get(), nullptr);
    pf::Resources::clearTemplates();
}

}  // namespace
}  // namespace collection_test
