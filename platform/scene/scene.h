#pragma once
// Scenes are built in code: a builder registered under the exact scene name creates the
// objects. The build list gives each scene its index. Loads happen at the end of a frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/world.h"

namespace pf {

class Scene {
public:
    Scene(World& world, std::string name, int buildIndex, int handle)
        : world_(&world), name_(std::move(name)), buildIndex_(buildIndex), handle_(handle) {}

    GameObject& create(std::string name, GameObject* parent = nullptr) {
        return world_->create(std::move(name), parent);
    }
    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    int handle() const { return handle_; }

private:
    World* world_;
    std::string name_;
    int buildIndex_;
    int handle_;
};

using SceneBuilder = std::function<void(Scene&)>;

// A scene name that code loads, declared once as a constant; every declaration is recorded so
// that a test checks each against the build list without running the code that loads it.
// Names that come from data (a field the scene sets, a script) stay plain strings.
class SceneName {
public:
    explicit SceneName(std::string name);
    const std::string& str() const { return name_; }
    operator const std::string&() const { return name_; }  // where a scene name is kept as text

    // Every declaration so far, in static-initialisation order.
    static const std::vector<std::string>& declared();

private:
    std::string name_;
};

// Scene builders by exact name; the order of registration is the build order.
class SceneRegistry {
public:
    void add(std::string name, SceneBuilder builder);
    const SceneBuilder* find(const std::string& name) const;
    int indexOf(const std::string& name) const;  // -1 when unknown
    const std::string* nameAt(int index) const;
    int count() const { return static_cast<int>(entries_.size()); }
    std::vector<std::string> names() const;

private:
    struct Entry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<Entry> entries_;
};

// A background load. Progress climbs to 0.9 and holds there until activation is allowed.
class AsyncLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return scene_; }
    bool superseded() const { return superseded_; }

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    bool superseded_ = false;
};

class SceneManager {
public:
    SceneManager(World& world, const SceneRegistry& registry) : world_(world), registry_(registry) {}

    // Replaces every open scene at the end of this frame. Unknown names are logged.
    void loadScene(const std::string& name);
    void loadScene(int buildIndex);
    // A newer background request replaces a pending one.
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
    void reloadActiveScene() { loadScene(active_); }

    // Loads at once (start-up and tests).
    bool loadNow(const std::string& name);

    const std::string& activeSceneName() const { return active_; }
    // The scene that was open before the active one ("" for the first).
    const std::string& previousSceneName() const { return previous_; }
    int activeBuildIndex() const { return registry_.indexOf(active_); }
    int activeHandle() const { return activeHandle_; }
    const SceneRegistry& registry() const { return registry_; }

    Event<const std::string&> sceneLoaded;
    Event<const std::string&, const std::string&> activeSceneChanged;  // (old, new)

    // Frames a background load needs before it reaches 0.9.
    int asyncFramesToReady = 3;

    // The runtime calls this after the destroy queue of each frame.
    void endOfFrame();

    // Unloads the open scene with its callbacks (shutdown).
    void unloadAll();

private:
    bool known(const std::string& name) const;

    World& world_;
    const SceneRegistry& registry_;
    std::string active_;
    std::string previous_;
    int activeHandle_ = 0;
    int nextHandle_ = 1;
    std::string pending_;
    bool hasPending_ = false;
    std::shared_ptr<AsyncLoad> async_;
    int asyncFrames_ = 0;
};

// The current world's scene manager (the runtime registers it with world.setService).
// Fallback (World::serviceOr): an empty build list owned by the world; every load is logged as unknown.
SceneManager& sceneManager();

}  // namespace pf
