/*
 * Assembles scene UI from a UIRect plus the graphics each piece needs. Children made by rect(),
 * and so by label(), button() and modal(), copy their parent's layer as they are built, so a
 * parent's layer has to be right before anything is put under it. Modals gather on one canvas that
 * is made on first need and found by name afterwards.
 */
#include "scenes/prefabs/Widgets.h"

#include <algorithm>

#include "frame/UISafeArea.h"

namespace scenes::widgets {

// Created without a parent, which is what lets modalLayer() find its canvas again among the
// world's roots.
pf::GameObject& canvas(pf::Scene& scene, std::string name, int sortOrder) {
    pf::GameObject& go = scene.create(std::move(name));
    go.layer = pf::Layers::nameToLayer("UI");
    auto& c = go.add<pf::ui::Canvas>();
    c.referenceResolution = {1080, 1920};
    // The whole reference fits on every shape; a turned or wide screen gets room at the sides.
    c.screenMatchMode = pf::ui::Canvas::ScreenMatchMode::Expand;
    c.sortOrder = sortOrder;
    go.add<pf::ui::UIRect>().stretch();
    return go;
}

pf::GameObject& area(pf::Scene& scene, pf::GameObject& canvas, std::string name) {
    pf::GameObject& go = scene.create(std::move(name), &canvas);
    go.layer = canvas.layer;
    go.add<pf::ui::UIRect>().stretch();
    go.add<pet::UISafeArea>();
    return go;
}

// The scene handle is compared as well as the name, so a modal canvas belonging to another scene
// of the same world is not taken. Only the call that creates the canvas reads canvasLike; later
// calls return it with the layer it has.
pf::GameObject& modalLayer(pf::Scene& scene, const pf::GameObject& canvasLike) {
    // One per scene, found again by every modal built in it.
    for (pf::GameObject* go : scene.world().roots())
        if (go->name == kModalLayerName && go->sceneHandle() == scene.handle() && !go->isDestroyed()) return *go;
    pf::GameObject& layer = canvas(scene, kModalLayerName, kModalSortOrder);
    // Replaces the "UI" layer that canvas() set, before modal() hangs a panel here and copies it.
    layer.layer = canvasLike.layer;
    return layer;
}

pf::GameObject& rect(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                     pf::Vec2 size) {
    pf::GameObject& go = scene.create(std::move(name), &parent);
    go.layer = parent.layer;
    auto& r = go.add<pf::ui::UIRect>();
    // With both anchors on one point, sizeDelta is the rect's own size and not a margin around its
    // parent.
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return go;
}

void withCoin(pf::Scene& scene, pf::ui::Text& amount) {
    pf::GameObject& go = amount.gameObject();
    auto* r = go.get<pf::ui::UIRect>();
    if (!r) return;
    // For a 300 × 60 label at font size 40 the coin is min(60, 44) = 44 and the gap 8.8. The rect
    // moves right by 26.4 and narrows by 52.8, so its right edge stays at 150 from the old centre.
    // Each call shifts and narrows again, so call it once per label.
    const float coin = std::min(r->sizeDelta.y, static_cast<float>(amount.fontSize) * 1.1f), gap = coin * 0.2f;
    r->anchoredPosition.x += (coin + gap) / 2;
    r->sizeDelta.x = std::max(0.0f, r->sizeDelta.x - coin - gap);
    amount.alignment = pf::ui::Text::Alignment::MiddleLeft;
    pf::GameObject& icon = scene.create("Coin", &go);
    icon.layer = go.layer;
    auto& ir = icon.add<pf::ui::UIRect>();
    ir.anchorMin = ir.anchorMax = {0, 0.5f};
    // The coin's right edge sits one gap left of the text's rect, which puts its left edge where
    // the label's used to be.
    ir.pivot = {1, 0.5f};
    ir.anchoredPosition = {-gap, 0};
    ir.sizeDelta = {coin, coin};
    auto& image = icon.add<pf::ui::Image>();
    image.sprite = "coin";
    image.preserveAspect = true;
    image.raycastTarget = false;
}

pf::ui::Button& button(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                       pf::Vec2 size, std::string text) {
    pf::GameObject& go = rect(scene, parent, std::move(name), anchor, pos, size);
    auto& img = go.add<pf::ui::Image>();
    img.sprite = "button";
    auto& b = go.add<pf::ui::Button>();
    b.targetGraphic = img;
    // The text covers the whole button, so it must let the pointer through to the image behind it.
    label(scene, go, "Label", {0.5f, 0.5f}, {0, 0}, size, std::move(text), 36).raycastTarget = false;
    return b;
}

pf::ui::Text& label(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                    pf::Vec2 size, std::string text, int fontSize) {
    pf::GameObject& go = rect(scene, parent, std::move(name), anchor, pos, size);
    auto& t = go.add<pf::ui::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.alignment = pf::ui::Text::Alignment::MiddleCenter;
    return t;
}

Modal modal(pf::Scene& scene, pf::GameObject& canvas, std::string name, pf::Vec2 boxSize, std::string title,
            ModalTitle style) {
    // The canvas argument only lends its layer; the panel hangs on the shared modal canvas.
    pf::GameObject& panel = rect(scene, modalLayer(scene, canvas), std::move(name), {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel.get<pf::ui::UIRect>()->stretch();
    auto& dim = panel.add<pf::ui::Image>();
    dim.sprite = "dim";
    dim.color = {0, 0, 0, 0.6f};
    pf::GameObject& box = rect(scene, panel, "Box", {0.5f, 0.5f}, {0, 0}, boxSize);
    box.add<pet::UISafeArea>().centre = true;
    box.add<pf::ui::Image>().sprite = "panel";
    // With the default style the title's line spans 20 to 120 below the box's top, and is 20 short
    // of the box at each side.
    label(scene, box, "Title", {0.5f, 1}, {0, -style.top}, {boxSize.x - 40, style.height}, std::move(title), style.size)
        .raycastTarget = false;
    // Hidden once built; the caller fills the box and activates the panel to show it.
    panel.setActive(false);
    return {&panel, &box};
}

}  // namespace scenes::widgets
