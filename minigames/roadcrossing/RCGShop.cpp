/*
 * Sells and selects characters. Lock states and the chosen index live in the preferences, and the
 * coin balance is read and changed through PlayerPrefsKey. BuyItem charges for a locked item and
 * then selects it, while an unlocked one is selected at once; UpdateItems redraws the buttons from
 * the stored state.
 */
#include "minigames/roadcrossing/RCGShop.h"

#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/registration_internal.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"

namespace pet::RoadCrossing {

void registerRCGShopOperations() {
    static const pf::Methods<RCGShop> kMethods{
        "RCGShop",
        {{"UpdateItems", &RCGShop::UpdateItems}, {"BuyItem", &RCGShop::BuyItem}, {"SelectItem", &RCGShop::SelectItem}}};
}

void RCGShop::start() {
    coinsLeft = PlayerPrefsKey::GetGameCoins();
    showCoins();
    // Loaded before UpdateItems, which highlights the button at this index.
    currentItem = pf::prefs().getInt(selectionKeyName, currentItem);
    UpdateItems();
}

void RCGShop::showCoins() {
    if (auto* t = coinsText.get()) t->text = "Coins " + std::to_string(coinsLeft);
}

void RCGShop::UpdateItems() {
    for (size_t i = 0; i < shopItems.size(); ++i) {
        Types::ShopItem& item = shopItems[i];
        // A stored state wins over the scene's own value; above 0 means unlocked.
        item.lockState = pf::prefs().getInt(item.selectionKeyName, item.lockState);
        pf::GameObject* button = item.itemButton.get();
        if (!button) continue;
        auto* img = button->get<pf::ui::Image>();
        if (img) img->color = unselectedColor;
        for (pf::ui::Text* t : button->getAllInChildren<pf::ui::Text>(true)) {
            if (t->gameObject().name != "TextPrice") continue;
            t->text = item.lockState <= 0 ? std::to_string(item.costToUnlock) + " coins" : "";
            t->gameObject().setActive(item.lockState <= 0);
        }
        if (item.lockState > 0 && static_cast<int32_t>(i) == currentItem && img) img->color = selectedColor;
    }
}

void RCGShop::BuyItem(int32_t itemNumber) {
    if (itemNumber < 0 || itemNumber >= static_cast<int32_t>(shopItems.size())) {
        pf::log::warning("RCGShop: no item {}", itemNumber);
        return;
    }
    Types::ShopItem& item = shopItems[static_cast<size_t>(itemNumber)];
    if (item.lockState <= 0) {
        // Read again, as the balance may have changed since the shop opened.
        coinsLeft = PlayerPrefsKey::GetGameCoins();
        // With 40 coins and a cost of 50 nothing is charged and the earlier choice stays.
        if (coinsLeft < item.costToUnlock) {
            UpdateItems();
            return;
        }
        item.lockState = 1;
        pf::prefs().setInt(item.selectionKeyName, 1);
        coinsLeft -= item.costToUnlock;
        showCoins();
        PlayerPrefsKey::AddGameCoins(-item.costToUnlock);
    }
    SelectItem(itemNumber);
    UpdateItems();
}

void RCGShop::SelectItem(int32_t itemNumber) {
    currentItem = itemNumber;
    pf::prefs().setInt(selectionKeyName, itemNumber);
    // Paused, without score and not over is taken as the start screen; at other times the choice
    // is only saved.
    if (RCGGameController* gc = gameController.get(); gc && gc->isPaused && gc->score == 0 && !gc->isGameOver) {
        gc->currentPlayer = itemNumber;
        gc->SetPlayer(itemNumber);
    }
}

}  // namespace pet::RoadCrossing
