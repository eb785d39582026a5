// The second widget kit: root scaling, its UI camera, widget rects and ray hits.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf::ui {

// Scales each kit hierarchy to the screen, finds the camera that shows it, and works out where
// widgets appear and which one lies under a point. activeHeight gives the screen's height in kit
// units, and refresh turns it into the root's scale, which the transforms below inherit. Rects and
// hits therefore follow a new screen size only once refresh has run. kitRaycast goes from root to
// camera to widgets, and narrows plane hits by the same clip the painter uses.
float KitRoot::activeHeight() const {
    const Screen& s = screenOf(world());
    float sw = static_cast<float>(std::max(1, s.width)), sh = static_cast<float>(std::max(1, s.height));
    // The height at which manualWidth units span the screen's width: 1000 units on 500 × 800
    // pixels give 1000 × 800 / 500 = 1600.
    float byWidth = static_cast<float>(manualWidth) * sh / sw;
    // The larger height makes units smaller, so the manual width and the manual height both fit.
    if (fitWidth && fitHeight) return std::max(static_cast<float>(manualHeight), byWidth);
    if (fitWidth) return byWidth;
    if (fitHeight) return static_cast<float>(manualHeight);
    return sh;
}

float KitRoot::pixelSizeAdjustment() const {
    // Units per pixel: 1600 units over 800 pixels give 2.
    return activeHeight() / static_cast<float>(std::max(1, screenOf(world()).height));
}

void KitRoot::refresh() {
    float h = activeHeight();
    // Keeps the last scale, since zero would divide by zero and a negative height would mirror the
    // kit.
    if (h <= 0) return;
    // The kit camera's orthographic size 1 spans two world units of height.
    float s = 2.0f / h;
    transform().setLocalScale({s, s, s});
}

KitCamera* KitRoot::camera() const {
    // Both components must be enabled. Callers rely on this when they use the result's camera()
    // without a null check.
    for (KitCamera* k : gameObject().getAllInChildren<KitCamera>())
        if (k->enabled())
            if (Camera* c = k->camera(); c && c->enabled()) return k;
    return nullptr;
}

Camera* KitCamera::camera() const {
    return gameObject().get<Camera>();
}

KitRoot* KitWidget::root() const {
    return gameObject().getInParent<KitRoot>();
}

std::optional<float> KitWidget::intersect(const Ray& ray) const {
    glm::mat4 m = transform().localToWorld();
    Vec3 ex{m[0]}, ey{m[1]}, origin{m[3]};
    // Not normalized: its length cancels out in t, but it does scale denom, which is compared with
    // the threshold below.
    Vec3 n = glm::cross(ex, ey);
    float denom = glm::dot(n, ray.direction);
    if (std::fabs(denom) < 1e-12f) return std::nullopt;  // edge-on or collapsed
    float t = glm::dot(n, origin - ray.origin) / denom;
    if (t < 0) return std::nullopt;
    // Back in the widget's own space, the bounds are plain width and height, whatever its rotation
    // or scale.
    Vec3 local = Vec3(glm::inverse(m) * Vec4(ray.at(t), 1));
    float x0 = -pivot.x * width, y0 = -pivot.y * height;
    if (local.x < x0 || local.x > x0 + width || local.y < y0 || local.y > y0 + height) return std::nullopt;
    return t;
}

std::optional<Rect> KitWidget::screenRect() const {
    KitRoot* r = root();
    KitCamera* k = r ? r->camera() : nullptr;
    Camera* cam = k ? k->camera() : nullptr;
    if (!cam) return std::nullopt;
    return screenRect(*cam);
}

std::optional<Rect> KitWidget::screenRect(const Camera& cam) const {
    glm::mat4 m = transform().localToWorld();
    float x0 = -pivot.x * width, y0 = -pivot.y * height;
    // Starts inside out, so the first corner sets both ends. All four corners count because a
    // turned widget's box can be reached by any of them.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (float cx : {x0, x0 + width})
        for (float cy : {y0, y0 + height}) {
            Vec3 s = cam.worldToScreenPoint(Vec3(m * Vec4(cx, cy, 0, 1)));
            lo[0] = std::min(lo[0], s.x);
            lo[1] = std::min(lo[1], s.y);
            hi[0] = std::max(hi[0], s.x);
            hi[1] = std::max(hi[1], s.y);
        }
    return Rect{lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1]};
}

std::optional<Rect> uidetail::kitClip(const KitWidget& w, const KitRoot& root, const Camera& cam) {
    std::optional<Rect> clip;
    // Starts at the parent and stops before the root, so neither the widget's own clipper nor one
    // on the root applies.
    for (const Transform* t = w.transform().parent(); t && &t->gameObject() != &root.gameObject(); t = t->parent()) {
        const ClipsContent* clipper = t->gameObject().get<ClipsContent>();
        const KitWidget* area = t->gameObject().get<KitWidget>();
        if (!clipper || !clipper->enabled() || !area || !area->enabled()) continue;
        if (auto r = area->screenRect(cam)) clip = clip ? uidetail::intersect(*clip, *r) : *r;
    }
    return clip;
}

GameObject& createKitRoot(World& world, std::string name, GameObject* parent) {
    GameObject& root = world.create(std::move(name), parent);
    root.add<KitRoot>();
    GameObject& camObj = world.create("Camera", &root);
    Camera& cam = camObj.add<Camera>();
    cam.orthographic = true;
    // Half the view's height: refresh relies on these two world units.
    cam.orthographicSize = 1;
    cam.nearClipPlane = -10;
    cam.farClipPlane = 10;
    cam.clearFlags = Camera::ClearFlags::Depth;
    cam.depth = 1;
    // The kit's widgets are drawn as UI; its camera must not draw the scene's meshes again
    // over the main camera.
    root.layer = camObj.layer = Layers::kUI;
    cam.cullingMask = Layers::bit(Layers::kUI);
    camObj.add<KitCamera>();
    return root;
}

GameObject* kitRaycast(const World& world, Vec2 p) {
    GameObject* best = nullptr;
    int bestDepth = 0;
    for (KitRoot* root : world.findObjectsOfType<KitRoot>()) {
        if (!root->enabled()) continue;
        KitCamera* k = root->camera();
        if (!k) continue;
        const Camera& cam = *k->camera();
        Ray ray = cam.screenPointToRay({p.x, p.y, 0});
        for (KitWidget* w : root->gameObject().getAllInChildren<KitWidget>()) {
            // Widgets under a nested root are left to that root's own turn, with its own camera.
            if (!w->enabled() || !w->collider || w->root() != root) continue;
            if (!w->intersect(ray)) continue;
            // An item of a wheel is hit only where the wheel shows it.
            if (auto clip = uidetail::kitClip(*w, *root, cam); clip && !clip->contains(p)) continue;
            // The null check lets a first hit with negative depth count. Depths are compared
            // across roots too.
            if (!best || w->depth >= bestDepth) {  // later in hierarchy wins a tie
                best = &w->gameObject();
                bestDepth = w->depth;
            }
        }
    }
    return best;
}

}  // namespace pf::ui
