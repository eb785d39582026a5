/*
 * Stores a pose relative to the parent and derives world values from it on demand. A changed local
 * field marks the cached world matrices of the node and its descendants stale; the next
 * localToWorld call rebuilds what it needs up the chain of parents and takes a new version number.
 * World setters convert their value into the parent's frame and then follow the same path. A new
 * parent also hands down its active state, through World, and its scene.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <atomic>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {
namespace {
// One count for every transform, so a version names one matrix of one transform: what a copied
// component kept from its original's transform never matches its own.
std::atomic<uint64_t> gWorldVersions{0};
}  // namespace

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// A root has no sibling list here and reads 0.
int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // Clamped after the erase, so the limit is the last place: with 4 siblings the list holds 3
    // here, and an index of 10 becomes 3.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// A transform counts as its own child; setParent relies on this to refuse the transform itself as
// its parent.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(*this)) {
        log::error("setParent: {} cannot become a child of its own descendant", owner_->name);
        return;
    }
    // The world pose is read before the links change, because these getters go through parent_.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // The local fields are unchanged but the frame is not, so the matrices must be marked stale
    // here.
    moved();
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1};
        // World scale 6 under a parent of scale 2 becomes local 3; an axis where the parent is 0
        // keeps the world value.
        localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                       ps.z != 0 ? scale.z / ps.z : scale.z};
        moved();
    }
    owner_->world().refreshActive(*owner_, parent_ ? parent_->gameObject().activeInHierarchy() : true);
    if (parent_) {
        // A child lives and dies with its parent's scene.
        int scene = parent_->gameObject().scene_;
        std::vector<Transform*> stack{this};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            t->owner_->scene_ = scene;
            for (Transform* c : t->children_) stack.push_back(c);
        }
    }
}

void Transform::detachChildren() {
    // Each setParent erases from children_, so the walk needs a copy.
    auto copy = children_;
    for (Transform* c : copy) c->setParent(nullptr, true);
}

// Each part takes the first child of that name and never backtracks to a second one. An empty path
// returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A point is scaled first, then rotated, then moved.
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1), localPos_);
    m *= glm::mat4_cast(localRot_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
    // The parent is made current first, so a clean transform never sits below a stale one; moved()
    // depends on that to stop early.
    if (worldDirty_) {
        world_ = parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
        worldDirty_ = false;
        worldVersion_ = gWorldVersions.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    return world_;
}

void Transform::moved() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Transform* c : children_) c->moved();
}

Vec3 Transform::position() const {
    if (!parent_) return localPos_;
    return Vec3(parent_->localToWorld() * Vec4(localPos_, 1));
}

void Transform::setPosition(Vec3 p) {
    assign(localPos_, parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1)) : p);
}

Quat Transform::rotation() const {
    // Composed from the rotations alone, so scale never distorts it.
    return parent_ ? parent_->rotation() * localRot_ : localRot_;
}

void Transform::setRotation(Quat q) {
    assign(localRot_, glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q));
}

// A product per axis; uneven scale above a rotated child makes it an approximation.
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::transformPoint(Vec3 p) const {
    return Vec3(localToWorld() * Vec4(p, 1));
}
Vec3 Transform::inverseTransformPoint(Vec3 p) const {
    return Vec3(worldToLocal() * Vec4(p, 1));
}

void Transform::translate(Vec3 d, Space space) {
    // A Self direction is rotated but not scaled: 1 stays one world unit under a parent of scale
    // 2.
    setPosition(position() + (space == Space::Self ? transformDirection(d) : d));
}

void Transform::rotate(Vec3 e, Space space) {
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        setLocalRotation(localRot_ * math::euler(e));
    else
        setRotation(math::euler(e) * rotation());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    if (space == Space::Self)
        setLocalRotation(localRot_ * math::angleAxis(degrees, axis));
    else
        setRotation(math::angleAxis(degrees, axis) * rotation());
}

void Transform::lookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    // A point closer than 1e-6 units gives no direction, so the rotation stays.
    if (math::sqrMagnitude(d) < 1e-12f) return;
    setRotation(math::lookRotation(d, worldUp));
}

}  // namespace pf
