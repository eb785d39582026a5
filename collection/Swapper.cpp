/*
 * Dresses a pet model from the preference store and lets the player browse, buy and wear items. On
 * awake the category data is mended, first-run values are stored and, with IsOutDoor set, Begin
 * puts the stored outfit on. Init opens one category; ChangeNext and ChangePrevious then move
 * CurrentIndex and preview that item on the model, while SetUIState picks the confirm or the buy
 * button. Browsing leaves the stored outfit alone: what is worn changes in the store through
 * ClickConfirm, ClickDefault and ClickBuy. CurrentClothesType and CurrentIndex link these calls,
 * so Init comes before browsing or buying.
 */
#include "collection/Swapper.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "collection/SelectPlayer.h"
#include "collection/registration_internal.h"
#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

void registerSwapperOperations() {
    // Function-local static: the table is built on the first call and reused by later ones.
    static const pf::Methods<Swapper> kMethods{"Swapper",
                                               {{"Begin", &Swapper::Begin},
                                                {"Jump", &Swapper::Jump},
                                                {"Init", &Swapper::Init},
                                                {"ChangePrevious", &Swapper::ChangePrevious},
                                                {"ChangeNext", &Swapper::ChangeNext},
                                                {"ClickConfirm", &Swapper::ClickConfirm},
                                                {"ClickDefault", &Swapper::ClickDefault},
                                                {"ClickBuy", &Swapper::ClickBuy}}};
}

namespace {

// Counts the item numbers a category has: pieces with 3 and 2 variants give 5, numbered 0 to 4.
int32_t variantCount(const std::vector<ClothItem>& pieces) {
    int32_t n = 0;
    for (const ClothItem& p : pieces) n += static_cast<int32_t>(p.clothInfos.size());
    return n;
}

// Replaces one slot of a renderer's material list, read and written back as a whole.
void setSlot(pf::MeshRenderer* r, int32_t slot, const std::shared_ptr<pf::Material>& material) {
    if (!r) return;
    std::vector<std::shared_ptr<pf::Material>> list = r->materials;
    if (slot < 0 || slot >= static_cast<int32_t>(list.size())) {
        pf::log::warning("Swapper: {} has no material slot {}", r->gameObject().name, slot);
        return;
    }
    list[static_cast<size_t>(slot)] = material;
    r->materials = std::move(list);
}

}  // namespace

// ---- set-up

void Swapper::awake() {
    // The order matters: firstStart looks at prices that checkCategories may correct, and Begin
    // reads both the mended relations and the worn values firstStart stores.
    checkCategories();
    firstStart();
    if (IsOutDoor) Begin();
}

void Swapper::onEnable() {
    // The first enable follows awake, which has put the outfit on already.
    if (IsOutDoor && checked_) Begin();
}

// The scene's categories are data: numbers that point nowhere, relations that contradict each
// other and counts that disagree with the pieces are mended here, once, with a warning each.
void Swapper::checkCategories() {
    const int32_t count = static_cast<int32_t>(Cloths.size());
    for (int32_t i = 0; i < count; ++i) {
        ClothSystem& c = Cloths[static_cast<size_t>(i)];
        const int32_t real = variantCount(c.clothItems);
        // Browsing wraps at allNum while GetClothInfo and ChangeItem count the variants
        // themselves. If the two disagreed, ChangeNext could stop on a number that no variant has.
        if (c.allNum != real) {
            pf::log::warning("Swapper {}: category \"{}\" says {} items but holds {}; using {}", SavePath, c.name,
                             c.allNum, real, real);
            c.allNum = real;
        }
        for (ClothItem& piece : c.clothItems)
            for (ClothInfo& info : piece.clothInfos)
                if (info.price < 0) {
                    pf::log::warning("Swapper {}: \"{}\" has price {}; selling it for 0", SavePath, info.clothName,
                                     info.price);
                    // ClickBuy books the price as AddGameCoins(-price), so a price of -5 would
                    // hand out 5 coins. At 0 the item follows the rules for free items.
                    info.price = 0;
                }
        // True from the predicate erases the number. With 3 categories and i = 1, the list {1, 2,
        // 5} shrinks to {2}: 1 is the category itself and 5 is out of range. Later code indexes
        // Cloths with what remains, without a further check.
        auto dropBad = [&](std::vector<int32_t>& list, const char* what) {
            std::erase_if(list, [&](int32_t k) {
                if (k >= 0 && k < count && k != i) return false;
                pf::log::warning("Swapper {}: category \"{}\" {} category {}, which is not another category; ignored",
                                 SavePath, c.name, what, k);
                return true;
            });
        };
        dropBad(c.hideCloth, "takes off");
        dropBad(c.showCloth, "pulls in");
        // Taking a category off and pulling it in at once cannot both hold: the exclusion wins.
        std::erase_if(c.showCloth, [&](int32_t k) {
            if (std::find(c.hideCloth.begin(), c.hideCloth.end(), k) == c.hideCloth.end()) return false;
            pf::log::warning("Swapper {}: category \"{}\" both takes off and pulls in \"{}\"; it takes it off",
                             SavePath, c.name, Cloths[static_cast<size_t>(k)].name);
            return true;
        });
    }
    // A pulls B in while B takes A off: wearing A would end up bare. A's pull-in goes.
    for (int32_t i = 0; i < count; ++i) {
        ClothSystem& c = Cloths[static_cast<size_t>(i)];
        // Example: category 0 has showCloth {2} and category 2 has hideCloth {0}. Category 0 loses
        // its 2, while category 2 keeps taking 0 off. Only such direct pairs are looked for, not
        // chains through a third category.
        std::erase_if(c.showCloth, [&](int32_t k) {
            const auto& hides = Cloths[static_cast<size_t>(k)].hideCloth;
            if (std::find(hides.begin(), hides.end(), i) == hides.end()) return false;
            pf::log::warning("Swapper {}: category \"{}\" pulls in \"{}\", which takes it off; the pull-in is ignored",
                             SavePath, c.name, Cloths[static_cast<size_t>(k)].name);
            return true;
        });
    }
    checked_ = true;
}

// Seeds the store once per SavePath; the FirstLoad flag makes later starts return at once, so the
// player's choices are not overwritten. Worn holds an item number or -1 for nothing worn, and
// Owned counts as owned for any value but 0.
void Swapper::firstStart() {
    auto& prefs = pf::prefs();
    if (prefs.getInt(keys::FirstLoad(SavePath), keys::FirstLoadDefault) != 0) return;
    for (const ClothSystem& c : Cloths) {
        if (c.defaultShow) {
            prefs.setInt(keys::Worn(SavePath, c.name), 0);
            prefs.setInt(keys::Owned(SavePath, c.name, 0), 0);
        } else {
            prefs.setInt(keys::Worn(SavePath, c.name), -1);
            // Null for a category without variants, which then stores 0. A free first item gets
            // -1, which the != 0 tests elsewhere read as owned.
            const ClothInfo* first = GetClothInfo(c.clothItems, 0);
            prefs.setInt(keys::Owned(SavePath, c.name, 0), first && first->price == 0 ? -1 : 0);
        }
    }
    prefs.setInt(keys::FirstLoad(SavePath), 1);
}

// Indexes Cloths directly, so the caller must pass a valid category. The relation lists qualify
// once checkCategories has run. The fallback is the caller's, because applying an outfit and
// opening a category use different defaults.
int32_t Swapper::worn(int32_t type, int32_t fallback) const {
    return pf::prefs().getInt(keys::Worn(SavePath, Cloths[static_cast<size_t>(type)].name), fallback);
}

void Swapper::setWorn(int32_t type, int32_t value) {
    pf::prefs().setInt(keys::Worn(SavePath, Cloths[static_cast<size_t>(type)].name), value);
}

// ---- showing

const ClothInfo* Swapper::GetClothInfo(const std::vector<ClothItem>& pieces, int32_t index) {
    // `passed` is the number of the current piece's first variant. With pieces of 3 and 2
    // variants, index 4 skips the first piece (passed = 3) and lands on 4 - 3 = 1, the second
    // variant of the second piece.
    int32_t passed = 0;
    for (const ClothItem& p : pieces) {
        const int32_t n = static_cast<int32_t>(p.clothInfos.size());
        if (index >= passed && index < passed + n) return &p.clothInfos[static_cast<size_t>(index - passed)];
        passed += n;
    }
    // Reached for an index outside the range, negative ones included. The result is then not the
    // item asked for, so callers that care about the range check it against allNum first.
    for (const ClothItem& p : pieces)
        if (!p.clothInfos.empty()) return &p.clothInfos.front();
    return nullptr;
}

// Switches each piece's object off and turns on just the one holding `index`. As -1 lies in no
// piece's range, passing it leaves the whole category off.
void Swapper::ChangeItem(std::vector<ClothItem>& pieces, int32_t index) {
    int32_t passed = 0;
    bool wearing = false;
    for (ClothItem& p : pieces) {
        if (pf::GameObject* o = p.obj.get()) o->setActive(false);
        const int32_t n = static_cast<int32_t>(p.clothInfos.size());
        if (!wearing && index >= passed && index < passed + n) {
            wearing = true;
            const ClothInfo& info = p.clothInfos[static_cast<size_t>(index - passed)];
            if (pf::GameObject* o = p.obj.get()) o->setActive(true);
            setSlot(p.renderer.get(), p.materialsId, info.material);
            // These extra objects get the same material in the same slot, but their active state
            // is left as it is.
            for (const auto& other : p.objs)
                if (pf::GameObject* o = other.get()) setSlot(o->get<pf::MeshRenderer>(), p.materialsId, info.material);
        }
        passed += n;
    }
}

void Swapper::SetClothesVisible(int32_t type, int32_t index) {
    if (!validCategory(type)) {
        pf::log::warning("Swapper {}: no category {}", SavePath, type);
        return;
    }
    ClothSystem& c = Cloths[static_cast<size_t>(type)];
    // An index out of range is reported and still passed on: ChangeItem finds no piece for it and
    // leaves the category bare. -1 is the regular way to ask for that, hence no warning.
    if (index < -1 || index >= c.allNum)
        pf::log::warning("Swapper {}: category \"{}\" has no item {}; nothing of it is worn", SavePath, c.name, index);
    ChangeItem(c.clothItems, index);
}

// Applies the stored outfit in category order, so a later category has the last word over what an
// earlier one put on. UpdateRelateCloth is not called here; ClickConfirm has already written the
// effect of the relations into the store.
void Swapper::Begin() {
    for (int32_t i = 0; i < static_cast<int32_t>(Cloths.size()); ++i) {
        const int32_t v = worn(i, keys::WornAppliedDefault);
        if (v == -1) {
            // With this category off, the ones it would cover are shown again: their stored item,
            // or item 0 where -1 is stored, since max(0, -1) is 0.
            ChangeItem(Cloths[static_cast<size_t>(i)].clothItems, -1);
            for (int32_t h : Cloths[static_cast<size_t>(i)].hideCloth)
                SetClothesVisible(h, std::max(0, worn(h, keys::WornAppliedDefault)));
        } else {
            SetClothesVisible(i, v);
        }
    }
    CurrentIndex = 0;
}

void Swapper::Jump() {
    if (pf::Animator* a = PlayerAni.get()) a->setTrigger("EnterGame");
}

// Shows a category's relations on the model without touching the store. Categories it takes off go
// bare; those it pulls in show their stored item, or item 0 if none is worn.
void Swapper::UpdateRelateCloth(int32_t clothType) {
    if (!validCategory(clothType)) return;
    const ClothSystem& c = Cloths[static_cast<size_t>(clothType)];
    for (int32_t h : c.hideCloth) ChangeItem(Cloths[static_cast<size_t>(h)].clothItems, -1);
    for (int32_t s : c.showCloth) SetClothesVisible(s, std::max(0, worn(s, keys::WornAppliedDefault)));
}

// ---- the item list

void Swapper::Init(int32_t ClothesType) {
    if (!validCategory(ClothesType)) {
        pf::log::warning("Swapper {}: no category {} to open", SavePath, ClothesType);
        return;
    }
    CurrentClothesType = ClothesType;
    const ClothSystem& c = Cloths[static_cast<size_t>(ClothesType)];
    CurrentIndex = worn(ClothesType, keys::WornOpenedDefault);
    if (CurrentIndex < -1 || CurrentIndex >= c.allNum) {
        // An older save may name an item this category no longer has: open it as not worn.
        pf::log::warning("Swapper {}: stored item {} of \"{}\" does not exist; showing it as not worn", SavePath,
                         CurrentIndex, c.name);
        CurrentIndex = -1;
    }
    SelectPlayer* screen = SelectSet.get();
    // The screen has to be told before -1 becomes 0, because afterwards "nothing worn" and "item 0
    // worn" look the same. The list then opens with item 0 as a preview.
    if (CurrentIndex == -1) {
        if (screen) screen->ChangeSliderStatus(false);
        CurrentIndex = 0;
    } else if (screen) {
        screen->ChangeSliderStatus(true);
    }
    SetClothesVisible(ClothesType, CurrentIndex);
    UpdateRelateCloth(ClothesType);
    SetUIState();
}

void Swapper::ChangeNext() {
    if (!validCategory(CurrentClothesType)) return;
    const int32_t all = Cloths[static_cast<size_t>(CurrentClothesType)].allNum;
    // Without this an empty category would let the index move to numbers that have no item.
    if (all <= 0) return;
    // Wraps at the end: with 5 items, 4 is followed by 0.
    CurrentIndex = CurrentIndex + 1 >= all ? 0 : CurrentIndex + 1;
    SetClothesVisible(CurrentClothesType, CurrentIndex);
    SetUIState();
}

void Swapper::ChangePrevious() {
    if (!validCategory(CurrentClothesType)) return;
    const int32_t all = Cloths[static_cast<size_t>(CurrentClothesType)].allNum;
    if (all <= 0) return;
    // Wraps the other way: with 5 items, 0 is followed by 4.
    CurrentIndex = CurrentIndex - 1 < 0 ? all - 1 : CurrentIndex - 1;
    SetClothesVisible(CurrentClothesType, CurrentIndex);
    SetUIState();
}

// Brings price label and buttons in line with CurrentIndex, so it has to run after each change of
// the index or of ownership. A category without variants hides both buttons.
void Swapper::SetUIState() {
    if (!validCategory(CurrentClothesType)) return;
    const ClothSystem& c = Cloths[static_cast<size_t>(CurrentClothesType)];
    const ClothInfo* info = GetClothInfo(c.clothItems, CurrentIndex);
    if (!info) {
        pf::log::warning("Swapper {}: category \"{}\" has no items", SavePath, c.name);
        if (pf::GameObject* b = ConfirmButton.get()) b->setActive(false);
        if (pf::GameObject* b = BuyButton.get()) b->setActive(false);
        return;
    }
    if (pf::ui::Text* label = CoinLabel.get()) label->text = std::to_string(info->price);
    const std::string key = keys::Owned(SavePath, c.name, CurrentIndex);
    int32_t state = pf::prefs().getInt(key, keys::OwnedDefault);
    // A free item is recorded as owned the first time it is shown, so it gets the confirm button
    // and never passes through a purchase.
    if (state == 0 && info->price == 0) {
        state = 1;
        pf::prefs().setInt(key, state);
    }
    UpdateUIState(state);
}

void Swapper::UpdateUIState(int32_t state) {
    const bool owned = state != 0;
    // Confirm and buy are opposites: one shows when owned, the other when not. setActive is called
    // only if the state differs.
    if (pf::GameObject* b = ConfirmButton.get(); b && b->activeSelf() != owned) b->setActive(owned);
    if (pf::GameObject* b = BuyButton.get(); b && b->activeSelf() == owned) b->setActive(!owned);
}

bool Swapper::shownItemOwned() const {
    if (!validCategory(CurrentClothesType)) return false;
    const ClothSystem& c = Cloths[static_cast<size_t>(CurrentClothesType)];
    const ClothInfo* info = GetClothInfo(c.clothItems, CurrentIndex);
    if (!info) return false;
    // Reads ownership without writing it, unlike SetUIState, so free items are tested by price
    // here.
    return info->price == 0 || pf::prefs().getInt(keys::Owned(SavePath, c.name, CurrentIndex), 0) != 0;
}

// ---- buying and wearing

void Swapper::ClickBuy() {
    if (!validCategory(CurrentClothesType)) return;
    const ClothSystem& c = Cloths[static_cast<size_t>(CurrentClothesType)];
    const ClothInfo* info = GetClothInfo(c.clothItems, CurrentIndex);
    if (!info) return;
    const std::string owned = keys::Owned(SavePath, c.name, CurrentIndex);
    if (pf::prefs().getInt(owned, keys::OwnedDefault) != 0) {
        // The buy button is hidden for owned items; a second purchase would only take coins.
        pf::log::warning("Swapper {}: \"{}\" is owned already; nothing bought", SavePath, info->clothName);
        SetUIState();
        return;
    }
    const int32_t price = info->price;
    // Having exactly the price is enough. With too few coins the screen is told and nothing is
    // stored.
    if (PlayerPrefsKey::GetGameCoins() < price) {
        if (SelectPlayer* screen = SelectSet.get()) screen->ShowAddCoin();
        return;
    }
    auto& prefs = pf::prefs();
    // Buying also wears the item: ownership and the worn number are stored together, and the
    // category's unlock counter goes up by one. SetUIState below then finds the item owned and
    // swaps the buttons.
    prefs.setInt(owned, 1);
    prefs.setInt(keys::Worn(SavePath, c.name), CurrentIndex);
    const std::string unlocked = keys::Unlocked(SavePath, c.name);
    prefs.setInt(unlocked, prefs.getInt(unlocked, keys::UnlockedDefault) + 1);
    PlayerPrefsKey::AddGameCoins(-price);
    SetUIState();
}

// Stores the previewed item along with its relations. Say it pulls in category 1 (stored -1) and
// takes off category 2 (stored 3): 1 becomes 0 and 2 becomes -1. A pulled-in category that already
// wears something keeps it. The model is not changed here.
void Swapper::ClickConfirm() {
    if (!validCategory(CurrentClothesType)) return;
    setWorn(CurrentClothesType, CurrentIndex);
    const ClothSystem& c = Cloths[static_cast<size_t>(CurrentClothesType)];
    for (int32_t s : c.showCloth)
        if (worn(s, keys::WornAppliedDefault) == -1) setWorn(s, 0);
    for (int32_t h : c.hideCloth) setWorn(h, -1);
}

// Undoes the open category in the store, leaving the model as it is. Categories it pulled in are
// stored as not worn too.
void Swapper::ClickDefault() {
    if (!validCategory(CurrentClothesType)) return;
    const ClothSystem& c = Cloths[static_cast<size_t>(CurrentClothesType)];
    setWorn(CurrentClothesType, -1);
    for (int32_t s : c.showCloth) setWorn(s, -1);
    // A category that takes nothing off goes back to its item 0 instead of staying at -1. One that
    // does stays off, and the categories it covered get item 0 where they had none.
    if (c.hideCloth.empty()) {
        setWorn(CurrentClothesType, 0);
        return;
    }
    for (int32_t h : c.hideCloth)
        if (worn(h, keys::WornAppliedDefault) == -1) setWorn(h, 0);
}

// ---- dumps

// What the pet wears (from the store) and what the model shows now (a preview may differ).
std::string Swapper::dumpState() const {
    nlohmann::json j;
    j["SavePath"] = SavePath;
    nlohmann::json wearing = nlohmann::json::object();
    nlohmann::json showing = nlohmann::json::object();
    for (int32_t i = 0; i < static_cast<int32_t>(Cloths.size()); ++i) {
        const ClothSystem& c = Cloths[static_cast<size_t>(i)];
        const int32_t v = pf::prefs().getInt(keys::Worn(SavePath, c.name), keys::WornAppliedDefault);
        // A stored number outside the category is dumped as null; GetClothInfo alone would name
        // the first item instead.
        const ClothInfo* info = v >= 0 && v < c.allNum ? GetClothInfo(c.clothItems, v) : nullptr;
        wearing[c.name] = info ? nlohmann::json(info->clothName) : nlohmann::json(nullptr);
        nlohmann::json shown(nullptr);
        for (const ClothItem& p : c.clothItems) {
            const pf::GameObject* o = p.obj.get();
            const pf::MeshRenderer* r = p.renderer.get();
            // Checks the whole hierarchy, so a piece under an inactive parent does not count as
            // shown.
            if (!o || !o->activeInHierarchy() || !r) continue;
            const auto& list = r->materials;
            const size_t slot = static_cast<size_t>(std::max(0, p.materialsId));
            // The variant is recognised by comparing material pointers in the piece's slot. If
            // several match, the last one is reported.
            for (const ClothInfo& ci : p.clothInfos)
                if (slot < list.size() && list[slot] == ci.material) shown = ci.clothName;
        }
        showing[c.name] = shown;
    }
    j["wearing"] = std::move(wearing);
    j["showing"] = std::move(showing);
    return j.dump();
}

}  // namespace pet
