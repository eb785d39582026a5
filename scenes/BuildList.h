#pragma once
// The build list: every scene by its exact name, in build-index order.
#include "platform/scene/scene.h"

namespace scenes {
void registerAll(pf::SceneRegistry& registry);
}
