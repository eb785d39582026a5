// The UI painter on the draw list: widgets' quads and colours, text ink, states, clipping,
// drawing order, what is switched off, and the full-screen ad card.
#include "platform/ui/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/ads/ads.h"
#include "platform/kits/wheel_list.h"
#include "platform/render/draw2d.h"
#include "platform/render/material.h"
#include "platform/ui/font.h"
#include "tests/support/headless.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace pf;

// Colours match when each of the four channels, alpha included, is within 1e-4. The tests find a
// widget's quads by colour, so a faded copy of a colour counts as a different one, and two things
// in a scene can be told apart only if their colours differ.
bool sameColor(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// Text is recognised by the address of the shared font atlas, so the colour of a label does not
// matter here.
bool isText(const DrawQuad& q) {
    return q.texture == &ui::Fonts::shared().atlas();
}

// The box around every quad that passes `pick`; nullopt when none does.
std::optional<Rect> boundsOf(const DrawList2D& list, const std::function<bool(const DrawQuad&)>& pick) {
    std::optional<Rect> out;
    for (const DrawQuad& q : list.quads) {
        if (!pick(q)) continue;
        // The first match seeds the box. Growing from a zero rect instead would pull the origin
        // into the result.
        if (!out) {
            out = q.rect;
            continue;
        }
        // The union is taken over edges, not sizes: {0, 0, 10, 10} with {20, 5, 10, 10} gives {0,
        // 0, 30, 15}.
        float x0 = std::min(out->x, q.rect.x), y0 = std::min(out->y, q.rect.y);
        float x1 = std::max(out->x + out->width, q.rect.x + q.rect.width);
        float y1 = std::max(out->y + out->height, q.rect.y + q.rect.height);
        out = Rect{x0, y0, x1 - x0, y1 - y0};
    }
    return out;
}

// A missing rect ends this helper, not the calling test, which records the failure and carries on.
void expectRectNear(const std::optional<Rect>& got, Rect want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->x, want.x, 0.01f);
    EXPECT_NEAR(got->y, want.y, 0.01f);
    EXPECT_NEAR(got->width, want.width, 0.01f);
    EXPECT_NEAR(got->height, want.height, 0.01f);
}

// First index of a quad of this colour; -1 when none.
int firstOfColor(const DrawList2D& list, Color c) {
    // The list is in drawing order, so a larger index means painted later and therefore on top.
    for (size_t i = 0; i < list.quads.size(); ++i)
        if (sameColor(list.quads[i].color, c)) return static_cast<int>(i);
    // -1 sorts before every real index, so a test that compares positions relies on both colours
    // being in the list.
    return -1;
}

// Adds painting to the UI fixture's world. Tests build objects, paint into a draw list and look
// for quads by colour or by font atlas. paint() does not advance a frame, so a test that depends
// on input calls frame() first.
class PaintTest : public uitest::UiFixture {
protected:
    // Each call starts from an empty list, so the result shows the world as it is now and indexes
    // from two calls cannot be mixed.
    DrawList2D paint() {
        DrawList2D list;
        ui::paintOverlay(world, list);
        return list;
    }
    // The label stretches over its parent, so alignment and wrapping are measured against the
    // parent's rect. The colour is left at the default of ui::Text, and the returned reference
    // lets a test change the text afterwards.
    ui::Text& label(GameObject& parent, std::string text, int size = 40) {
        GameObject& go = world.create("Label", &parent);
        go.add<ui::UIRect>().stretch();
        auto& t = go.add<ui::Text>();
        t.text = std::move(text);
        t.fontSize = size;
        t.alignment = ui::Text::Alignment::MiddleCenter;
        return t;
    }
    // Differs from the default white and from the built-in widget colours checked below, so a
    // match picks out the image that was given it.
    const Color red{0.9f, 0.2f, 0.1f, 1};
};

TEST_F(PaintTest, AButtonsRectIsItsColourAndItsLabelHasInk) {
    auto& c = canvas();
    auto& b = button(c.gameObject(), "Play", {100, 200, 300, 120});
    b.gameObject().get<ui::Image>()->color = red;
    label(b.gameObject(), "Play");
    DrawList2D list = paint();

    expectRectNear(boundsOf(list, [&](const DrawQuad& q) { return sameColor(q.color, red); }), {100, 200, 300, 120});
    auto glyphs = boundsOf(list, isText);
    ASSERT_TRUE(glyphs.has_value());
    // The button spans x from 100 to 100 + 300 = 400, and the glyphs must stay between those
    // edges.
    EXPECT_GE(glyphs->x, 100);
    EXPECT_LE(glyphs->x + glyphs->width, 400);
    int inked = 0;
    // The comparison adds 1 for a glyph whose atlas cell has ink above 128, so a quad that points
    // at a blank cell is not counted.
    for (const DrawQuad& q : list.quads)
        if (isText(q)) inked += ui::Fonts::shared().inkIn(q.uv) > 128;
    // One inked quad for each letter of "Play".
    EXPECT_EQ(inked, 4);
    EXPECT_GT(firstOfColor(list, ui::Text{}.color), firstOfColor(list, red)) << "the label over its button";
}

TEST_F(PaintTest, AChineseLabelHasInk) {
    auto& c = canvas();
    // Five characters, the full-width comma among them, take 15 bytes in UTF-8. A count of five
    // therefore shows that the text is split by character and that each one has a glyph with ink.
    label(box(c.gameObject(), "Box", {0, 0, 600, 200}), "你好，小狗");
    DrawList2D list = paint();
    int inked = 0;
    for (const DrawQuad& q : list.quads)
        if (isText(q)) inked += ui::Fonts::shared().inkIn(q.uv) > 128;
    EXPECT_EQ(inked, 5);
}

TEST_F(PaintTest, TextFollowsItsAlignment) {
    using A = ui::Text::Alignment;
    const Rect r{100, 100, 800, 600};
    struct Case {
        A alignment;
        int column;  // 0 left, 1 centre, 2 right
        int row;     // 0 top, 1 middle, 2 bottom
    };
    const Case cases[] = {{A::UpperLeft, 0, 0},  {A::UpperCenter, 1, 0},  {A::UpperRight, 2, 0},
                          {A::MiddleLeft, 0, 1}, {A::MiddleCenter, 1, 1}, {A::MiddleRight, 2, 1},
                          {A::LowerLeft, 0, 2},  {A::LowerCenter, 1, 2},  {A::LowerRight, 2, 2}};
    auto& c = canvas();
    auto& t = label(box(c.gameObject(), "Box", r), "Hello", 60);
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.alignment));
        // The same label is reused, so alignment is the one thing that changes between paints.
        t.alignment = k.alignment;
        auto g = boundsOf(paint(), isText);
        ASSERT_TRUE(g.has_value());
        const float slack = 12;  // side bearings and the space above capitals
        float cx = g->x + g->width / 2, cy = g->y + g->height / 2;
        // The column picks which edge to compare. For UpperRight it is 2, so the right edge of the
        // glyphs is held against 100 + 800 = 900.
        const float gotX[3] = {g->x, cx, g->x + g->width}, wantX[3] = {r.x, r.x + r.width / 2, r.x + r.width};
        // Y grows upwards, so row 0, the top, is y + height: 100 + 600 = 700 for this box. Row 2
        // compares the bottom edges at y = 100.
        const float gotY[3] = {g->y + g->height, cy, g->y}, wantY[3] = {r.y + r.height, r.y + r.height / 2, r.y};
        EXPECT_NEAR(gotX[k.column], wantX[k.column], slack);
        EXPECT_NEAR(gotY[k.row], wantY[k.row], slack * 2);
    }
}

TEST_F(PaintTest, LongTextWrapsInsideItsRect) {
    auto& c = canvas();
    auto& t = label(box(c.gameObject(), "Box", {0, 0, 300, 800}), "the pet is hungry and wants to eat now", 40);
    t.alignment = ui::Text::Alignment::UpperLeft;
    auto g = boundsOf(paint(), isText);
    ASSERT_TRUE(g.has_value());
    EXPECT_LE(g->x + g->width, 300.5f);
    // Glyph bounds taller than 120 pixels, three times the font size, cannot come from a single
    // line.
    EXPECT_GT(g->height, 40 * 3) << "several lines";
}

TEST_F(PaintTest, WidgetStatesShow) {
    // No case sets the image's colour, so white is what an untinted Image draws.
    const Color white{1, 1, 1, 1};
    struct Case {
        const char* what;
        std::function<void(GameObject&)> make;
        std::function<void(const DrawList2D&)> check;
    };
    const Case cases[] = {
        {"a pressed button darkens",
         [&](GameObject& go) {
             // The point (150, 150) lies inside the widget's box, which runs from (100, 100) to
             // (300, 200). The frame after the press lets the button take up the input before
             // painting.
             go.add<ui::Button>();
             input.press(150, 150);
             frame();
         },
         [&](const DrawList2D& l) {
             // White has to be gone as well: the tint replaces the image's colour, 1 × 0.7 = 0.7
             // in each channel with alpha kept at 1, and is not a second quad over it.
             EXPECT_EQ(firstOfColor(l, white), -1);
             EXPECT_GE(firstOfColor(l, {0.7f, 0.7f, 0.7f, 1}), 0);
         }},
        {"a released button is its colour", [&](GameObject& go) { go.add<ui::Button>(); },
         [&](const DrawList2D& l) { EXPECT_GE(firstOfColor(l, white), 0); }},
        {"a button that is not interactable is grey and faded",
         [&](GameObject& go) { go.add<ui::Button>().interactable = false; },
         [&](const DrawList2D& l) {
             EXPECT_EQ(firstOfColor(l, white), -1);
             // The fade applies to the whole widget, so no quad may stay opaque.
             for (const DrawQuad& q : l.quads) EXPECT_LT(q.color.a, 1);
         }},
        {"a toggle that is on shows its mark", [&](GameObject& go) { go.add<ui::Toggle>().setIsOn(true); },
         [&](const DrawList2D& l) {
             // The mark is found by its own green, which the image beneath it does not use.
             EXPECT_GE(firstOfColor(l, {0.25f, 0.7f, 0.3f, 1}), 0);
         }},
        {"a toggle that is off has no mark", [&](GameObject& go) { go.add<ui::Toggle>(); },
         [&](const DrawList2D& l) {
             EXPECT_EQ(firstOfColor(l, {0.25f, 0.7f, 0.3f, 1}), -1);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& c = canvas();
        GameObject& go = box(c.gameObject(), "Widget", {100, 100, 200, 100});
        // The image goes on before the case's own component, so that component joins an object
        // that already has a picture.
        go.add<ui::Image>();
        k.make(go);
        k.check(paint());
        // The pressed-button case leaves the mouse down. It is released, with a frame to process
        // it, while the widget still exists, so the next case starts with the button up.
        if (input.getMouseButton(0)) {
            input.release(150, 150);
            frame();
        }
        world.destroy(c.gameObject());
        // Finishes the removal now, so this case's canvas cannot show up in the next case's paint.
        world.flushDestroyed();
    }
}

TEST_F(PaintTest, SliderAndProgressBarFillTheirShare) {
    auto& c = canvas();
    GameObject& s = box(c.gameObject(), "Slider", {0, 0, 400, 40});
    s.add<ui::Slider>().setValue(0.25f);
    GameObject& p = box(c.gameObject(), "Bar", {0, 100, 400, 40});
    p.add<ui::ProgressBar>().setValue(0.5f);
    DrawList2D list = paint();
    auto fill = boundsOf(list, [](const DrawQuad& q) { return sameColor(q.color, {0.3f, 0.6f, 0.95f, 1}); });
    ASSERT_TRUE(fill.has_value());
    // A quarter of the slider's 400 pixels.
    EXPECT_NEAR(fill->width, 100, 0.5f);
    auto bar = boundsOf(list, [](const DrawQuad& q) { return sameColor(q.color, {0.35f, 0.8f, 0.4f, 1}); });
    ASSERT_TRUE(bar.has_value());
    // The bar's fill is inset by 12% of its height: 40 × 0.12 = 4.8 on both sides. Half of the
    // remaining 400 - 9.6 = 390.4 gives a width of 195.2.
    float inset = 40 * 0.12f;
    EXPECT_NEAR(bar->width, (400 - 2 * inset) * 0.5f, 0.5f);
}

TEST_F(PaintTest, ASliderWithItsOwnPictureDrawsOnlyThePicture) {
    auto& c = canvas();
    GameObject& s = box(c.gameObject(), "Switch", {0, 0, 320, 150});
    auto& image = s.add<ui::Image>();
    image.sprite = "SwitchOn";
    auto& slider = s.add<ui::Slider>();
    slider.setValue(0.5f);
    slider.interactable = false;  // set by code only; the switch is pressed as a button
    s.add<ui::Button>().targetGraphic = image;
    DrawList2D list = paint();
    // The slider is not interactable, yet the picture keeps full white. The button on the same
    // object is still interactable and has this image as its target.
    for (const DrawQuad& q : list.quads) EXPECT_TRUE(sameColor(q.color, {1, 1, 1, 1})) << "not greyed";
    // At 0.5 a drawn fill would be about 160 pixels wide, so its absence means it was left out and
    // not merely empty.
    EXPECT_FALSE(boundsOf(list, [](const DrawQuad& q) { return sameColor(q.color, {0.3f, 0.6f, 0.95f, 1}); }));
    EXPECT_FALSE(boundsOf(list, [](const DrawQuad& q) { return sameColor(q.color, {0.35f, 0.35f, 0.4f, 1}); }));
    // The colour loop above would also pass on an empty list, so this makes sure something was
    // painted.
    EXPECT_FALSE(list.quads.empty()) << "the picture";
}

TEST_F(PaintTest, FilledImagesFillFromTheLeft) {
    auto& c = canvas();
    GameObject& go = box(c.gameObject(), "LoadingProgressBar", {100, 100, 800, 60});
    auto& img = go.add<ui::Image>();
    img.color = red;
    img.type = ui::Image::Type::Filled;
    // Covers empty, partial, full and overfull: 0.3 gives 800 × 0.3 = 240 pixels, and 1.5 is held
    // to the full 800.
    for (float fill : {0.0f, 0.3f, 1.0f, 1.5f}) {
        SCOPED_TRACE(fill);
        img.fillAmount = fill;
        auto got = boundsOf(paint(), [&](const DrawQuad& q) { return sameColor(q.color, red); });
        // An empty fill must leave no quad at all, not one of zero width.
        if (fill <= 0) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        expectRectNear(got, {100, 100, 800 * std::min(fill, 1.0f), 60});
    }
}

TEST_F(PaintTest, ScrollViewChildrenAreClippedToTheViewport) {
    auto& c = canvas();
    GameObject& view = box(c.gameObject(), "Scroll", {100, 100, 400, 300});
    auto& scroll = view.add<ui::ScrollRect>();
    // Child rects are relative to the parent, so the content spans y from 100 - 500 = -400 up to
    // 400 on screen. The item at its bottom covers -400 to -300, wholly below the viewport, and
    // its quads are still expected in the list with the clip attached.
    GameObject& content = box(view, "Content", {0, -500, 400, 800});
    scroll.content = *content.get<ui::UIRect>();
    GameObject& item = box(content, "Item", {0, 0, 400, 100});
    item.add<ui::Image>().color = red;
    label(item, "row");
    DrawList2D list = paint();
    int inside = 0;
    for (const DrawQuad& q : list.quads) {
        // Looks at the item's image and its label, and skips whatever the scroll view may draw for
        // itself.
        if (!sameColor(q.color, red) && !isText(q)) continue;
        ++inside;
        EXPECT_TRUE(q.clipped);
        // The clip is the viewport's rect in screen pixels, not the rect of the taller content.
        EXPECT_EQ(q.clip, (Rect{100, 100, 400, 300}));
    }
    // Without this the loop would pass when the item drew nothing.
    EXPECT_GT(inside, 0);
}

TEST_F(PaintTest, AWheelListClipsItsItemsToItsRect) {
    auto& c = canvas();
    GameObject& wheel = box(c.gameObject(), "Wheel", {100, 100, 300, 240});
    wheel.add<kits::WheelList>();
    // The item is 600 high in a wheel of 240, so it cannot fit without being clipped.
    GameObject& item = box(wheel, "Item", {0, 0, 300, 600});
    item.add<ui::Image>().color = red;
    item.add<kits::WheelItem>();
    frame();
    int clipped = 0;
    for (const DrawQuad& q : paint().quads)
        if (sameColor(q.color, red)) {
            ++clipped;
            // The clip has to equal the wheel's own rect, whatever the item's height.
            EXPECT_EQ(q.clip, (Rect{100, 100, 300, 240}));
        }
    EXPECT_GT(clipped, 0);
}

TEST_F(PaintTest, DrawingFollowsTheHitOrder) {
    const Color a{1, 0, 0, 1}, b{0, 1, 0, 1}, d{0, 0, 1, 1};
    struct Case {
        const char* what;
        int firstOrder, secondOrder;
        bool secondOnTop;
    };
    const Case cases[] = {{"equal order: the later canvas on top", 0, 0, true},
                          {"a higher order on top", 5, 0, false},
                          {"a higher order on top, created later", 0, 5, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& first = canvas("First", k.firstOrder);
        box(first.gameObject(), "A", {0, 0, 100, 100}).add<ui::Image>().color = a;
        auto& second = canvas("Second", k.secondOrder);
        box(second.gameObject(), "B", {0, 0, 100, 100}).add<ui::Image>().color = b;
        DrawList2D list = paint();
        // A higher index is painted later. With orders 5 and 0 the first canvas comes last in the
        // list although it was created first.
        EXPECT_EQ(firstOfColor(list, b) > firstOfColor(list, a), k.secondOnTop);
        // The point (50, 50) is inside both boxes, so the hit test has to choose, and it must
        // choose the box that is painted on top.
        EXPECT_EQ(ui::raycast(world, {50, 50})->name, k.secondOnTop ? "B" : "A") << "the hit test agrees";
        world.destroy(first.gameObject());
        world.destroy(second.gameObject());
        // Both canvases must be gone before the next case, or their boxes would add quads of the
        // same colours.
        world.flushDestroyed();
    }
    // In one canvas: hierarchy order, children over their parent.
    auto& c = canvas();
    GameObject& parent = box(c.gameObject(), "P", {0, 0, 100, 100});
    parent.add<ui::Image>().color = a;
    box(parent, "Child", {0, 0, 50, 50}).add<ui::Image>().color = d;
    box(c.gameObject(), "Sibling", {0, 0, 100, 100}).add<ui::Image>().color = b;
    DrawList2D list = paint();
    // The order is depth first: parent, its child, then the parent's next sibling. The sibling
    // therefore covers the child even though the child is nested deeper.
    EXPECT_LT(firstOfColor(list, a), firstOfColor(list, d));
    EXPECT_LT(firstOfColor(list, d), firstOfColor(list, b));
}

TEST_F(PaintTest, TheWidgetKitIsDrawnBeneathTheScreenUi) {
    GameObject& root = ui::createKitRoot(world);
    GameObject& w = world.create("KitButton", &root);
    auto& widget = w.add<ui::KitWidget>();
    widget.width = widget.height = 60;
    w.add<ui::Image>().color = red;
    auto& c = canvas();
    box(c.gameObject(), "Over", {0, 0, 100, 100}).add<ui::Image>().color = {0, 1, 0, 1};
    frame();
    DrawList2D list = paint();
    int kit = firstOfColor(list, red);
    // Stops here when the kit's quad is missing, since -1 would satisfy the comparison below.
    ASSERT_GE(kit, 0);
    EXPECT_LT(kit, firstOfColor(list, {0, 1, 0, 1}));
    auto r = boundsOf(list, [&](const DrawQuad& q) { return sameColor(q.color, red); });
    // The widget's 60 units are scaled to pixels by the kit root, so the expected rect is asked
    // from the widget and not written as 60 × 60.
    expectRectNear(r, *widget.screenRect());
}

TEST_F(PaintTest, SwitchedOffThingsDrawNothing) {
    struct Case {
        const char* what;
        std::function<void(GameObject& canvasGo, GameObject& widget)> off;
    };
    const Case cases[] = {
        {"inactive object", [](GameObject&, GameObject& w) { w.setActive(false); }},
        {"inactive parent", [](GameObject& c, GameObject&) { c.setActive(false); }},
        {"disabled image and text",
         [](GameObject&, GameObject& w) {
             // Image and text are separate components that paint on their own, so both have to be
             // switched off. The label is the widget's first and only child.
             w.get<ui::Image>()->setEnabled(false);
             w.transform().children()[0]->gameObject().get<ui::Text>()->setEnabled(false);
         }},
        {"disabled canvas", [](GameObject& c, GameObject&) { c.get<ui::Canvas>()->setEnabled(false); }},
        {"scaled to nothing",
         [](GameObject&, GameObject& w) {
             // The label inherits the zero scale from its parent, so it collapses too without
             // being touched.
             w.transform().setLocalScale({0, 0, 1});
         }},
        {"fully transparent",
         [](GameObject&, GameObject& w) {
             w.get<ui::Image>()->color.a = 0;
             w.transform().children()[0]->gameObject().get<ui::Text>()->color.a = 0;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& c = canvas();
        GameObject& w = box(c.gameObject(), "Widget", {100, 100, 200, 100});
        w.add<ui::Image>();
        label(w, "Hi");
        // Proves that the scene draws something before the switch, so the empty list afterwards is
        // due to the switch alone.
        ASSERT_FALSE(paint().empty());
        k.off(c.gameObject(), w);
        EXPECT_TRUE(paint().empty());
        world.destroy(c.gameObject());
        world.flushDestroyed();
    }
}

TEST_F(PaintTest, LocalScaleShrinksAPanelAroundItsPivot) {
    auto& c = canvas();
    GameObject& panel = box(c.gameObject(), "Panel", {100, 100, 400, 200});
    panel.get<ui::UIRect>()->pivot = {0.5f, 0.5f};
    // (300, 200) is the centre of the panel's box: 100 + 400 / 2 and 100 + 200 / 2. Moving the
    // pivot there needs this new position to keep the panel in place. Halved about that point, it
    // is 200 × 100 with its corner at (200, 150).
    panel.get<ui::UIRect>()->anchoredPosition = {300, 200};
    panel.add<ui::Image>().color = red;
    panel.transform().setLocalScale({0.5f, 0.5f, 1});
    expectRectNear(boundsOf(paint(), [&](const DrawQuad& q) { return sameColor(q.color, red); }), {200, 150, 200, 100});
}

TEST_F(PaintTest, AnInputFieldShowsPlaceholderTextAndCaret) {
    auto& c = canvas();
    GameObject& go = box(c.gameObject(), "Field", {100, 100, 600, 80});
    go.add<ui::Image>();
    auto& field = go.add<ui::InputField>();
    field.placeholder = "Name";
    field.fontSize = 40;
    const Color caret{0.1f, 0.1f, 0.1f, 1};
    // Repaints on each call, so the count follows the field's current text.
    auto glyphs = [&] {
        int n = 0;
        for (const DrawQuad& q : paint().quads) n += isText(q);
        return n;
    };
    EXPECT_EQ(glyphs(), 4) << "the placeholder";
    EXPECT_EQ(firstOfColor(paint(), caret), -1);
    field.setText("Rex 小");
    // "Rex 小" has five characters, but the space yields no quad.
    EXPECT_EQ(glyphs(), 4);
    // The point is inside the field, and focus is taken when the next frame handles the press.
    input.press(200, 120);
    frame();
    ASSERT_TRUE(field.isFocused());
    EXPECT_GE(firstOfColor(paint(), caret), 0) << "a caret while focused";

    // With a text component of its own, the placeholder shows there, faded, until text arrives.
    field.setText("");
    auto& shown = label(go, "");
    shown.color = {0, 0, 1, 1};
    field.textComponent = shown;
    EXPECT_EQ(glyphs(), 4);
    // The placeholder borrows the component's blue at half its alpha, 1 × 0.5. Since sameColor
    // compares alpha, this matches the faded text and not the normal one.
    EXPECT_GE(firstOfColor(paint(), {0, 0, 1, 0.5f}), 0);
    field.setText("Max");
    EXPECT_EQ(glyphs(), 3);
    // Real text brings back the full colour, so no faded quad may remain.
    EXPECT_EQ(firstOfColor(paint(), {0, 0, 1, 0.5f}), -1);
}

// ---- The full-screen ad card

class AdCardPaintTest : public ::testing::Test {
protected:
    // A whole headless engine is used because the card depends on the ad network and on time
    // passing.
    testing_support::Headless h;
    ads::AdNetwork& net() { return h.engine().adNetwork(); }
    DrawList2D paint() {
        DrawList2D list;
        ui::paintOverlay(h.world(), list);
        return list;
    }
    std::shared_ptr<ads::RewardedAd> loadRewarded() {
        std::shared_ptr<ads::RewardedAd> ad;
        // The result arrives through the callback while time is advanced below. The callback
        // writes to the local `ad` by reference, so it has to run before this function returns; if
        // it has not, the caller gets null and its assertion stops the test.
        ads::RewardedAd::load("unit", {}, [&](auto a, auto) { ad = a; });
        h.seconds(1);
        return ad;
    }
    const Color card{0.08f, 0.08f, 0.12f, 1};
};

TEST_F(AdCardPaintTest, TheCardCoversTheScreenWhileItShowsAndIsGoneAfter) {
    GameObject& sceneCanvas = h.world().create("SceneCanvas");
    // A high order on the scene's canvas, so the check below shows that the card still goes over
    // it.
    sceneCanvas.add<ui::Canvas>().sortOrder = 100;
    sceneCanvas.add<ui::UIRect>().stretch();
    sceneCanvas.add<ui::Image>().color = {0, 1, 0, 1};
    EXPECT_EQ(firstOfColor(paint(), card), -1);

    auto ad = loadRewarded();
    ASSERT_NE(ad, nullptr);
    ad->show(nullptr);
    // The card is looked for after a frame has run, not straight after show().
    h.frames(1);
    DrawList2D list = paint();
    int at = firstOfColor(list, card);
    ASSERT_GE(at, 0);
    EXPECT_GT(at, firstOfColor(list, {0, 1, 0, 1})) << "over the scene's canvas";
    expectRectNear(boundsOf(list, [&](const DrawQuad& q) { return sameColor(q.color, card); }), {0, 0, 1080, 1920});
    ui::Text* title = h.world().find("AdLabel")->get<ui::Text>();
    EXPECT_EQ(title->text, "Rewarded");
    EXPECT_EQ(h.world().find("AdCountdown")->get<ui::Text>()->text, "Ad ends in 2");
    int inked = 0;
    // The quad's index comes from its address in the list. Text painted before the card would be
    // hidden by it, so only later quads count.
    for (const DrawQuad& q : list.quads)
        if (isText(q) && static_cast<int>(&q - list.quads.data()) > at) inked += ui::Fonts::shared().inkIn(q.uv) > 128;
    // "Rewarded" supplies eight glyphs, so more than eight means the countdown has ink too.
    EXPECT_GT(inked, 8) << "the title and the countdown";

    // Outlasts the two-second countdown. The card goes away here without a click.
    h.seconds(2.5f);
    EXPECT_EQ(firstOfColor(paint(), card), -1);
}

TEST_F(AdCardPaintTest, TheDesktopUserClosesTheCardWithItsButton) {
    struct Case {
        const char* what;
        float waitBefore;
        bool rewarded;
    };
    const Case cases[] = {{"closed during the countdown: no reward", 0.5f, false},
                          {"closed after the countdown: watched", 3.0f, true}};
    // With the automatic user off, the card stays up until its button is clicked, even after the
    // countdown.
    net().settings().autoUser = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto ad = loadRewarded();
        ASSERT_NE(ad, nullptr);
        bool rewarded = false, closed = false;
        // Added before show(), so the close cannot be missed.
        ad->closed.add([&] { closed = true; });
        ad->show([&](const ads::Reward&) { rewarded = true; });
        h.seconds(k.waitBefore);
        ASSERT_TRUE(net().showing().has_value()) << "only the user ends it";
        // After 0.5 seconds the two-second countdown still reads 2; after 3 seconds it has run out
        // and the text invites a tap.
        EXPECT_EQ(h.world().find("AdCountdown")->get<ui::Text>()->text,
                  k.waitBefore > 2 ? "Tap to close" : "Ad ends in 2");
        h.clickUi("AdClose");
        h.frames(2);
        EXPECT_FALSE(net().showing().has_value());
        EXPECT_TRUE(closed);
        // Closing is reported in both cases, but the reward depends on having waited out the
        // countdown.
        EXPECT_EQ(rewarded, k.rewarded);
        EXPECT_EQ(firstOfColor(paint(), card), -1);
    }
}

TEST_F(AdCardPaintTest, BannersAreDrawnAtTheirPlaceAndHeight) {
    auto view = ads::BannerView::create("unit", ads::AdSize::anchoredAdaptive(), ads::AdPosition::Top);
    view->load({});
    h.seconds(1);
    ASSERT_TRUE(view->isVisible());
    const Color grey{0.9f, 0.9f, 0.9f, 1};
    // An adaptive banner sets its own height, so the test asks for it instead of assuming a
    // number.
    float height = view->heightInPixels();
    // Y grows upwards, so a banner at the top of a 1920-pixel screen starts at 1920 - height. A
    // height of 150 would put its lower edge at 1770.
    expectRectNear(boundsOf(paint(), [&](const DrawQuad& q) { return sameColor(q.color, grey); }),
                   {0, 1920 - height, 1080, height});
}

}  // namespace

namespace {

TEST(SpriteTest, APictureDrawsAsItselfAndAMissingOneIsLoggedOnceByName) {
    testing_support::Headless h;  // the assets and a log capture
    const pf::ui::Sprite& known = pf::ui::sprite("SwitchOn");
    EXPECT_FALSE(known.procedural);
    ASSERT_TRUE(known.texture);
    EXPECT_GT(known.texture->width, 1);
    EXPECT_TRUE(pf::ui::spriteExists("SwitchOn"));
    EXPECT_TRUE(pf::ui::spriteExists(""));
    EXPECT_FALSE(pf::ui::spriteExists("Swtich"));
    // An unknown name still returns a usable sprite, marked procedural, on each of the three
    // lookups.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pf::ui::sprite("Swtich").procedural);
    // Three failed lookups leave one log line, so a missing picture drawn frame after frame does
    // not flood the log.
    EXPECT_EQ(h.log().count("ui: no sprite \"Swtich\""), 1);
}

}  // namespace
