#pragma once
// The scenes' own components, kept in the files that build the scenes using them.

namespace scenes {

void registerRoadCrossingParts();

}  // namespace scenes
