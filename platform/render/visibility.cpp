// Which renderers some camera sees, and the callbacks when that changes.
#include <typeinfo>
#include <unordered_map>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/frustum_internal.h"
#include "platform/render/render.h"

namespace pf {
namespace {

struct View {
    glm::mat4 viewProjection;
    int cullingMask;
};

bool seen(const std::vector<View>& views, const glm::mat4& model, int layer, Vec3 lo, Vec3 hi) {
    for (const View& v : views)
        if (((static_cast<uint32_t>(v.cullingMask) >> (layer & 31)) & 1u) &&
            boxTouchesFrustum(v.viewProjection * model, lo, hi))
            return true;
    return false;
}

enum class Kind : uint8_t { None, Mesh, Sprite };

// What a component is to this pass, by its class: two dynamic_casts per component of every
// object each frame were most of a logic-only frame's time.
Kind kindOf(const Component& c) {
    static std::unordered_map<const std::type_info*, Kind> byClass;
    const std::type_info* type = &typeid(c);
    if (auto it = byClass.find(type); it != byClass.end()) return it->second;
    Kind k = dynamic_cast<const MeshRenderer*>(&c)     ? Kind::Mesh
             : dynamic_cast<const SpriteRenderer*>(&c) ? Kind::Sprite
                                                       : Kind::None;
    return byClass.emplace(type, k).first->second;
}

bool isRenderer(const Component& c) {
    return kindOf(c) != Kind::None;
}

}  // namespace

Bounds MeshRenderer::localBounds() {
    auto held = boundsOf_.lock();
    if (!mesh) return {};
    if (held != mesh || boundsVersion_ != mesh->version) {
        bounds_ = mesh->bounds();
        boundsOf_ = mesh;
        boundsVersion_ = mesh->version;
    }
    return bounds_;
}

void Visibility::update(World& world) {
    std::vector<View> views;
    for (Camera* cam : Camera::allCameras(world))
        views.push_back({cam->projectionMatrix() * cam->viewMatrix(), cam->cullingMask});

    // Changes are collected first: a callback may add or destroy objects.
    std::vector<std::pair<GameObject*, bool>> changes;
    auto settle = [&](GameObject& go, bool& visible, bool now) {
        if (visible == now) return;
        visible = now;
        changes.emplace_back(&go, now);
    };
    for (Component* c : world.componentsWhere(&isRenderer)) {
        GameObject* go = &c->gameObject();
        if (go->isDestroyed() || c->isDestroyed()) continue;
        bool drawn = go->activeInHierarchy() && c->enabled();
        if (kindOf(*c) == Kind::Mesh) {
            auto* mr = static_cast<MeshRenderer*>(c);
            bool now = false;
            if (drawn && mr->mesh && !mr->mesh->positions.empty()) {
                Bounds b = mr->localBounds();
                now = seen(views, go->transform().localToWorld(), go->layer, b.min(), b.max());
            }
            settle(*go, mr->visible_, now);
        } else {
            auto* sr = static_cast<SpriteRenderer*>(c);
            Vec3 half{sr->size.x * 0.5f, sr->size.y * 0.5f, 0};
            bool now = drawn && seen(views, go->transform().localToWorld(), go->layer, -half, half);
            settle(*go, sr->visible_, now);
        }
    }
    for (auto& [go, now] : changes) {
        if (go->isDestroyed()) continue;
        // A copy: a callback may add components.
        auto components = go->components();
        for (const auto& c : components) {
            if (c->isDestroyed() || !c->enabled()) continue;
            if (now)
                c->onBecameVisible();
            else
                c->onBecameInvisible();
        }
    }
}

}  // namespace pf
