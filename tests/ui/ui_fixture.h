#pragma once
// A world with a screen, input and event system, driven frame by frame as the runtime does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace uitest {

using namespace pf;

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        world.setService(&screen);
        world.setService(&input);
        world.setService(&events);
    }

    void frame(float dt = 1.0f / 30) {
        world.clock().beginFrame(dt, dt);
        input.beginFrame();
        events.process();
        world.runStarts();
        world.update();
        world.lateUpdate();
        world.flushDestroyed();
    }
    void tap(Vec2 p) {
        input.press(p.x, p.y);
        frame();
        input.release(p.x, p.y);
        frame();
    }

    // A canvas at the screen's own size (scale factor 1).
    ui::Canvas& canvas(const std::string& name = "Canvas", int sortOrder = 0) {
        GameObject& go = world.create(name);
        auto& c = go.add<ui::Canvas>();
        c.referenceResolution = {static_cast<float>(screen.width), static_cast<float>(screen.height)};
        c.sortOrder = sortOrder;
        return c;
    }
    // A rect anchored bottom-left at (x, y) of size (w, h) in its parent.
    GameObject& box(GameObject& parent, const std::string& name, Rect r) {
        GameObject& go = world.create(name, &parent);
        auto& u = go.add<ui::UIRect>();
        u.anchorMin = u.anchorMax = {0, 0};
        u.pivot = {0, 0};
        u.anchoredPosition = {r.x, r.y};
        u.sizeDelta = {r.width, r.height};
        return go;
    }
    ui::Button& button(GameObject& parent, const std::string& name, Rect r) {
        GameObject& go = box(parent, name, r);
        go.add<ui::Image>();
        auto& b = go.add<ui::Button>();
        b.onClick.add([this, name] { clicks.push_back(name); });
        return b;
    }

    Screen screen{.width = 1080, .height = 1920};
    Input input;
    World world;
    ui::EventSystem events{world};
    std::vector<std::string> clicks;
};

}  // namespace uitest
