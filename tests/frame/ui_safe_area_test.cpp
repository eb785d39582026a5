// The usable part of the screen: the safe area less a banner asked for at the top or the bottom,
// and the rects kept on it (stretched over it, or a box centred in it).
#include <gtest/gtest.h>

#include "ads/MobileAdsManager.h"
#include "frame/UISafeArea.h"
#include "platform/ads/ads.h"
#include "tests/support/headless.h"

namespace {

enum class Banner { None, Top, Bottom };

void expectRect(const pf::Rect& got, const pf::Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-2f);
    EXPECT_NEAR(got.y, want.y, 1e-2f);
    EXPECT_NEAR(got.width, want.width, 1e-2f);
    EXPECT_NEAR(got.height, want.height, 1e-2f);
}

}  // namespace

TEST(UISafeAreaTest, KeepsToTheSafeAreaLessTheBanner) {
    struct Case {
        const char* name;
        int width, height;
        pf::Rect safe;
        Banner banner;
        pf::Rect usable;
    };
    // At 480 dpi a banner is 150 pixels high on a 1920-pixel-high screen, 270 on a 2340 one and
    // 96 on a 1080 one.
    const Case cases[] = {
        {"phone, no banner", 1080, 1920, {}, Banner::None, {0, 0, 1080, 1920}},
        {"phone, banner below", 1080, 1920, {}, Banner::Bottom, {0, 150, 1080, 1770}},
        {"phone, banner above", 1080, 1920, {}, Banner::Top, {0, 0, 1080, 1770}},
        // The banner counts from the screen's edge, over the notch's 90 pixels.
        {"notch, banner above", 1080, 2340, {0, 0, 1080, 2250}, Banner::Top, {0, 0, 1080, 2070}},
        {"turned, notch left, banner below", 2340, 1080, {90, 0, 2250, 1080}, Banner::Bottom, {90, 96, 2250, 984}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::HeadlessOptions o;
        o.screenWidth = c.width;
        o.screenHeight = c.height;
        testing_support::Headless h(o);
        h.engine().screen().safeArea = c.safe;
        h.world().create("AdsManager").add<pet::MobileAdsManager>();
        pet::MobileAdsManager* ads = pet::MobileAdsManager::Instance;
        ASSERT_NE(ads, nullptr);
        if (c.banner != Banner::None) ads->ShowBannerAds(c.banner == Banner::Top ? 1 : 7);
        expectRect(pet::UISafeArea::usableArea(), c.usable);
        expectRect(pet::UISafeArea::usableArea(false), h.engine().screen().safeAreaRect());

        // A stretched rect and a centred box under a full-screen canvas.
        pf::GameObject& canvasObj = h.world().create("Canvas");
        auto& canvas = canvasObj.add<pf::ui::Canvas>();
        canvas.referenceResolution = {static_cast<float>(c.width), static_cast<float>(c.height)};
        canvasObj.add<pf::ui::UIRect>().stretch();
        pf::GameObject& areaObj = h.world().create("Area", &canvasObj);
        areaObj.add<pf::ui::UIRect>().stretch();
        areaObj.add<pet::UISafeArea>();
        pf::GameObject& boxObj = h.world().create("Box", &canvasObj);
        auto& box = boxObj.add<pf::ui::UIRect>();
        box.sizeDelta = {200, 100};
        boxObj.add<pet::UISafeArea>().centre = true;
        h.frames(1);
        expectRect(*areaObj.get<pf::ui::UIRect>()->screenRect(), c.usable);
        expectRect(*box.screenRect(),
                   {c.usable.x + c.usable.width / 2 - 100, c.usable.y + c.usable.height / 2 - 50, 200, 100});
    }
}
