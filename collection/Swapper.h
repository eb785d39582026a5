#pragma once
// A pet model's dress-up controller: categories of clothes, one item or none worn in each,
// kept in the preference store under this pet's own key prefix (`SavePath`). Wearing an item
// switches its piece of geometry on and gives one material slot of the piece the item's
// material, so colour variants share one piece. Categories can take others off while they
// are worn (`hideCloth`) or pull others on (`showCloth`).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace pet {

class SelectPlayer;

// One item: a colour variant of a piece.
struct ClothInfo {
    std::shared_ptr<pf::Material> material;
    std::string clothName;
    int32_t price = 0;  // coins; 0 = free
};

// A piece of geometry with its colour variants.
struct ClothItem {
    pf::Ref<pf::GameObject> obj;  // may be absent
    std::vector<pf::Ref<pf::GameObject>> objs;
    pf::Ref<pf::MeshRenderer> renderer;
    int32_t materialsId = 0;
    std::vector<ClothInfo> clothInfos;
};

// A category; its items are numbered from 0 across its pieces in order.
struct ClothSystem {
    std::string name;
    int32_t allNum = 0;
    bool defaultShow = false;
    std::vector<ClothItem> clothItems;
    std::vector<int32_t> hideCloth;
    std::vector<int32_t> showCloth;
};

class Swapper : public pf::Component {
public:
    bool IsOutDoor = false;
    std::vector<ClothSystem> Cloths;
    pf::Ref<pf::GameObject> ConfirmButton;
    pf::Ref<pf::GameObject> BuyButton;
    pf::Ref<pf::ui::Text> CoinLabel;
    std::string SavePath;
    pf::Ref<SelectPlayer> SelectSet;
    pf::Ref<pf::Animator> PlayerAni;
    std::shared_ptr<pf::AudioClip> JumpSound;
    int32_t CurrentClothesType = 0;
    int32_t CurrentIndex = 0;

    void Begin();
    void Jump();
    void Init(int32_t ClothesType);
    void ChangePrevious();
    void ChangeNext();
    void ClickConfirm();
    void ClickDefault();
    void ClickBuy();
    // Item `index` of a category's pieces; beyond the last, the first variant of the first
    // piece. Null only when the category has no variant at all.
    static const ClothInfo* GetClothInfo(const std::vector<ClothItem>& pieces, int32_t index);
    void SetClothesVisible(int32_t type, int32_t index);
    static void ChangeItem(std::vector<ClothItem>& pieces, int32_t index);
    void UpdateRelateCloth(int32_t clothType);
    void SetUIState();
    void UpdateUIState(int32_t state);

    // Whether the item on show in the open category is owned (free items count as owned).
    bool shownItemOwned() const;
    bool validCategory(int32_t type) const { return type >= 0 && type < static_cast<int32_t>(Cloths.size()); }

    std::string dumpState() const override;

private:
    void awake() override;
    void onEnable() override;

    void checkCategories();
    void firstStart();
    int32_t worn(int32_t type, int32_t fallback) const;
    void setWorn(int32_t type, int32_t value);

    bool checked_ = false;
};

}  // namespace pet
