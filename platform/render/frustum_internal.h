#pragma once
// The frustum test that visibility and drawing share.
#include <array>

#include "platform/math/math.h"

namespace pf {

// Whether the box (lo…hi, in the space `clip` maps to clip space) may touch the view: it is
// outside only when all eight corners lie beyond one clip plane.
inline bool boxTouchesFrustum(const glm::mat4& clip, Vec3 lo, Vec3 hi) {
    std::array<glm::vec4, 8> c;
    for (int i = 0; i < 8; ++i)
        c[static_cast<size_t>(i)] =
            clip * glm::vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f);
    for (int axis = 0; axis < 3; ++axis) {
        bool allBelow = true, allAbove = true;
        for (const glm::vec4& p : c) {
            allBelow &= p[axis] < -p.w;
            allAbove &= p[axis] > p.w;
        }
        if (allBelow || allAbove) return false;
    }
    return true;
}

}  // namespace pf
