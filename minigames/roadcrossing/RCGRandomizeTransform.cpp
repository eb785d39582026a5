#include "minigames/roadcrossing/RCGRandomizeTransform.h"

#include "minigames/roadcrossing/RCGRandomizeColor.h"

namespace pet::RoadCrossing {

void RCGRandomizeTransform::start() {
    pf::Random& random = world().random();
    // Drawn in a fixed order (rotation X, Y, Z, then scale), so a seed gives the same picks.
    float rx = random.range(rotationRangeX.x, rotationRangeX.y);
    float ry = random.range(rotationRangeY.x, rotationRangeY.y);
    float rz = random.range(rotationRangeZ.x, rotationRangeZ.y);
    transform().setLocalRotation(pf::math::euler(rx, ry, rz));
    float sx = random.range(scaleRangeX.x, scaleRangeX.y);
    float sy = uniformScale ? sx : random.range(scaleRangeY.x, scaleRangeY.y);
    float sz = uniformScale ? sx : random.range(scaleRangeZ.x, scaleRangeZ.y);
    transform().setLocalScale({sx, sy, sz});
    paintRandomColor(gameObject(), colorList);
}

}  // namespace pet::RoadCrossing
