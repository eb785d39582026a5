#pragma once
// Position, rotation and scale of an object in its parent's frame, and the hierarchy.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/math/math.h"

namespace pf {

class GameObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Hierarchy. Children keep their order; setParent with worldPositionStays keeps the world pose.
    Transform* parent() const { return parent_; }
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void detachChildren();
    Transform& root();
    bool isChildOf(const Transform& other) const;
    // Child by name or path "A/B" (inactive children included).
    Transform* find(std::string_view path) const;

    // A write of the value already there (bit for bit) leaves the world matrices as they are.
    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) { assign(localPos_, p); }
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(Quat q) { assign(localRot_, glm::normalize(q)); }
    Vec3 localEulerAngles() const { return math::eulerAngles(localRot_); }
    void setLocalEulerAngles(Vec3 e) { assign(localRot_, math::euler(e)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { assign(localScale_, s); }

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(Vec3 e) { setRotation(math::euler(e)); }
    Vec3 lossyScale() const;
    void setPositionAndRotation(Vec3 p, Quat q) {
        setPosition(p);
        setRotation(q);
    }

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 right() const { return rotation() * math::kRight; }
    Vec3 up() const { return rotation() * math::kUp; }

    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

    void translate(Vec3 d, Space space = Space::Self);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void lookAt(Vec3 worldPoint, Vec3 worldUp = math::kUp);

    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    // A number that changes whenever the world matrix is computed again: while it reads the same,
    // so do localToWorld() and the world pose, so callers can keep what they derived from them.
    // Unique across all transforms.
    uint64_t worldVersion() const {
        if (worldDirty_) localToWorld();
        return worldVersion_;
    }

private:
    friend class World;
    glm::mat4 localMatrix() const;
    template <class T>
    void assign(T& field, const T& value) {
        if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
        field = value;
        moved();
    }
    // Its world matrix and every descendant's are stale; a dirty transform's descendants are
    // all dirty, so the walk stops at one.
    void moved();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPos_{0};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable glm::mat4 world_{1};
    mutable uint64_t worldVersion_ = 0;
    mutable bool worldDirty_ = true;
};

}  // namespace pf
