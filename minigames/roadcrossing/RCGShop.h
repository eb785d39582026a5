#pragma once
// The character shop: unlock a character with coins of the app's balance, choose one.
#include <cstdint>
#include <string>
#include <vector>

#include "minigames/roadcrossing/Types.h"
#include "platform/core/world.h"
#include "platform/math/math.h"
#include "platform/ui/ui.h"

namespace pet::RoadCrossing {

class RCGGameController;

class RCGShop : public pf::Component {
public:
    int32_t coinsLeft = 0;
    pf::Ref<pf::ui::Text> coinsText;
    std::vector<Types::ShopItem> shopItems;
    int32_t currentItem = 0;
    std::string selectionKeyName = "CurrentPlayer";
    pf::Color unselectedColor{0.6f, 0.6f, 0.6f, 1};
    pf::Color selectedColor{1, 1, 1, 1};
    pf::Color errorColor{1, 0, 0, 1};
    // On the start screen a new choice takes the field at once.
    pf::Ref<RCGGameController> gameController;

    void UpdateItems();
    void BuyItem(int32_t itemNumber);
    void SelectItem(int32_t itemNumber);

private:
    void start() override;
    void showCoins();
};

}  // namespace pet::RoadCrossing
