// What a child reads. Captions drawn over the 3D scene (the home menu's kit buttons, the
// background panel's tiles) carry a rim in a colour of their own, so what surrounds every
// letter is that rim whatever lies behind: the contrast that matters is the letters' against
// the rim, at least 4.5:1, and the rim is wide enough on the screen to be seen. Names stand
// beside their pictures, amounts of coins beside a coin, and no button lies over a tile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/transform.h"
#include "platform/render/draw2d.h"
#include "platform/ui/paint.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace {

// Relative luminance and contrast ratio of two opaque colours, as readability guidelines count them.
float luminance(pf::Color c) {
    // Turns a gamma-encoded channel from 0 to 1 into linear light, with a straight segment near
    // black and a power curve above it: 0.5 becomes about 0.214. The weights in the sum below add
    // up to 1, so white has luminance 1.
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// The brighter colour goes on top, so the order of the arguments does not matter and the ratio is
// never below 1. The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 =
// 21. Alpha is ignored, so both colours must be opaque.
float contrast(pf::Color a, pf::Color b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(CaptionContrastTest, TheMeasureIsTheUsualOne) {
    EXPECT_NEAR(contrast({1, 1, 1, 1}, {0, 0, 0, 1}), 21, 0.01f);
    EXPECT_NEAR(contrast({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}), 1, 0.01f);
}

// Every caption of the home menu's widget kit, on phones large and small and in landscape.
TEST(CaptionContrastTest, HomeCaptionsHaveARimThatContrastsWithTheirLetters) {
    const struct { int width, height; } shapes[] = {{1080, 1920}, {720, 1280}, {1920, 1080}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        testing_support::HeadlessOptions options;
        options.scene = "GameScene";
        options.screenWidth = shape.width;
        options.screenHeight = shape.height;
        testing_support::Headless h(options);
        h.seconds(1);
        int captions = 0;
        for (pf::ui::KitWidget* w : h.world().findObjectsOfType<pf::ui::KitWidget>()) {
            const pf::ui::Text* text = w->gameObject().get<pf::ui::Text>();
            // Widgets without a caption, or hidden ones, are neither measured nor counted.
            if (!text || text->text.empty() || !w->gameObject().activeInHierarchy()) continue;
            SCOPED_TRACE(text->text);
            ++captions;
            // The contrast ratio holds only for an opaque rim; a translucent one would mix with
            // the scene behind it.
            EXPECT_GE(text->outlineColor.a, 1.0f);
            EXPECT_GE(contrast(text->color, text->outlineColor), 4.5f);
            auto r = w->screenRect();
            ASSERT_TRUE(r.has_value());
            // The rim's width is in the widget's own units and the limit in screen pixels. A
            // widget 100 units high drawn 50 pixels high gives 0.5, so a rim of 3 units just
            // reaches 1.5 pixels. A height of zero gives 0 and fails the check.
            float pxPerUnit = w->height != 0 ? r->height / w->height : 0;
            EXPECT_GE(text->outlineWidth * pxPerUnit, 1.5f) << "a rim too thin to see";
        }
        // Without this count, a screen shape that showed no captions would pass with nothing
        // measured.
        EXPECT_GT(captions, 10);
    }
}

// The rim as drawn: the letters' own glyphs in the rim's colour round each letter, before it.
TEST(CaptionContrastTest, ARimIsDrawnRoundEveryLetterBeneathIt) {
    testing_support::Headless h;
    pf::GameObject& canvasObj = h.world().create("Canvas");
    canvasObj.add<pf::ui::Canvas>();
    canvasObj.add<pf::ui::UIRect>().stretch();
    pf::GameObject& label = h.world().create("Label", &canvasObj);
    auto& r = label.add<pf::ui::UIRect>();
    r.sizeDelta = {600, 200};
    auto& text = label.add<pf::ui::Text>();
    text.text = "Dog";  // no letter twice: each rim is found by its glyph
    text.fontSize = 80;
    text.color = {1, 1, 1, 1};
    text.outlineColor = {0.1f, 0.05f, 0.05f, 1};
    text.outlineWidth = 4;
    pf::DrawList2D list;
    pf::ui::paintOverlay(h.world(), list);
    std::vector<const pf::DrawQuad*> ink, rim;
    // Red alone tells the two apart: the letters have 1 and the rim 0.1. The pointers refer into
    // the list, which must not change from here on.
    for (const pf::DrawQuad& q : list.quads) (q.color.r > 0.5f ? ink : rim).push_back(&q);
    ASSERT_EQ(ink.size(), 3u);
    // Eight copies of each glyph make the rim, so three letters give 24 quads.
    ASSERT_EQ(rim.size(), 8u * ink.size());
    // Both groups keep the list's order, so comparing addresses compares drawing order. The last
    // rim quad comes before the first letter, so no letter's rim can cover its neighbour.
    EXPECT_LT(rim.back(), ink.front()) << "the rim is under the letters";
    for (size_t g = 0; g < ink.size(); ++g) {
        // If no rim quad shares the glyph's texture area, these extremes stay as they are and the
        // checks below fail.
        float left = 1e9f, right = -1e9f;
        for (const pf::DrawQuad* q : rim)
            if (q->uv == ink[g]->uv) {
                left = std::min(left, q->rect.x);
                right = std::max(right, q->rect.x);
            }
        // The outermost copies lie one outline width, 4, to either side of the letter.
        EXPECT_NEAR(ink[g]->rect.x - left, 4, 0.6f) << "glyph " << g;
        EXPECT_NEAR(right - ink[g]->rect.x, 4, 0.6f) << "glyph " << g;
    }
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one from 0 to
// 10 and another starting at 10 are apart.
bool overlap(pf::Rect a, pf::Rect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The first live, active object of that name, or null; a hidden namesake is passed over.
pf::GameObject* find(pf::World& world, const std::string& name) {
    for (const auto& go : world.objects())
        if (!go->isDestroyed() && go->name == name && go->activeInHierarchy()) return go.get();
    return nullptr;
}

TEST(ReadabilityTest, EachVoicesNameStandsBesideItsBadge) {
    testing_support::HeadlessOptions options;
    options.scene = "GameScene";
    testing_support::Headless h(options);
    h.seconds(1);
    h.clickUi("ShowPanel");
    h.frames(2);
    int tiles = 0;
    for (const auto& go : h.world().objects()) {
        if (go->isDestroyed() || !go->activeInHierarchy() || !go->name.starts_with("ChangedToggle ")) continue;
        SCOPED_TRACE(go->name);
        ++tiles;
        pf::Transform* badge = go->transform().find("Badge");
        pf::Transform* label = go->transform().find("Label");
        ASSERT_TRUE(badge && label);
        auto b = pf::ui::screenRectOf(badge->gameObject());
        auto l = pf::ui::screenRectOf(label->gameObject());
        ASSERT_TRUE(b && l);
        EXPECT_FALSE(overlap(*b, *l));
        const auto* text = label->gameObject().get<pf::ui::Text>();
        ASSERT_TRUE(text);
        // The preferred width is scaled by the label's height on the screen so that both sides are
        // in pixels. At 40 pixels high, a preferred width of 300 counts as 150 and needs a label
        // at least 149.5 wide.
        EXPECT_LE(text->preferredWidth() * l->height / 80, l->width + 0.5f) << "the name fits beside it";
    }
    // An exact count, so a panel that stayed closed fails here instead of passing through an empty
    // loop.
    EXPECT_EQ(tiles, 10);
}

TEST(ReadabilityTest, AmountsOfCoinsShowACoinAndNoStepButtonCoversATile) {
    testing_support::HeadlessOptions options;
    options.scene = "GameScene";
    testing_support::Headless h(options);
    h.seconds(1);
    h.clickUi("ShowBGPanel");
    h.frames(2);
    for (const char* amount : {"Coins", "Price"}) {
        SCOPED_TRACE(amount);
        pf::GameObject* label = find(h.world(), amount);
        ASSERT_TRUE(label);
        pf::Transform* coin = label->transform().find("Coin");
        ASSERT_TRUE(coin);
        const auto* image = coin->gameObject().get<pf::ui::Image>();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->sprite, "coin");
        auto c = pf::ui::screenRectOf(coin->gameObject());
        auto t = pf::ui::screenRectOf(*label);
        ASSERT_TRUE(c && t);
        // Half a pixel is left for rounding: a coin at 100 that is 40 wide allows the number to
        // start at 139.5 or later.
        EXPECT_LE(c->x + c->width, t->x + 0.5f) << "the coin before the number";
    }
    pf::GameObject* row = find(h.world(), "Carousel");
    ASSERT_TRUE(row);
    auto shown = pf::ui::screenRectOf(*row);
    ASSERT_TRUE(shown);
    for (const char* step : {"step -1", "step 1"}) {
        pf::GameObject* button = find(h.world(), step);
        ASSERT_TRUE(button);
        auto b = pf::ui::screenRectOf(*button);
        ASSERT_TRUE(b);
        for (pf::Transform* tile : row->transform().children()) {
            auto r = pf::ui::screenRectOf(tile->gameObject());
            // Tiles wholly outside the row's rectangle do not count, since a button may lie where
            // they would be.
            if (!r || !tile->gameObject().activeInHierarchy() || !overlap(*r, *shown)) continue;  // clipped away
            EXPECT_FALSE(overlap(*b, *r)) << step << " over tile " << tile->gameObject().name;
        }
        // This also covers the gaps between tiles, and holds even if the loop above skipped every
        // tile.
        EXPECT_FALSE(overlap(*b, *shown)) << step << " over the tiles' row";
    }
}

TEST(ReadabilityTest, BackgroundTilesShowTheirScenery) {
    testing_support::HeadlessOptions options;
    options.scene = "GameScene";
    testing_support::Headless h(options);
    h.seconds(1);
    h.clickUi("ShowBGPanel");
    h.frames(2);
    pf::GameObject* row = find(h.world(), "Carousel");
    ASSERT_TRUE(row);
    int tiles = 0;
    for (pf::Transform* tile : row->transform().children()) {
        const auto* image = tile->gameObject().get<pf::ui::Image>();
        // Children without an image are not tiles and stay out of the count.
        if (!image) continue;
        ++tiles;
        EXPECT_TRUE(image->sprite.starts_with("scenery_")) << image->sprite;
        // The prefix alone would accept a misspelt scenery name, so the sprite must also exist.
        EXPECT_TRUE(pf::ui::spriteExists(image->sprite)) << image->sprite;
    }
    EXPECT_EQ(tiles, 3);
}

}  // namespace
