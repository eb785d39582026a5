// Dress-up: the first start, wearing, replacing and taking off items per category with the
// exclusions and pull-ins between categories, buying, the per-pet wardrobe across a restart,
// and the faults of older saves and contradictory content.
#include "collection/Swapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/SelectPlayer.h"
#include "platform/render/render.h"
#include "tests/collection/collection_fixture.h"

namespace collection_test {
namespace {

using pet::ClothItem;
using pet::ClothSystem;
using pet::Swapper;

// A pet with four categories of plain pieces:
//   0 "Hat": piece A (items 0 "A0" free, 1 "A1" 50), piece B (item 2 "B0" 80)
//   1 "Collar": piece C (items 0 free, 1 30), worn from the start
//   2 "Scarf": piece S (item 0 free), takes the collar off
//   3 "Cape": piece K (item 0 free), pulls the collar in
class SwapperTest : public CollectionTest {
protected:
    struct Built {
        Swapper* swapper;
        std::map<std::string, pf::GameObject*> pieces;
    };

    ClothItem piece(pf::GameObject& pet, const std::string& name, std::vector<std::pair<std::string, int32_t>> items) {
        pf::GameObject& go = h->world().create(name, &pet);
        auto& r = go.add<pf::MeshRenderer>();
        r.materials = {std::make_shared<pf::Material>("plain")};
        ClothItem item;
        item.obj = go;
        item.renderer = r;
        for (auto& [n, price] : items) item.clothInfos.push_back({std::make_shared<pf::Material>(n), n, price});
        built.pieces[name] = &go;
        return item;
    }

    Swapper& make(const std::string& savePath, const std::function<void(std::vector<ClothSystem>&)>& edit = {}) {
        built.pieces.clear();
        // One batch, so that the pet wakes with its categories set.
        h->world().beginBuild();
        pf::GameObject& pet = h->world().create("Pet");
        std::vector<ClothSystem> c(4);
        c[0] = {"Hat", 3, false, {piece(pet, "A", {{"A0", 0}, {"A1", 50}}), piece(pet, "B", {{"B0", 80}})}, {}, {}};
        c[1] = {"Collar", 2, true, {piece(pet, "C", {{"C0", 0}, {"C1", 30}})}, {}, {}};
        c[2] = {"Scarf", 1, false, {piece(pet, "S", {{"S0", 0}})}, {1}, {}};
        c[3] = {"Cape", 1, false, {piece(pet, "K", {{"K0", 0}})}, {}, {1}};
        if (edit) edit(c);
        auto& s = pet.add<Swapper>();
        s.SavePath = savePath;
        s.Cloths = std::move(c);
        h->world().endBuild();
        h->frames(1);
        built.swapper = &s;
        return s;
    }
    bool on(const std::string& piece) { return built.pieces.at(piece)->activeSelf(); }
    std::string material(const std::string& piece) {
        return built.pieces.at(piece)->get<pf::MeshRenderer>()->materials.front()->name;
    }
    int32_t worn(const std::string& category) { return pref("P" + category); }

    Built built;
};

TEST_F(SwapperTest, FirstStartWearsTheDefaultsOnceAndMarksFreeFirstItems) {
    boot("");
    Swapper& s = make("P");
    EXPECT_EQ(pref("FirstLoadP"), 1);
    EXPECT_EQ(worn("Hat"), -1);
    EXPECT_EQ(pref("PHat0"), -1) << "a free first item is marked at first start";
    EXPECT_EQ(worn("Collar"), 0);
    EXPECT_EQ(pref("PCollar0"), 0);
    s.Begin();
    EXPECT_TRUE(on("C"));
    for (const char* p : {"A", "B", "S", "K"}) EXPECT_FALSE(on(p)) << p;
    // A second start writes nothing.
    pf::prefs().setInt("PHat", 2);
    make("P");
    EXPECT_EQ(worn("Hat"), 2);
}

TEST_F(SwapperTest, WearingReplacingAndTakingOffFollowTheRelations) {
    using Op = std::function<void(Swapper&)>;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> before;  // stored worn items
        Op op;
        std::vector<std::pair<std::string, int32_t>> after;
        std::vector<std::string> shown;  // pieces on after Begin()
    };
    auto open = [](int type, std::function<void(Swapper&)> then) {
        return [type, then](Swapper& s) {
            s.Init(type);
            then(s);
        };
    };
    auto confirm = [](Swapper& s) { s.ClickConfirm(); };
    auto takeOff = [](Swapper& s) { s.ClickDefault(); };
    const Case cases[] = {
        {"a hat", {}, open(0, confirm), {{"Hat", 0}, {"Collar", 0}}, {"A", "C"}},
        {"a hat of the second piece",
         {},
         open(0,
              [](Swapper& s) {
                  s.ChangeNext();
                  s.ChangeNext();
                  s.ClickConfirm();
              }),
         {{"Hat", 2}},
         {"B", "C"}},
        {"the scarf takes the collar off", {}, open(2, confirm), {{"Scarf", 0}, {"Collar", -1}}, {"S"}},
        {"taking the scarf off brings the collar back with item 0",
         {{"Scarf", 0}, {"Collar", -1}},
         open(2, takeOff),
         {{"Scarf", -1}, {"Collar", 0}},
         {"C"}},
        {"the cape pulls a bare collar in",
         {{"Collar", -1}},
         open(3, confirm),
         {{"Cape", 0}, {"Collar", 0}},
         {"K", "C"}},
        // Stored bare, the collar still shows: the scarf, not worn, puts what it excludes back on.
        {"taking the cape off takes the collar with it, and the cape (excluding nothing) falls back to item 0",
         {{"Cape", 0}, {"Collar", 1}},
         open(3, takeOff),
         {{"Cape", 0}, {"Collar", -1}},
         {"K", "C"}},
        {"taking off a hat, which excludes nothing, leaves item 0",
         {{"Hat", 1}},
         open(0, takeOff),
         {{"Hat", 0}},
         {"A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot("");
        Swapper& s = make("P");
        for (auto& [k, v] : c.before) pf::prefs().setInt("P" + k, v);
        c.op(s);
        for (auto& [k, v] : c.after) EXPECT_EQ(worn(k), v) << k;
        s.Begin();
        for (const char* p : {"A", "B", "C", "S", "K"}) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), p) != c.shown.end();
            EXPECT_EQ(on(p), expected) << "piece " << p;
        }
    }
}

TEST_F(SwapperTest, AVariantGivesItsPieceItsMaterialAndBrowsingWraps) {
    boot("");
    Swapper& s = make("P");
    s.Init(0);  // not worn: a preview of item 0
    EXPECT_EQ(s.CurrentIndex, 0);
    EXPECT_TRUE(on("A"));
    EXPECT_EQ(material("A"), "A0");
    s.ChangeNext();
    EXPECT_EQ(material("A"), "A1");
    s.ChangeNext();
    EXPECT_FALSE(on("A"));
    EXPECT_TRUE(on("B"));
    s.ChangeNext();
    EXPECT_EQ(s.CurrentIndex, 0) << "next on the last wraps to 0";
    s.ChangePrevious();
    EXPECT_EQ(s.CurrentIndex, 2) << "previous on 0 wraps to the last";
}

TEST_F(SwapperTest, BuyingTakesThePriceOnceAndWearsTheItem) {
    struct Case {
        int32_t coins;
        bool bought;
    };
    for (const Case& c : {Case{80, true}, Case{79, false}}) {
        SCOPED_TRACE(c.coins);
        boot("", {{"GameCoins", c.coins}});
        pf::GameObject& buy = h->world().create("Buy");
        pf::GameObject& wear = h->world().create("Wear");
        Swapper& s = make("P");
        s.BuyButton = buy;
        s.ConfirmButton = wear;
        s.Init(0);
        s.ChangeNext();
        s.ChangeNext();  // B0, 80 coins
        EXPECT_TRUE(buy.activeSelf());
        EXPECT_FALSE(wear.activeSelf());
        s.ClickBuy();
        EXPECT_EQ(coins(), c.bought ? 0 : c.coins);
        EXPECT_EQ(pref("PHat2", 0), c.bought ? 1 : 0);
        EXPECT_EQ(worn("Hat"), c.bought ? 2 : -1);
        EXPECT_EQ(pref("PUnlockHat", 0), c.bought ? 1 : 0);
        EXPECT_EQ(wear.activeSelf(), c.bought);
        // A second purchase takes nothing.
        pf::prefs().setInt("GameCoins", 500);
        s.ClickBuy();
        EXPECT_EQ(coins(), c.bought ? 500 : 420);
    }
}

TEST_F(SwapperTest, ShowingAFreeItemOwnsIt) {
    boot("");
    pf::GameObject& buy = h->world().create("Buy");
    Swapper& s = make("P");
    s.BuyButton = buy;
    s.Init(1);
    s.ChangeNext();  // C1, 30 coins: not owned
    EXPECT_EQ(pref("PCollar1", 0), 0);
    s.ChangePrevious();  // C0, free
    EXPECT_EQ(pref("PCollar0"), 1);
    EXPECT_FALSE(buy.activeSelf());
}

TEST_F(SwapperTest, FaultsAreMendedWithAWarning) {
    boot("");
    // Older saves: an item the category no longer has.
    pf::prefs().setInt("FirstLoadP", 1);
    pf::prefs().setInt("PHat", 9);
    Swapper& s = make("P", [](std::vector<ClothSystem>& c) {
        c[0].allNum = 7;             // disagrees with the pieces
        c[2].showCloth = {1, 5, 2};  // the collar is taken off and pulled in; 5 and itself do not exist
        c[3].hideCloth.clear();      // (the cape pulls the collar in)
        c[1].hideCloth = {3};        // the collar takes the cape off, which pulls the collar in
        c[0].clothItems[0].clothInfos[1].price = -40;
    });
    EXPECT_EQ(s.Cloths[0].allNum, 3);
    EXPECT_TRUE(s.Cloths[2].showCloth.empty()) << "exclusion wins; unknown numbers go";
    EXPECT_TRUE(s.Cloths[3].showCloth.empty()) << "a pull-in of a category that takes this one off goes";
    EXPECT_EQ(s.Cloths[0].clothItems[0].clothInfos[1].price, 0);
    EXPECT_TRUE(h->log().contains("says 7 items but holds 3"));
    EXPECT_TRUE(h->log().contains("both takes off and pulls in"));
    s.Begin();
    EXPECT_FALSE(on("A"));
    EXPECT_FALSE(on("B"));
    EXPECT_TRUE(h->log().contains("has no item 9"));
    s.Init(0);
    EXPECT_EQ(s.CurrentIndex, 0) << "opened as not worn";
    EXPECT_EQ(worn("Hat"), 9) << "the save is left as it is";
    s.Init(12);  // no such category
    EXPECT_EQ(s.CurrentClothesType, 0);
}

// ---- in the dress-up scene

class DressSceneTest : public CollectionTest {
protected:
    pet::SelectPlayer& screen() { return find<pet::SelectPlayer>(); }
    Swapper& swapper(int pet) { return *screen().playerSwappers[static_cast<size_t>(pet)]; }
};

TEST_F(DressSceneTest, TheSwitchWearsAndTakesOffAndEachPetKeepsItsWardrobeAcrossARestart) {
    boot("DressScene", {{"GameCoins", 1000}, {"CurrentDog", 2}, {"StateDog_2", 1}});
    h->clickUi("ShowClothPanel");
    h->clickUi("ClickClothes 2");  // glasses: "None" first
    h->clickUi("ChangeNext");
    ASSERT_TRUE(shown("ClickBuy"));
    h->clickUi("ClickBuy");
    EXPECT_EQ(coins(), 850);
    EXPECT_EQ(pref("Dog2Glasses"), 1);
    // Bought means worn; the switch still stands at not worn, so it saves the item as worn.
    ASSERT_TRUE(shown("ClickConfirm"));
    h->clickUi("ClickConfirm");
    EXPECT_EQ(pref("Dog2Glasses"), 1);
    EXPECT_FLOAT_EQ(screen().usl->value(), 0);
    EXPECT_EQ(screen().usp->sprite, "SwitchOn");
    // Now at worn: taking off a category that excludes nothing falls back to its "None".
    h->clickUi("ClickConfirm");
    EXPECT_EQ(pref("Dog2Glasses"), 0);
    EXPECT_EQ(screen().usp->sprite, "SwitchOff");
    h->clickUi("ClickConfirm");
    EXPECT_EQ(pref("Dog2Glasses"), 1);
    h->clickUi("HideClothPanel");

    boot("DressScene", {}, true);
    EXPECT_EQ(pref("Dog2Glasses"), 1);
    EXPECT_NE(swapper(2).dumpState().find("\"Glasses\":\"Black Glasses\""), std::string::npos)
        << swapper(2).dumpState();
    // A pet's first-start keys are written when it is first shown.
    screen().ClickPlayer("0");
    EXPECT_EQ(pref("Dog0Glasses"), -1) << "another pet's wardrobe is its own";
}

TEST_F(DressSceneTest, AnItemNotOwnedCannotBeWornThroughTheSwitch) {
    boot("DressScene", {{"GameCoins", 0}});
    screen().ClickClothes("2");
    screen().ChangeNext();  // black glasses, 150 coins
    screen().ClickConfirm();
    EXPECT_EQ(pref("Dog0Glasses"), -1);
    EXPECT_TRUE(h->log().contains("is not owned; nothing worn"));
    h->clickUi("ClickBuy");
    EXPECT_TRUE(shown("NoCoinPanel"));
    EXPECT_EQ(coins(), 0);
}

}  // namespace
}  // namespace collection_test
