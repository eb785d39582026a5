#pragma once
// The home scene's surroundings: a panel with a carousel of backgrounds, where the one that
// settles in the centre is enlarged and offered to buy or select. A background is either full
// 3D surroundings ("GameBG/Scene" + number, scene mode) or a picture on the sprite tagged
// "GameBG" (picture mode). The choice is kept in "SelectBG"; free backgrounds are owned at once.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "collection/RewardedVideo.h"
#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/kits/carousel.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace pet {

class UISelectBG;

// The carousel's centre: the item there is named by its background number and enlarged.
class CenterEnter : public pf::Component {
public:
    pf::Vec3 setVec{1.15f, 1.15f, 0};
    std::string centerId;
    pf::Ref<UISelectBG> selectBg;

    // The carousel's centre-zone reports (the trigger volume of the centre).
    void itemEntered(pf::GameObject& item);
    void itemStays(pf::GameObject& item, float offset);
    void itemLeft(pf::GameObject& item);
    // Listens to that carousel's centre zone.
    void listenTo(pf::kits::Carousel& carousel);

    // The enlargement at `offset` item spacings from the centre.
    static float scaleAt(float offset);

private:
    void start() override { setVec = {1.15f, 1.15f, 0}; }
};

class UISelectBG : public pf::Component, public IVideoAdsShowListener {
public:
    static inline const std::string kScenePrefix = "GameBG/Scene";

    pf::Ref<pf::SpriteRenderer> SpriteBG;
    pf::Ref<pf::GameObject> bgPanel;
    std::vector<std::shared_ptr<pf::Texture>> SpriteSet;
    pf::Ref<pf::ui::Image> DownButton;
    std::array<std::string, 2> TextureSet{"Unfold", "Fold"};  // sprite names: [0] unfolded, [1] folded
    pf::Ref<pf::Animator> UIMove;
    bool IsDown = false;
    pf::Ref<CenterEnter> centerEnter;
    bool loadObj = true;
    pf::Ref<pf::GameObject> environmentParent;
    pf::Ref<pf::GameObject> currentScene;
    std::vector<pf::Ref<pf::GameObject>> lockObj;
    std::vector<int32_t> prices;
    pf::Ref<pf::ui::Text> pricelbl;
    pf::Ref<pf::GameObject> SelectBtn;
    pf::Ref<pf::GameObject> BuyBtn;
    pf::Ref<pf::kits::Carousel> uiCenter;
    pf::Ref<pf::GameObject> VideoPanel;
    pf::Ref<pf::GameObject> NoEnoughCoinPanel;
    pf::Ref<pf::ui::Text> coinsLbl;  // optional

    void UpdateLockObj();
    void OnCenterFinshed();
    void SelectBG(std::string index);
    void SelectBtnClick();
    void BuyButtonClick();
    void NoEnoughCoin();
    void ShowVideo();
    void ShowVideoPanel();
    void HideVideoPanel();
    void HideNoCoinPanel();
    void UpdataCoinsLbl();
    void ShowBGPanel();
    void HideBGPanel();
    void ChangeState();

    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

    // Background `index` can be shown: its surroundings or picture exist (and, where prices
    // are set, it has one).
    bool exists(int32_t index) const;
    bool owned(int32_t index) const;
    std::string dumpState() const override;

private:
    void start() override;

    // The centred background's number; false (logged) when the centre holds none.
    bool centred(int32_t& index) const;
    void showBackground(int32_t index);
    void restoreBanner();

    rewarded::Ledger videos_;
};

}  // namespace pet
