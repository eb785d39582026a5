// The home menu's kit buttons on the screens children use: every button with its caption lies
// inside the safe area, clear of the banner, and apart from every other button, on phones and
// tablets, upright and turned, with the banner at the top, at the bottom or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "homemenu/UIOutDoor.h"
#include "platform/ads/ads.h"
#include "tests/support/headless.h"
#include "tests/support/screen_shapes.h"

using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Builds a fresh headless home scene for each pairing of a screen shape with a banner placement,
// and measures the laid-out buttons in screen pixels. The banner flags are set on the menu before
// the first frames the test runs, and the layout gets one more second before anything is read.
// Each button's rectangle is widened to take in its caption, then tested against the safe area,
// the banner strip and the buttons after it in the list. The y axis points up, so a bottom banner
// starts at y 0.
enum class Banner { None, Top, Bottom };

// The tolerance widens the area, so a button flush with an edge passes despite float rounding: x =
// -0.005 still counts as inside an area starting at 0.
bool inside(const pf::Rect& r, const pf::Rect& area) {
    const float e = 1e-2f;
    return r.x >= area.x - e && r.y >= area.y - e && r.x + r.width <= area.x + area.width + e &&
           r.y + r.height <= area.y + area.height + e;
}

// Here the tolerance works the other way and shrinks the boxes, so neighbours that share an edge
// do not count as overlapping.
bool overlap(const pf::Rect& a, const pf::Rect& b) {
    const float e = 1e-2f;
    return a.x < b.x + b.width - e && b.x < a.x + a.width - e && a.y < b.y + b.height - e && b.y < a.y + a.height - e;
}

// Works on corners, since widths cannot be merged directly: {0, 0, 10, 10} and {5, -4, 10, 10}
// give {0, -4, 15, 14}.
pf::Rect unite(const pf::Rect& a, const pf::Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

struct Placed {
    std::string name;
    pf::Rect rect;  // the button and its caption, in screen pixels
};

// The kit's buttons (the widgets that take the pointer), each with the widgets under it.
std::vector<Placed> kitButtons(pf::World& world) {
    std::vector<Placed> out;
    pf::GameObject* root = world.find("UI Root");
    EXPECT_NE(root, nullptr);
    if (!root) return out;
    for (pf::ui::KitWidget* w : root->getAllInChildren<pf::ui::KitWidget>()) {
        if (!w->collider || !w->gameObject().activeInHierarchy()) continue;
        auto r = w->screenRect();
        EXPECT_TRUE(r.has_value()) << w->gameObject().name;
        // The missing rectangle has already been reported as a failure; skipping it avoids reading
        // an empty optional.
        if (!r) continue;
        pf::Rect all = *r;
        for (pf::ui::KitWidget* part : w->gameObject().getAllInChildren<pf::ui::KitWidget>())
            if (auto pr = part->screenRect()) all = unite(all, *pr);
        out.push_back({w->gameObject().name, all});
    }
    return out;
}

}  // namespace

TEST(HomeMenuLayoutTest, EveryButtonIsOnScreenClearOfTheBannerAndOfTheOthers) {
    for (const testing_support::ScreenShape& shape : testing_support::kScreenShapes) {
        for (Banner banner : {Banner::None, Banner::Top, Banner::Bottom}) {
            SCOPED_TRACE(testing::Message()
                         << shape.width << "x" << shape.height << " at " << shape.dpi << " dpi, safe " << shape.safe.x
                         << "," << shape.safe.y << " " << shape.safe.width << "x" << shape.safe.height << ", banner "
                         << static_cast<int>(banner));
            HeadlessOptions o;
            o.scene = "GameScene";
            o.screenWidth = shape.width;
            o.screenHeight = shape.height;
            o.dpi = shape.dpi;
            Headless h(o);
            h.engine().screen().safeArea = shape.safe;
            h.world().create("AdsManager").add<pet::MobileAdsManager>();
            pet::UIOutDoor* menu = pet::UIOutDoor::instance.get();
            ASSERT_NE(menu, nullptr);
            menu->isShowBanner = banner != Banner::None;
            menu->isBannerTop = banner == Banner::Top;

            const char* bannerName = banner == Banner::Top ? "BannerTop" : "BannerBottom";
            if (banner != Banner::None) {
                // The object's name carries the side, so a banner on the wrong edge also fails
                // here. ASSERT ends the whole test, not just this combination.
                ASSERT_TRUE(h.runUntil([&] { return h.world().find(bannerName) != nullptr; }, 10)) << "no banner shown";
            }
            h.seconds(1);

            const pf::Rect screen = h.engine().screen().safeAreaRect();
            // Computed without a banner too, but then the strip goes unused, because the overlap
            // check below is guarded.
            const float bannerPx = pf::ads::adaptiveBannerHeightPx(shape.height, shape.dpi);
            const float sh = static_cast<float>(shape.height), sw = static_cast<float>(shape.width);
            // With a height of 2000 and a banner of 150 pixels, the top strip runs from y 1850 to
            // 2000.
            const pf::Rect bannerRect =
                banner == Banner::Top ? pf::Rect{0, sh - bannerPx, sw, bannerPx} : pf::Rect{0, 0, sw, bannerPx};

            const std::vector<Placed> buttons = kitButtons(h.world());
            // The menu's eighteen, the chat's, the toy row's five and the collection's two (dress-up,
            // backgrounds).
            EXPECT_EQ(buttons.size(), 26u);
            for (size_t i = 0; i < buttons.size(); ++i) {
                const Placed& b = buttons[i];
                EXPECT_TRUE(inside(b.rect, screen))
                    << b.name << " at " << b.rect.x << "," << b.rect.y << " " << b.rect.width << "x" << b.rect.height;
                if (banner != Banner::None) {
                    EXPECT_FALSE(overlap(b.rect, bannerRect)) << b.name << " under the banner";
                }
                // Starting at i + 1 compares each pair once and never a button with itself.
                for (size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_FALSE(overlap(b.rect, buttons[j].rect)) << b.name << " over " << buttons[j].name;
            }
        }
    }
}
