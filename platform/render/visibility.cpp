// Which renderers some camera sees, and the callbacks when that changes.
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
    for (const auto& go : world.objects()) {
        if (go->isDestroyed()) continue;
        for (const auto& c : go->components()) {
            if (c->isDestroyed()) continue;
            bool drawn = go->activeInHierarchy() && c->enabled();
            if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                bool now = false;
                if (drawn && mr->mesh && !mr->mesh->positions.empty()) {
                    Bounds b = mr->localBounds();
                    now = seen(views, go->transform().localToWorld(), go->layer, b.min(), b.max());
                }
                settle(*go, mr->visible_, now);
            } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
                Vec3 half{sr->size.x * 0.5f, sr->size.y * 0.5f, 0};
                bool now = drawn && seen(views, go->transform().localToWorld(), go->layer, -half, half);
                settle(*go, sr->visible_, now);
            }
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
