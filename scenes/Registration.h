#pragma once
// Everything the game registers with the engine before its first scene loads: the shared
// content (layers, tags, voice presets), then every folder's classes and named-operation
// tables, lowest folder first. The scenes are the one folder that sees every other, so the
// program, the test fixture and the benchmarks call this one function; calling it again
// changes nothing.

namespace scenes {

void registerGame();

}  // namespace scenes
