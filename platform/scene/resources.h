#pragma once
// Resources by path: files under the assets root, and templates (prefab builders)
// registered by path. A copy of a template is named "<name>(Clone)".
#include <functional>
#include <optional>
#include <string>

#include "platform/core/world.h"

namespace pf {

class Resources {
public:
    static void setRoot(std::string root);
    static const std::string& root();
    // Full path of an asset file, e.g. path("anim/Door.json").
    static std::string path(const std::string& relative);
    static std::optional<std::string> readText(const std::string& relative);

    // A template builds its object tree under `parent` and returns the root.
    using Template = std::function<GameObject&(World&, GameObject* parent)>;
    static void addTemplate(const std::string& path, Template t);
    static bool hasTemplate(const std::string& path);
    // nullptr (and a warning) when no template has that path.
    static GameObject* instantiate(const std::string& path, GameObject* parent = nullptr);
    static GameObject* instantiate(const std::string& path, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    static void clearTemplates();

private:
    static GameObject* instantiate(const std::string& path, std::optional<std::pair<Vec3, Quat>> pose,
                                   GameObject* parent);
};

}  // namespace pf
