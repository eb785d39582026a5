/*
 * Holds two process-wide tables behind static functions: the assets root, which turns relative
 * paths into file paths, and the templates, which build object trees by path. Both instantiate
 * overloads end in the private one, which finds the builder, runs it in the current world and
 * names and places the copy.
 */
#include "platform/scene/resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/file.h"
#include "platform/log/log.h"

namespace pf {
namespace {
// Built on first call, so code running during static initialisation can already use it; the
// template table works the same way.
std::string& rootPath() {
    static std::string r = "assets";
    return r;
}
std::map<std::string, Resources::Template>& templates() {
    static std::map<std::string, Resources::Template> t;
    return t;
}
}  // namespace

void Resources::setRoot(std::string root) {
    rootPath() = std::move(root);
}
const std::string& Resources::root() {
    return rootPath();
}

std::string Resources::path(const std::string& relative) {
    return rootPath() + "/" + relative;
}

std::optional<std::string> Resources::readText(const std::string& relative) {
    // 16 shifted left by 20 is 16,777,216 bytes, or 16 MiB.
    constexpr uint64_t kMaxTextBytes = 16u << 20;
    std::string why;
    return readWholeFile(path(relative), kMaxTextBytes, why);  // callers report a missing file
}

void Resources::addTemplate(const std::string& p, Template t) {
    // Registering a path again replaces the earlier builder.
    templates()[p] = std::move(t);
}
bool Resources::hasTemplate(const std::string& p) {
    return templates().count(p) > 0;
}
void Resources::clearTemplates() {
    templates().clear();
}

GameObject* Resources::instantiate(const std::string& p, GameObject* parent) {
    return instantiate(p, std::nullopt, parent);
}

GameObject* Resources::instantiate(const std::string& p, Vec3 position, Quat rotation, GameObject* parent) {
    return instantiate(p, std::make_pair(position, rotation), parent);
}

GameObject* Resources::instantiate(const std::string& p, std::optional<std::pair<Vec3, Quat>> pose,
                                   GameObject* parent) {
    auto it = templates().find(p);
    if (it == templates().end()) {
        log::warning("resource \"{}\" not found", p);
        return nullptr;
    }
    World& w = World::current();
    // Built as one batch, so the copy's objects wake together once it is whole.
    w.beginBuild();
    GameObject& go = it->second(w, parent);
    go.name += "(Clone)";
    // The pose is set before endBuild, so the objects already stand in place when they wake.
    if (pose) go.transform().setPositionAndRotation(pose->first, pose->second);
    w.endBuild();
    return &go;
}

}  // namespace pf
