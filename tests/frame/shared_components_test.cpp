// The small shared pieces: the shuffle's byte use, the safe-area placement of UIPosition,
// PanelAnim's clip bookkeeping and CameraAdjust's background scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "frame/AutoHide.h"
#include "frame/CameraAdjust.h"
#include "frame/Extensions.h"
#include "frame/PanelAnim.h"
#include "frame/UIPosition.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Headless;

// Checks small frame components against hand-worked numbers. The shuffle is fed scripted bytes and
// needs no engine. The other tests start a headless engine, create objects in its world, set the
// component's fields and then run frames, so screen size, safe area and fields must be in place
// before the first frame. Saved safe area, running-clip count and ad manager instance are static
// and outlive a single object, which is why the PanelAnim fixture resets its statics around each
// test.
testing_support::HeadlessOptions onScreen(int width, int height) {
    testing_support::HeadlessOptions o;
    o.screenWidth = width;
    o.screenHeight = height;
    return o;
}

// ---- Shuffle

struct ScriptedBytes {
    std::vector<uint8_t> bytes;
    size_t used = 0;
    pet::Extensions::ByteSource source() {
        // The lambda holds this, so the ScriptedBytes must outlive the source it hands out. Past
        // the end of the script it yields 0 and leaves used alone, so used never exceeds the
        // script's length.
        return [this] { return used < bytes.size() ? bytes[used++] : uint8_t{0}; };
    }
};

// For n from the list's size down to 2, a byte is accepted below the largest multiple of n that
// fits in 255, and byte % n picks the place to swap with place n − 1. In the last case 9 % 4 = 1
// turns {0, 1, 2, 3} into {0, 3, 2, 1}, then 0 % 3 = 0 gives {2, 3, 0, 1}, and 3 % 2 = 1 leaves it
// so.
TEST(ShuffleTest, SwapsFromTheEndAndRedrawsBiasedBytes) {
    struct Case {
        std::vector<int> list;
        std::vector<uint8_t> bytes;
        std::vector<int> expected;
        // Counts rejected bytes too: {254, 7} for two items is 2 draws for one swap decision.
        size_t drawn;
    };
    const Case cases[] = {
        {{7}, {}, {7}, 0},
        {{}, {}, {}, 0},
        // n = 2 takes bytes below 254 only: 254 is drawn again, 7 % 2 = 1 swaps nothing.
        {{1, 2}, {254, 7}, {1, 2}, 2},
        {{1, 2}, {6}, {2, 1}, 1},
        // n = 3 rejects 255 (3 × 85); then 4 % 3 = 1 swaps places 1 and 2; n = 2 rejects 254.
        {{10, 20, 30}, {255, 4, 254, 7}, {10, 30, 20}, 4},
        // n = 4 rejects 252 (4 × 63); 9 % 4 = 1, then 0 % 3 = 0, then 3 % 2 = 1.
        {{0, 1, 2, 3}, {252, 9, 0, 3}, {2, 3, 0, 1}, 4},
    };
    for (const Case& c : cases) {
        // Shuffle reorders its argument in place, so the const case is copied first.
        std::vector<int> list = c.list;
        ScriptedBytes bytes{c.bytes};
        pet::Extensions::Shuffle(list, bytes.source());
        EXPECT_EQ(list, c.expected);
        EXPECT_EQ(bytes.used, c.drawn);
    }
}

TEST(ShuffleTest, ListsLongerThanAByteCanIndexStayPermutations) {
    std::vector<int> list(300);
    std::iota(list.begin(), list.end(), 0);
    uint8_t next = 0;
    // The byte wraps at 256, and since 37 is odd the sequence passes through all 256 values before
    // repeating. A redraw loop therefore cannot get stuck on rejected bytes.
    pet::Extensions::Shuffle(list, [&] { return next += 37; });
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 300; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
    // The permutation check alone would also pass for a shuffle that moved nothing.
    EXPECT_FALSE(std::is_sorted(list.begin(), list.end()));
}

// ---- UIPosition

struct Placement {
    const char* name;
    int sw, sh;
    // Pixels as x, y, width, height, with y counted from the bottom: {0, 0, 1080, 2250} on a
    // 2340-pixel-high screen leaves out the top 90.
    pf::Rect safe;
    pet::UIPosition::UIType kit;
    pf::Vec2 anchor;  // of the screen-UI container (min = max)
    // True makes the left inset count: −520 + 40 = −480. With false the container keeps the full
    // half width of 520.
    bool landscapeLeft;
    pf::Vec3 local;     // expected pivot position from the canvas centre
    // Compared for ScreenUI rows only; the WidgetKit rows carry zeros here that nothing reads.
    pf::Vec2 anchored;  // expected anchored position of the screen-UI container
};

// 1080 × 2340 portrait, 90 px top inset, U = 480: H = 1040, the container sits
// 480 × 2340 ÷ 1080 ÷ 2 − 40 = 480 units above the centre (40 below the top edge).
const Placement kPlacements[] = {
    {"portrait kit",
     1080,
     2340,
     {0, 0, 1080, 2250},
     pet::UIPosition::UIType::WidgetKit,
     {0.5f, 0.5f},
     false,
     {0, 480, 0},
     {0, 0}},
    {"portrait screen, centre",
     1080,
     2340,
     {0, 0, 1080, 2250},
     pet::UIPosition::UIType::ScreenUI,
     {0.5f, 0.5f},
     false,
     {0, 480, 0},
     {0, 480}},
    {"portrait screen, top left",
     1080,
     2340,
     {0, 0, 1080, 2250},
     pet::UIPosition::UIType::ScreenUI,
     {0, 1},
     false,
     {-240, 480, 0},
     {0, -40}},
    // 2340 × 1080 landscape, 90 px inset on the left: W = 1040, inset 40 units.
    {"landscape kit, left inset",
     2340,
     1080,
     {90, 0, 2250, 1080},
     pet::UIPosition::UIType::WidgetKit,
     {0.5f, 0.5f},
     true,
     {-480, 0, 0},
     {0, 0}},
    {"landscape screen, bottom left",
     2340,
     1080,
     {90, 0, 2250, 1080},
     pet::UIPosition::UIType::ScreenUI,
     {0, 0},
     true,
     {-480, -240, 0},
     {40, 0}},
    {"landscape screen, right, inset ignored",
     2340,
     1080,
     {90, 0, 2250, 1080},
     pet::UIPosition::UIType::ScreenUI,
     {1, 0.5f},
     false,
     {520, 0, 0},
     {0, 0}},
};

TEST(UIPositionTest, PlacesTheContainerInsideTheSafeArea) {
    for (const Placement& c : kPlacements) {
        SCOPED_TRACE(c.name);
        // Each row gets its own engine, so no objects or screen size carry over from the row
        // before.
        Headless h(onScreen(c.sw, c.sh));
        h.engine().screen().safeArea = c.safe;
        pf::World& w = h.world();

        pf::GameObject& canvasGo = w.create("Canvas");
        auto& canvas = canvasGo.add<pf::ui::Canvas>();
        canvas.referenceResolution = {480, 480};
        // 1080 px over 480 units is 2.25 px per unit in both orientations, so the 90 px inset
        // becomes 40 units and the 2340 px side 1040.
        canvas.matchWidthOrHeight = c.sw > c.sh ? 1 : 0;  // 480 units across the shorter side
        canvasGo.add<pf::ui::UIRect>().stretch();
        pf::GameObject& box = w.create("Container", &canvasGo);
        auto& rect = box.add<pf::ui::UIRect>();
        rect.setAnchors(c.anchor, c.anchor);
        rect.sizeDelta = {200, 100};
        // Created without a parent, unlike the canvas container, so its local position is directly
        // comparable with the expected offset from the centre.
        pf::GameObject& kit = w.create("KitContainer");

        auto& pos = w.create("Placer").add<pet::UIPosition>();
        pos.CurrentUIType = c.kit;
        // Both containers are assigned in every row; CurrentUIType decides which of them is
        // checked below.
        pos.ContainerScreen = rect;
        pos.ContainerWidget = kit;
        pos.isLandscapeLeft = c.landscapeLeft;
        h.frames(1);

        EXPECT_EQ(pet::PlayerPrefsKey::SaveArea, c.safe);
        // The placer itself moves to the computed position for both kinds of container.
        pf::Vec3 p = pos.localPosition();
        EXPECT_NEAR(p.x, c.local.x, 1e-3f);
        EXPECT_NEAR(p.y, c.local.y, 1e-3f);
        if (c.kit == pet::UIPosition::UIType::WidgetKit) {
            EXPECT_NEAR(kit.transform().localPosition().y, c.local.y, 1e-3f);
            EXPECT_NEAR(kit.transform().localPosition().x, c.local.x, 1e-3f);
        } else {
            EXPECT_NEAR(rect.anchoredPosition.x, c.anchored.x, 1e-3f);
            EXPECT_NEAR(rect.anchoredPosition.y, c.anchored.y, 1e-3f);
        }
    }
}

TEST(UIPositionTest, BannerMovesTheContainerDownAndBack) {
    Headless h(onScreen(1080, 2340));
    h.engine().screen().safeArea = {0, 0, 1080, 2250};
    pf::GameObject& kit = h.world().create("KitContainer");
    auto& pos = h.world().create("Placer").add<pet::UIPosition>();
    pos.ContainerWidget = kit;
    pos.Offset = {10, -20, 0};
    h.frames(1);
    // 480 from the safe area plus the offset's −20.
    EXPECT_NEAR(kit.transform().localPosition().y, 460, 1e-3f);

    pos.bannerHight = 66;
    pos.SetPosition();
    // The banner's height comes off the same base, 480 − 20 − 66, and does not pile up on the
    // earlier placement.
    EXPECT_NEAR(kit.transform().localPosition().y, 394, 1e-3f);
    pos.OnBannerHide();
    EXPECT_EQ(pos.bannerHight, 0);
    EXPECT_NEAR(kit.transform().localPosition().y, 460, 1e-3f);
    EXPECT_EQ(h.log().count("-------OnBannerHide-----"), 1);
    // Without an ad manager a banner shown has no height.
    pos.bannerHight = 66;
    pos.OnBannerShow();
    EXPECT_EQ(pos.bannerHight, 0);
    EXPECT_EQ(h.log().count("-------OnBannerShow-----"), 1);
}

TEST(UIPositionTest, FollowsTheAdManagersBannerEventsWhileItLives) {
    Headless h(onScreen(1080, 2340));  // 480 dpi: a 90-unit banner, 270 px, 120 reference units
    h.engine().screen().safeArea = {0, 0, 1080, 2250};
    // Created ahead of the placer, so that Instance is already set when UIPosition starts.
    auto& ads = h.world().create("AdsManager").add<pet::MobileAdsManager>();
    ASSERT_EQ(pet::MobileAdsManager::Instance, &ads);
    // The baseline is taken before the placer subscribes, so the last check holds whatever
    // handlers the manager already had.
    const size_t shownBefore = ads.BannerShown.size();
    pf::GameObject& kit = h.world().create("KitContainer");
    pf::GameObject& placer = h.world().create("Placer");
    auto& pos = placer.add<pet::UIPosition>();
    pos.ContainerWidget = kit;
    pos.bannerAdapt = true;
    h.frames(1);
    EXPECT_NEAR(pos.bannerHight, ads.BannerHight(), 1e-4f);  // taken at start

    // The events are raised by hand. Hiding gives the bare 480; showing takes the 120-unit banner
    // off it, leaving 360.
    ads.BannerHidden();
    EXPECT_NEAR(kit.transform().localPosition().y, 480, 1e-3f);
    ads.BannerShown();
    EXPECT_NEAR(ads.BannerHight(), 120, 1e-3f);
    EXPECT_NEAR(kit.transform().localPosition().y, 360, 1e-3f);
    // Exactly one entry: the handler is subscribed once, and taking the height at start does not
    // log as a shown banner.
    EXPECT_EQ(h.log().count("-------OnBannerShow-----"), 1);

    // Gone with its scene, it leaves no handler on the long-lived manager.
    h.world().destroy(placer);
    h.frames(1);
    EXPECT_EQ(ads.BannerShown.size(), shownBefore);
}

// ---- PanelAnim

class PanelAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clip count is static, so a panel left mid-clip by one test would otherwise be
        // counted in the next.
        pet::PanelAnim::resetRunStatics();
        pf::GameObject& go = h.world().create("Panel");
        anim = &go.add<pf::Animator>();
        anim->setController(pf::AnimatorController::loadResource("PanelAnim"));
        panel = &go.add<pet::PanelAnim>();
        panel->anim = *anim;
    }
    void TearDown() override { pet::PanelAnim::resetRunStatics(); }

    Headless h;
    // Both pointers refer to components in the world of h and are valid only as long as it is.
    pf::Animator* anim = nullptr;
    pet::PanelAnim* panel = nullptr;
};

TEST_F(PanelAnimTest, AskingForTheStateItIsInPlaysNothing) {
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "shown while shown" : "hidden while hidden");
        panel->gameObject().setActive(visible);
        h.frames(1);
        // A marker value: starting any clip would overwrite it.
        panel->currentClip = "untouched";
        panel->SetVisible(visible, false);
        h.frames(5);
        EXPECT_FALSE(panel->isPlaying());
        EXPECT_EQ(pet::PanelAnim::uiAnimation, 0);
        EXPECT_EQ(panel->currentClip, "untouched");
        EXPECT_EQ(panel->gameObject().activeSelf(), visible);
        if (visible) {
            EXPECT_TRUE(anim->getCurrentStateInfo(0).isName("Idle"));
        }
    }
}

TEST_F(PanelAnimTest, ShowAndHidePlayTheirClipsAndCountWhilePlaying) {
    panel->gameObject().setActive(false);
    panel->SetVisible(true, false);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_TRUE(panel->isPlaying());
    // The panel is active and counted within the call itself, before any frame has run.
    EXPECT_EQ(pet::PanelAnim::uiAnimation, 1);
    h.frames(2);
    EXPECT_TRUE(anim->getCurrentStateInfo(0).isName("Show"));
    // The clip (0.3 s) and half a second more.
    ASSERT_TRUE(h.runUntil([&] { return !panel->isPlaying(); }, 2));
    // The clock belongs to this test's own engine and only the frames run here have advanced it,
    // so 0.3 + 0.5 can be checked as absolute time.
    EXPECT_GE(h.world().clock().time(), 0.8f);
    EXPECT_EQ(pet::PanelAnim::uiAnimation, 0);
    EXPECT_TRUE(panel->gameObject().activeSelf());

    panel->SetVisible(false, true);
    EXPECT_TRUE(panel->gameObject().activeSelf());  // until the hide clip has played
    EXPECT_EQ(pet::PanelAnim::uiAnimation, 1);
    ASSERT_TRUE(h.runUntil([&] { return !panel->gameObject().activeSelf(); }, 2));
    EXPECT_EQ(pet::PanelAnim::uiAnimation, 0);
}

TEST_F(PanelAnimTest, SwitchedOffMidClipSettlesTheCount) {
    panel->gameObject().setActive(false);
    panel->SetVisible(true, false);
    h.frames(2);
    // Switched off directly, not through SetVisible, so the clip never reaches its end. The count
    // must still drop, or it would stay at 1 with no panel animating.
    panel->gameObject().setActive(false);
    EXPECT_FALSE(panel->isPlaying());
    EXPECT_EQ(pet::PanelAnim::uiAnimation, 0);
}

// ---- AutoHide

TEST(AutoHideTest, HidesItsObjectDelayAfterEachShow) {
    Headless h;
    pf::GameObject& tip = h.world().create("Tip");
    tip.add<pet::AutoHide>().delayTime = 1;
    h.seconds(0.7f);
    tip.setActive(false);  // hidden early and shown again: the count starts over
    tip.setActive(true);
    h.seconds(0.7f);
    // 1.4 s after creation but 0.7 s after the second show: a countdown left over from the first
    // show would have hidden it at 1 s.
    EXPECT_TRUE(tip.activeSelf());
    h.seconds(0.4f);
    // Now 1.1 s after the second show, past the delay of 1.
    EXPECT_FALSE(tip.activeSelf());
}

// ---- CameraAdjust

TEST(CameraAdjustTest, StretchesTheBackgroundByTheRatioOfShapes) {
    Headless h(onScreen(1080, 2340));
    pf::GameObject& bg = h.world().create("Bg");
    auto& adjust = h.world().create("Camera").add<pet::CameraAdjust>();
    adjust.IsSetBg = true;
    adjust.BgTrans = bg;
    adjust.BgScale = {2, 2, 1};
    h.frames(1);
    // (2340 / 1080) / (800 / 480) = 1.3
    EXPECT_NEAR(bg.transform().localScale().x, 2.6f, 1e-4f);
    // The depth axis is scaled as well: 1 × 1.3, next to 2 × 1.3 for x.
    EXPECT_NEAR(bg.transform().localScale().z, 1.3f, 1e-4f);
}

}  // namespace
