// Finding UI elements by name for scripts, and the UI part of a scene dump.
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf::ui {
namespace {

// Presence is enough here: a disabled widget still counts, while containers with none of these
// components stay out of the dump.
bool isWidget(const GameObject& go) {
    return go.get<Image>() || go.get<Text>() || go.get<Button>() || go.get<Toggle>() || go.get<Slider>() ||
           go.get<ProgressBar>() || go.get<InputField>() || go.get<ScrollRect>() || go.get<KitWidget>();
}

}  // namespace

std::optional<Rect> screenRectOf(const GameObject& go) {
    // A kit widget supplies its own rect, so canvas layout is not consulted for it.
    if (const KitWidget* k = go.get<KitWidget>()) return k->screenRect();
    if (!uidetail::rootCanvasOf(go)) return std::nullopt;
    auto l = uidetail::layoutOf(go);
    if (!l) return std::nullopt;
    return l->px;
}

std::optional<Vec2> elementCenter(const World& world, std::string_view name) {
    for (const auto& o : world.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy() || o->name != name) continue;
        // A match without a rect doesn't end the search; a later object of the same name can still
        // answer.
        if (auto r = screenRectOf(*o)) return r->center();
    }
    return std::nullopt;
}

nlohmann::json dumpActiveElements(const World& world) {
    auto out = nlohmann::json::array();
    for (const auto& o : world.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy() || !isWidget(*o)) continue;
        auto r = screenRectOf(*o);
        if (!r) continue;
        nlohmann::json e;
        e["name"] = o->name;
        e["kit"] = o->get<KitWidget>() ? "kit" : "screen";
        // Order is x, y, width, height, the first two being the rect's lower corner.
        e["rect"] = {r->x, r->y, r->width, r->height};
        // The keys from here on depend on the components present, so an object with several
        // widgets carries several of them, and readers must not expect a fixed set.
        if (const Text* t = o->get<Text>()) e["text"] = t->text;
        if (const Image* i = o->get<Image>(); i && !i->sprite.empty()) e["sprite"] = i->sprite;
        // False for a disabled button too, even if its own interactable flag is set.
        if (const Button* b = o->get<Button>()) e["interactable"] = b->interactable && b->enabled();
        if (const Toggle* t = o->get<Toggle>()) e["isOn"] = t->isOn();
        if (const Slider* s = o->get<Slider>()) e["value"] = s->value();
        if (const ProgressBar* p = o->get<ProgressBar>()) e["progress"] = p->value();
        if (const InputField* f = o->get<InputField>()) {
            e["field"] = f->text();
            e["focused"] = f->isFocused();
        }
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace pf::ui
