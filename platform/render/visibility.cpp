// Which renderers some camera sees, and the callbacks when that changes.
#include <algorithm>
#include <cstring>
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
using Views = std::vector<View>;

// Bit for bit, so that an equal key means the very same test.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool sameViews(const Views& a, const Views& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i].viewProjection, b[i].viewProjection) || a[i].cullingMask != b[i].cullingMask) return false;
    return true;
}

bool seen(const Views& views, const glm::mat4& model, int layer, Vec3 lo, Vec3 hi) {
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
    // The few renderer classes a frame meets, checked before the map.
    static thread_local std::pair<const std::type_info*, Kind> recent[4] = {};
    const std::type_info* type = &typeid(c);
    for (const auto& [t, k] : recent)
        if (t == type) return k;
    if (auto it = byClass.find(type); it != byClass.end()) {
        std::move_backward(std::begin(recent), std::end(recent) - 1, std::end(recent));
        recent[0] = *it;
        return it->second;
    }
    Kind k = dynamic_cast<const MeshRenderer*>(&c)     ? Kind::Mesh
             : dynamic_cast<const SpriteRenderer*>(&c) ? Kind::Sprite
                                                       : Kind::None;
    return byClass.emplace(type, k).first->second;
}

bool isRenderer(const Component& c) {
    return kindOf(c) != Kind::None;
}

// This frame's cameras, shared with the memos of the renderers tested against them. A memo
// made against equal views in an earlier frame adopts this frame's snapshot, so that only
// the first renderer compares the views themselves.
class ViewSnapshot {
public:
    explicit ViewSnapshot(Views views) : views_(std::move(views)) {}
    const Views& views() const { return views_; }

    bool current(detail::VisibilityMemo& memo) {
        if (!memo.views) return false;
        if (shared_ && memo.views == shared_) return true;
        if (memo.views == stale_) return false;
        if (!sameViews(*static_cast<const Views*>(memo.views.get()), views_)) {
            stale_ = memo.views;
            return false;
        }
        if (shared_)
            memo.views = shared_;
        else
            shared_ = memo.views;
        return true;
    }
    const std::shared_ptr<const void>& shared() {
        if (!shared_) shared_ = std::make_shared<const Views>(views_);
        return shared_;
    }

private:
    Views views_;
    std::shared_ptr<const void> shared_;
    std::shared_ptr<const void> stale_;  // found different already this frame
};

// The frustum test, or its last answer while nothing it depends on changed.
bool seenMemo(ViewSnapshot& snap, detail::VisibilityMemo& memo, const Transform& t, int layer, Vec3 lo, Vec3 hi) {
    const uint64_t version = t.worldVersion();
    if (memo.worldVersion == version && memo.layer == layer && sameBits(memo.lo, lo) && sameBits(memo.hi, hi) &&
        snap.current(memo))
        return memo.seen;
    memo.seen = seen(snap.views(), t.localToWorld(), layer, lo, hi);
    // A moving renderer holds this frame's snapshot already from the frame before, mostly.
    if (const auto& shared = snap.shared(); memo.views != shared) memo.views = shared;
    memo.worldVersion = version;
    memo.layer = layer;
    memo.lo = lo;
    memo.hi = hi;
    return memo.seen;
}

}  // namespace

Bounds MeshRenderer::localBounds() {
    if (!mesh) return {};
    // The raw pointer answers while the weak one says that mesh still lives (no lock per frame).
    if (boundsRaw_ != mesh.get() || boundsOf_.expired() || boundsVersion_ != mesh->version) {
        bounds_ = mesh->bounds();
        boundsOf_ = mesh;
        boundsRaw_ = mesh.get();
        boundsVersion_ = mesh->version;
    }
    return bounds_;
}

namespace {

ViewSnapshot snapshotOf(const World& world) {
    Views views;
    for (Camera* cam : Camera::allCameras(world))
        views.push_back({cam->projectionMatrix() * cam->viewMatrix(), cam->cullingMask});
    return ViewSnapshot(std::move(views));
}

bool hasListener(const GameObject& go) {
    for (const auto& c : go.components())
        if (c->hearsVisibility() && !c->isDestroyed()) return true;
    return false;
}

// A renderer on an object with a listener: which those are changes only with the structure
// (listening is fixed by class when added, and a destroy changes the structure too).
bool isListenedRenderer(const Component& c) {
    return isRenderer(c) && hasListener(c.gameObject());
}

}  // namespace

struct detail::VisibilityAccess {
    // Whether a renderer is in view of the snapshot's cameras as things stand.
    static bool inView(ViewSnapshot& snap, Component& c) {
        GameObject* go = &c.gameObject();
        if (!go->activeInHierarchy() || !c.enabled()) return false;
        if (kindOf(c) == Kind::Mesh) {
            auto& mr = static_cast<MeshRenderer&>(c);
            if (!mr.mesh || mr.mesh->positions.empty()) return false;
            Bounds b = mr.localBounds();
            return seenMemo(snap, mr.memo_, go->transform(), go->layer, b.min(), b.max());
        }
        auto& sr = static_cast<SpriteRenderer&>(c);
        Vec3 half{sr.size.x * 0.5f, sr.size.y * 0.5f, 0};
        return seenMemo(snap, sr.memo_, go->transform(), go->layer, -half, half);
    }

    static detail::VisibilityState& stateOf(Component& c) {
        return kindOf(c) == Kind::Mesh ? static_cast<MeshRenderer&>(c).state_ : static_cast<SpriteRenderer&>(c).state_;
    }
};

bool detail::visibleNow(const Component& renderer) {
    // The memo is a cache of the answer, so asking changes nothing the caller can see.
    auto& c = const_cast<Component&>(renderer);
    if (c.isDestroyed() || c.gameObject().isDestroyed()) return false;
    ViewSnapshot snap = snapshotOf(c.world());
    return detail::VisibilityAccess::inView(snap, c);
}

void Visibility::update(World& world) {
    ViewSnapshot snap = snapshotOf(world);

    // Changes are collected first: a callback may add or destroy objects.
    std::vector<std::pair<GameObject*, bool>> changes;
    // Every renderer only when the structure changed, so that one that lost its listeners (or
    // never had any) is marked untested; in between, only the listened-to ones can change.
    const bool sweep = world.visibilitySwept_ != world.structure_;
    world.visibilitySwept_ = world.structure_;
    for (Component* c : world.componentsWhere(sweep ? &isRenderer : &isListenedRenderer)) {
        GameObject* go = &c->gameObject();
        if (go->isDestroyed() || c->isDestroyed()) continue;
        detail::VisibilityState& state = detail::VisibilityAccess::stateOf(*c);
        if (!hasListener(*go)) {
            state.tracked = false;
            continue;
        }
        const bool now = detail::VisibilityAccess::inView(snap, *c);
        if (!state.tracked) {
            // A listener joined an untested renderer: it hears changes from here on.
            state = {now, true};
            continue;
        }
        if (state.visible == now) continue;
        state.visible = now;
        changes.emplace_back(go, now);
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
