// Every scene of the build list on the screens children use, with the banner at the top, at the
// bottom or none: every control of either kit (buttons, toggles, sliders, text fields) of the
// scene as it starts and of every panel it can open lies on the screen, inside the safe area and
// clear of the banner, and takes its own click (the event system's hit test at the control finds
// it, not another control over it), and no control is drawn over a label's letters. While a
// dialog is open, no control outside it takes a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "homemenu/UIOutDoor.h"
#include "platform/ads/ads.h"
#include "platform/device/screen.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"
#include "tests/support/screen_shapes.h"

using testing_support::Headless;
using testing_support::HeadlessOptions;
using testing_support::kScreenShapes;
using testing_support::ScreenShape;

namespace {

enum class Banner { None, Top, Bottom };

struct Case {
    std::string scene;
    Banner banner;
};

std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string n = info.param.scene;
    std::erase_if(n, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    const char* b[] = {"NoBanner", "BannerTop", "BannerBottom"};
    return n + "_" + b[static_cast<int>(info.param.banner)];
}

std::vector<Case> allCases() {
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    std::vector<Case> out;
    for (const std::string& name : registry.names())
        for (Banner b : {Banner::None, Banner::Top, Banner::Bottom}) out.push_back({name, b});
    return out;
}

const float kEps = 0.5f;  // half a pixel

bool inside(const pf::Rect& r, const pf::Rect& area) {
    return r.x >= area.x - kEps && r.y >= area.y - kEps && r.x + r.width <= area.x + area.width + kEps &&
           r.y + r.height <= area.y + area.height + kEps;
}

bool overlap(const pf::Rect& a, const pf::Rect& b) {
    return a.x < b.x + b.width - kEps && b.x < a.x + a.width - kEps && a.y < b.y + b.height - kEps &&
           b.y < a.y + a.height - kEps;
}

pf::Rect meet(const pf::Rect& a, const pf::Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::string describe(const pf::GameObject& go) {
    std::string path = go.name;
    for (const pf::Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

std::string describe(const pf::Rect& r) {
    return "[" + std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) + "]";
}

template <class T>
bool enabledOn(const pf::GameObject& go) {
    const T* t = go.get<T>();
    return t && t->enabled();
}

// A control of either kit: what a press goes to.
bool isControl(const pf::GameObject& go) {
    if (!enabledOn<pf::ui::Button>(go) && !enabledOn<pf::ui::Toggle>(go) && !enabledOn<pf::ui::Slider>(go) &&
        !enabledOn<pf::ui::InputField>(go))
        return false;
    if (const auto* w = go.get<pf::ui::KitWidget>()) return w->enabled() && w->collider;
    return go.get<pf::ui::UIRect>() != nullptr;
}

bool isUi(const pf::GameObject& go) {
    return go.get<pf::ui::UIRect>() || go.get<pf::ui::KitWidget>() || go.get<pf::ui::Canvas>();
}

// The ad network's banners and full-screen card are its own, laid out by it.
bool isAdNetworks(const pf::GameObject& go) {
    const pf::ui::Canvas* c = go.get<pf::ui::UIRect>() ? go.get<pf::ui::UIRect>()->canvas() : nullptr;
    return c && c->sortOrder >= pf::ads::AdNetwork::kBannerSortOrder;
}

// The controls below `go` that show when it does (its own inactive children stay hidden).
void controlsBelow(pf::GameObject& go, std::vector<pf::GameObject*>& out) {
    if (isControl(go)) out.push_back(&go);
    for (pf::Transform* c : go.transform().children())
        if (c->gameObject().activeSelf() && !c->gameObject().isDestroyed()) controlsBelow(c->gameObject(), out);
}

// The hidden panels that can be opened where everything above them shows: hidden UI objects
// below shown ones that are or hold controls.
std::vector<pf::GameObject*> closedPanels(pf::World& world, pf::GameObject* within) {
    std::vector<pf::GameObject*> out;
    for (const auto& o : world.objects()) {
        pf::GameObject& go = *o;
        if (go.isDestroyed() || go.activeSelf() || !isUi(go) || isAdNetworks(go)) continue;
        const pf::Transform* parent = go.transform().parent();
        if (!parent || !parent->gameObject().activeInHierarchy()) continue;
        if (within) {
            bool below = false;
            for (const pf::Transform* t = parent; t && !below; t = t->parent()) below = &t->gameObject() == within;
            if (!below) continue;
        }
        std::vector<pf::GameObject*> controls;
        controlsBelow(go, controls);
        if (!controls.empty()) out.push_back(&go);
    }
    return out;
}

std::vector<pf::GameObject*> shownControls(pf::World& world) {
    std::vector<pf::GameObject*> out;
    for (const auto& o : world.objects())
        if (!o->isDestroyed() && o->activeInHierarchy() && isControl(*o) && !isAdNetworks(*o)) out.push_back(o.get());
    return out;
}

// Where a scroll view or a wheel lets the control show; nullopt when nothing clips it.
std::optional<pf::Rect> clipOf(const pf::GameObject& go) {
    std::optional<pf::Rect> clip;
    for (const pf::Transform* t = go.transform().parent(); t; t = t->parent()) {
        const pf::GameObject& p = t->gameObject();
        std::optional<pf::Rect> r;
        if (const auto* s = p.get<pf::ui::ScrollRect>(); s && s->enabled())
            r = s->viewport ? s->viewport->screenRect() : pf::ui::screenRectOf(p);
        else if (const auto* c = p.get<pf::ui::ClipsContent>(); c && c->enabled())
            r = pf::ui::screenRectOf(p);
        if (r) clip = clip ? meet(*clip, *r) : *r;
    }
    return clip;
}

// A dialog: a panel whose own backdrop takes the pointer over the whole screen.
bool isDialog(const pf::GameObject& panel, const pf::Rect& screen) {
    const auto* img = panel.get<pf::ui::Image>();
    if (!img || !img->enabled() || !img->raycastTarget) return false;
    auto r = pf::ui::screenRectOf(panel);
    return r && inside(screen, *r);
}

// Every shown screen-UI object in drawing order (which is hit order): root canvases by sort
// order, then creation, each depth first.
std::vector<const pf::GameObject*> drawingOrder(pf::World& world) {
    std::vector<pf::ui::Canvas*> roots;
    for (pf::ui::Canvas* c : world.findObjectsOfType<pf::ui::Canvas>())
        if (c->enabled() && c->isRootCanvas()) roots.push_back(c);
    std::stable_sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    std::vector<const pf::GameObject*> out;
    std::function<void(const pf::GameObject&)> walk = [&](const pf::GameObject& go) {
        out.push_back(&go);
        for (const pf::Transform* c : go.transform().children())
            if (c->gameObject().activeInHierarchy() && !c->gameObject().isDestroyed()) walk(c->gameObject());
    };
    for (pf::ui::Canvas* c : roots) walk(c->gameObject());
    return out;
}

bool isAbove(const pf::GameObject& a, const pf::GameObject& b) {
    for (const pf::Transform* t = &a.transform(); t; t = t->parent())
        if (&t->gameObject() == &b) return true;
    return false;
}

// Where a label's letters are, in pixels: its measured text placed in its rect by its alignment.
std::optional<pf::Rect> inkOf(const pf::ui::Text& text) {
    const auto* rect = text.gameObject().get<pf::ui::UIRect>();
    auto r = rect ? rect->screenRect() : std::nullopt;
    if (!r || text.text.empty() || rect->size().x <= 0) return std::nullopt;
    const float k = r->width / rect->size().x;
    float w = text.preferredWidth() * k, h = text.preferredHeight() * k;
    if (w > r->width) {
        w = r->width;
        h = text.preferredHeight(rect->size().x) * k;
    }
    const int a = static_cast<int>(text.alignment);
    const float x = a % 3 == 0 ? r->x : a % 3 == 1 ? r->x + (r->width - w) / 2 : r->x + r->width - w;
    const float y = a / 3 == 0 ? r->y + r->height - h : a / 3 == 1 ? r->y + (r->height - h) / 2 : r->y;
    return pf::Rect{x, y, w, h};
}

class SceneLayoutTest : public testing::TestWithParam<Case> {
protected:
    // No control drawn over a label hides its letters, unless the label is the control's own
    // or the control's (a caption on its button).
    void checkLabels(Headless& h, const std::string& state) {
        const std::vector<const pf::GameObject*> order = drawingOrder(h.world());
        const pf::Rect screen = h.engine().screen().fullRect();
        std::vector<const pf::GameObject*> controls;
        size_t first = 0;  // what an open dialog's backdrop covers is out of play
        for (size_t i = 0; i < order.size(); ++i) {
            if (isControl(*order[i]) && !isAdNetworks(*order[i])) controls.push_back(order[i]);
            if (isDialog(*order[i], screen) && !isAdNetworks(*order[i])) first = i;
        }
        for (size_t i = first; i < order.size(); ++i) {
            const auto* text = order[i]->get<pf::ui::Text>();
            if (!text || !text->enabled() || isAdNetworks(*order[i])) continue;
            auto ink = inkOf(*text);
            if (!ink || ink->width <= 0) continue;
            if (auto clip = clipOf(*order[i])) {
                if (!clip->contains(ink->center())) continue;
                ink = meet(*ink, *clip);
            }
            bool inControl = false;
            for (const pf::GameObject* c : controls) inControl = inControl || isAbove(*order[i], *c);
            if (inControl) continue;
            for (size_t j = i + 1; j < order.size(); ++j) {
                const pf::GameObject& c = *order[j];
                if (!isControl(c) || isAdNetworks(c) || isAbove(c, *order[i])) continue;
                auto r = pf::ui::screenRectOf(c);
                if (r && overlap(*ink, *r))
                    ADD_FAILURE() << state << ": " << describe(c) << " at " << describe(*r) << " covers the label "
                                  << describe(*order[i]) << " \"" << text->text << "\" at " << describe(*ink);
            }
        }
    }

    void checkControls(Headless& h, const std::vector<pf::GameObject*>& controls, const std::string& state) {
        const pf::Screen& s = h.engine().screen();
        const pf::Rect safe = s.safeAreaRect();
        for (pf::GameObject* go : controls) {
            auto rect = pf::ui::screenRectOf(*go);
            if (!rect) {
                ADD_FAILURE() << state << ": " << describe(*go) << " is not laid out";
                continue;
            }
            pf::Rect r = *rect;
            if (auto clip = clipOf(*go)) {
                if (!clip->contains(r.center())) continue;  // scrolled out of view: reached by scrolling
                r = meet(r, *clip);
            }
            const std::string what = state + ": " + describe(*go) + " at " + describe(r);
            EXPECT_TRUE(inside(r, safe)) << what << " is not inside the safe area " << describe(safe);
            for (const pf::Rect& b : banners_) EXPECT_FALSE(overlap(r, b)) << what << " is under the banner";
            pf::GameObject* atCentre = pf::ui::pressTarget(h.world(), r.center());
            EXPECT_EQ(atCentre, go) << what << ": a press at its centre goes to "
                                    << (atCentre ? describe(*atCentre) : std::string("nothing"));
            for (float fx : {0.2f, 0.8f})
                for (float fy : {0.2f, 0.8f}) {
                    pf::GameObject* t = pf::ui::pressTarget(h.world(), {r.x + r.width * fx, r.y + r.height * fy});
                    if (t && t != go && t != atCentre)
                        ADD_FAILURE() << what << " is partly covered by " << describe(*t);
                }
        }
    }

    // Nothing outside the open dialog takes a click, whatever else shows with it.
    void checkDialogCovers(Headless& h, pf::GameObject& dialog, const std::string& state) {
        std::vector<pf::GameObject*> inDialog;
        controlsBelow(dialog, inDialog);
        for (pf::GameObject* go : shownControls(h.world())) {
            if (std::find(inDialog.begin(), inDialog.end(), go) != inDialog.end()) continue;
            auto r = pf::ui::screenRectOf(*go);
            if (!r) continue;
            EXPECT_NE(pf::ui::pressTarget(h.world(), r->center()), go)
                << state << ": " << describe(*go) << " takes clicks over the dialog";
        }
    }

    void open(Headless& h, pf::GameObject& panel, const std::string& state, int depth) {
        const pf::Rect screen = h.engine().screen().fullRect();
        // What it takes turns with: a shown sibling centred on the same spot (a "Choose" for a
        // "Buy", the pause screen for the playing screen, "Play" for the loading bar).
        std::vector<pf::GameObject*> swapped;
        panel.setActive(true);
        h.frames(1);  // laid out by its own components
        const std::optional<pf::Rect> spot = pf::ui::screenRectOf(panel);
        if (const pf::Transform* parent = panel.transform().parent(); parent && spot)
            for (pf::Transform* t : parent->children()) {
                pf::GameObject& sibling = t->gameObject();
                if (&sibling == &panel || !sibling.activeSelf() || sibling.isDestroyed()) continue;
                auto r = pf::ui::screenRectOf(sibling);
                if (r && std::abs(r->center().x - spot->center().x) < kEps &&
                    std::abs(r->center().y - spot->center().y) < kEps)
                    swapped.push_back(&sibling);
            }
        for (pf::GameObject* g : swapped) g->setActive(false);
        h.frames(1);
        if (!panel.activeInHierarchy()) {  // its owner keeps it shut in this state
            for (pf::GameObject* g : swapped) g->setActive(true);
            return;
        }
        const std::string here = state + " > " + describe(panel);
        opened_.push_back(panel.name);
        std::vector<pf::GameObject*> controls;
        controlsBelow(panel, controls);
        checkControls(h, controls, here);
        checkLabels(h, here);
        if (isDialog(panel, screen)) {
            // The bubbles, bars and rows that may be up when it opens.
            std::vector<pf::GameObject*> others;
            for (pf::GameObject* p : closedPanels(h.world(), nullptr))
                if (p != &panel && !isDialog(*p, screen)) others.push_back(p);
            for (pf::GameObject* p : others) p->setActive(true);
            h.frames(1);
            checkDialogCovers(h, panel, here);
            for (pf::GameObject* p : others) p->setActive(false);
        }
        if (depth < 3)
            for (pf::GameObject* inner : closedPanels(h.world(), &panel)) open(h, *inner, here, depth + 1);
        panel.setActive(false);
        for (pf::GameObject* g : swapped) g->setActive(true);
        h.frames(1);
    }

    std::vector<pf::Rect> banners_;
    std::vector<std::string> opened_;
};

TEST_P(SceneLayoutTest, EveryControlOfEveryPanelIsOnScreenClearOfTheBannerAndTakesItsClick) {
    const Case& c = GetParam();
    for (const ScreenShape& shape : kScreenShapes) {
        std::string state = c.scene + " on " + std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                            " at " + std::to_string(static_cast<int>(shape.dpi)) + " dpi" +
                            (shape.safe.width > 0 ? " with a notch" : "");
        SCOPED_TRACE(state);
        HeadlessOptions o;
        o.scene = c.scene;
        o.screenWidth = shape.width;
        o.screenHeight = shape.height;
        o.dpi = shape.dpi;
        Headless h(o);
        h.engine().screen().safeArea = shape.safe;
        const size_t builtWithControls = shownControls(h.world()).size();
        if (!pet::MobileAdsManager::Instance) h.world().create("AdsManager").add<pet::MobileAdsManager>();
        pet::MobileAdsManager* ads = pet::MobileAdsManager::Instance;
        ASSERT_NE(ads, nullptr);
        // The home menu shows its own banner as it starts.
        if (pet::UIOutDoor* menu = pet::UIOutDoor::instance.get()) {
            menu->isShowBanner = c.banner != Banner::None;
            menu->isBannerTop = c.banner == Banner::Top;
        }
        h.frames(1);
        if (h.engine().scenes().activeSceneName() != c.scene) {
            // A start screen that moves on at once: nothing of it can be pressed.
            EXPECT_EQ(builtWithControls, 0u) << "the scene moved on before its controls could be checked";
            return;
        }
        banners_.clear();
        if (c.banner == Banner::None) {
            ads->HideBannerAds();
        } else {
            // The layout makes room from the moment the banner is asked for; a scene that shows a
            // full-screen ad soon after it starts would hide itself behind it while one loads.
            const bool top = c.banner == Banner::Top;
            ads->ShowBannerAds(top ? 1 : 7);
            const float px = pf::ads::adaptiveBannerHeightPx(shape.height, shape.dpi);
            const float sw = static_cast<float>(shape.width), sh = static_cast<float>(shape.height);
            banners_.push_back(top ? pf::Rect{0, sh - px, sw, px} : pf::Rect{0, 0, sw, px});
        }
        h.frames(2);
        for (const char* name : {"BannerTop", "BannerBottom"})
            if (pf::GameObject* shown = h.world().find(name)) {
                auto r = pf::ui::screenRectOf(*shown);
                ASSERT_TRUE(r.has_value());
                ASSERT_FALSE(banners_.empty()) << name << " is up with no banner asked for";
                EXPECT_TRUE(inside(*r, banners_.front()) && inside(banners_.front(), *r))
                    << name << " at " << describe(*r);
            }
        ASSERT_EQ(h.engine().scenes().activeSceneName(), c.scene) << "the scene moved on by itself";

        checkControls(h, shownControls(h.world()), state);
        checkLabels(h, state);
        opened_.clear();
        for (pf::GameObject* panel : closedPanels(h.world(), nullptr)) open(h, *panel, state, 0);
        // The panels found and opened include those a child reaches by their buttons.
        const std::vector<std::pair<std::string, std::vector<std::string>>> reached = {
            {"GameScene", {"RatePanel", "ExitPanel", "MoreAppPanel", "ScreenShotPanel", "MixerPanel", "BGPanel"}},
            {"PlayerStore", {"VideoPanel", "NoEnoughCoinPanel"}},
            {"DressScene", {"ClothesPanel", "WatchTvPanel"}},
            {"PuzzleMenu", {"SettingPanel"}},
            {"RoadCrossing", {"GameCanvas", "GameOverCanvas"}},
        };
        for (const auto& [scene, panels] : reached) {
            if (scene != c.scene) continue;
            for (const std::string& p : panels)
                EXPECT_NE(std::find(opened_.begin(), opened_.end(), p), opened_.end()) << p << " was not opened";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SceneLayoutTest, testing::ValuesIn(allCases()), caseName);

}  // namespace
