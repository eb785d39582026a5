// The carousel (a horizontal wheel list with a centre zone) and the scrolling list: items
// entering, staying in and leaving the centre, the settled report, dragging a row, and laying
// out and scrolling a list.
#include "platform/kits/carousel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/wheel_list.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

// Builds the row and records what the carousel reports, so that tests can compare the whole order
// of events at once.
class CarouselTest : public UiFixture {
protected:
    // A row of five 100-wide items, 200 apart, in a 600 × 200 rect at the screen's centre.
    void build() {
        world.beginBuild();  // the wheel takes its items when it wakes
        ui::Canvas& c = canvas();
        GameObject& row = box(c.gameObject(), "Row", {240, 860, 600, 200});
        wheel = &row.add<kits::WheelList>();
        wheel->horizontal = true;
        wheel->itemSpacing = 200;
        carousel = &row.add<kits::Carousel>();
        for (int i = 0; i < 5; ++i) {
            GameObject& item = world.create(std::to_string(i), &row);
            auto& r = item.add<ui::UIRect>();
            // Anchored to the middle of the row, so an item's anchored position is its distance
            // from the centre.
            r.anchorMin = r.anchorMax = {0.5f, 0.5f};
            r.sizeDelta = {100, 100};
            item.add<kits::WheelItem>();
        }
        // The listeners go in before the build ends, so the reports of the very first frame are
        // caught too.
        carousel->onCenterEnter.add([this](GameObject& g) { log.push_back("enter " + g.name); });
        carousel->onCenterExit.add([this](GameObject& g) { log.push_back("exit " + g.name); });
        // Stay reports are kept as the last value only; in the log they would blur the exact
        // sequence of enter, exit and settled.
        carousel->onCenterStay.add([this](GameObject& g, float d) {
            lastStay = g.name;
            lastOffset = d;
        });
        carousel->onCenterFinished.add([this] { log.push_back("settled"); });
        world.endBuild();
        frame();
    }
    // The limit of 120 frames turns a wheel that does not come to rest into a failed expectation
    // instead of an endless loop. The extra frame lets the carousel report what the wheel has
    // reached.
    void settle() {
        for (int i = 0; i < 120 && !wheel->isSettled(); ++i) frame();
        frame();
    }

    kits::WheelList* wheel = nullptr;
    kits::Carousel* carousel = nullptr;
    std::vector<std::string> log;
    std::string lastStay;
    float lastOffset = 0;
};

TEST_F(CarouselTest, ItemsEnterStayAndLeaveTheCentreAndTheRowReportsWhenItSettles) {
    build();
    EXPECT_EQ(log, (std::vector<std::string>{"enter 0", "settled"}));
    EXPECT_EQ(lastStay, "0");
    log.clear();
    carousel->centerOn(2);
    settle();
    // The wheel rolls past item 1 on its way, and each item leaves the centre before the next one
    // enters.
    EXPECT_EQ(log, (std::vector<std::string>{"exit 0", "enter 1", "exit 1", "enter 2", "settled"}));
    EXPECT_EQ(carousel->centeredObject()->name, "2");
    EXPECT_FLOAT_EQ(lastOffset, 0);
    // Laid out in a row: item 3 one spacing right of the centre.
    EXPECT_FLOAT_EQ(world.find("Canvas/Row/3")->get<ui::UIRect>()->anchoredPosition.x, 200);
    // Offsets count in spacings, not pixels: 200 / 200 = 1.
    EXPECT_FLOAT_EQ(carousel->offsetOf(3), 1);
    carousel->step(-1);
    settle();
    EXPECT_EQ(carousel->centeredObject()->name, "1");
}

TEST_F(CarouselTest, DraggingLeftBringsTheNextItemsToTheCentre) {
    build();
    input.press(700, 960);
    frame();
    // Twenty moves of 20 pixels, one per frame, carry the pointer from 700 to 300.
    for (int x = 680; x >= 300; x -= 20) {
        input.move(static_cast<float>(x), 960);
        frame();
    }
    input.release(300, 960);
    frame();
    settle();
    EXPECT_EQ(carousel->centeredObject()->name, "2") << "400 pixels are two spacings";
    // A press outside the row's rect moves nothing.
    input.press(100, 960);
    frame();
    // The press at x = 100 lies left of the row, which starts at 240. Crossing the row afterwards
    // must not pick up the drag.
    input.move(900, 960);
    frame();
    input.release(900, 960);
    settle();
    EXPECT_EQ(carousel->centeredObject()->name, "2");
}

class ScrollListTest : public UiFixture {};

TEST_F(ScrollListTest, LaysOutItsItemsAndScrollsOneIntoView) {
    ui::Canvas& c = canvas();
    GameObject& view = box(c.gameObject(), "List", {100, 100, 400, 300});
    auto& scroll = view.add<ui::ScrollRect>();
    scroll.horizontal = false;
    GameObject& content = world.create("Content", &view);
    auto& cr = content.add<ui::UIRect>();
    // Anchored to the top edge of the view, so positions inside the content run downwards as
    // negative y.
    cr.anchorMin = cr.anchorMax = {0.5f, 1};
    cr.sizeDelta = {400, 10};
    scroll.content = cr;
    world.beginBuild();
    for (int i = 0; i < 4; ++i) {
        GameObject& item = world.create("Item" + std::to_string(i), &content);
        item.add<ui::UIRect>().sizeDelta = {380, 100};
        // Switched off while building, so the list has to skip it when it lays out its items.
        if (i == 2) item.setActive(false);
    }
    auto& list = view.add<kits::ScrollList>();
    list.spacing = 10;
    list.padding = 5;
    world.endBuild();
    frame();
    EXPECT_EQ(list.count(), 3) << "a switched-off item takes no place";
    // The list replaces the height of 10 set above: 330 for three items, 30 more than the view,
    // which leaves something to scroll.
    EXPECT_FLOAT_EQ(cr.sizeDelta.y, 5 + 100 + 10 + 100 + 10 + 100 + 5);
    // The item's centre: padding, the first item, one gap and half its own height make 165 below
    // the top.
    EXPECT_FLOAT_EQ(world.find("Canvas/List/Content/Item1")->get<ui::UIRect>()->anchoredPosition.y,
                    -(5 + 100 + 10 + 50));
    // The view spans y from 100 to 400; half a pixel of slack absorbs rounding. An object without
    // a screen rect counts as not in view.
    auto inView = [&](const char* name) {
        auto r = ui::screenRectOf(*world.find(name));
        return r && r->y >= 100 - 0.5f && r->y + r->height <= 400 + 0.5f;
    };
    EXPECT_FALSE(inView("Canvas/List/Content/Item3"));
    // The index counts only active items, so 2 means Item3 here.
    list.scrollToItem(2);
    frame();
    EXPECT_TRUE(inView("Canvas/List/Content/Item3"));
    list.scrollToItem(0);
    frame();
    EXPECT_TRUE(inView("Canvas/List/Content/Item0"));
}

}  // namespace
}  // namespace uitest
