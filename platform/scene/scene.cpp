/*
 * Keeps the ordered build list and switches the world from one scene to the next. Load requests
 * are checked against the list at once but only noted; endOfFrame carries them out, so the scene
 * that asked stays whole for the rest of its frame. Background and direct requests both end in
 * loadNow, which unloads the old scene, runs the builder and then raises the events.
 */
#include "platform/scene/scene.h"

#include "platform/log/log.h"

namespace pf {

void SceneRegistry::add(std::string name, SceneBuilder builder) {
    // The first registration stays, so the indices already given out do not shift.
    if (find(name)) {
        log::error("scene \"{}\" registered twice", name);
        return;
    }
    entries_.push_back({std::move(name), std::move(builder)});
}

// The pointer leads into the entries_ vector, so a later add may invalidate it; the same holds for
// nameAt.
const SceneBuilder* SceneRegistry::find(const std::string& name) const {
    for (auto& e : entries_)
        if (e.name == name) return &e.builder;
    return nullptr;
}

int SceneRegistry::indexOf(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string* SceneRegistry::nameAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &entries_[static_cast<size_t>(index)].name;
}

std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e.name);
    return out;
}

namespace {
std::vector<std::string>& declaredSceneNames() {
    static std::vector<std::string> d;
    return d;
}
}  // namespace

SceneName::SceneName(std::string name) : name_(std::move(name)) {
    declaredSceneNames().push_back(name_);
}

const std::vector<std::string>& SceneName::declared() {
    return declaredSceneNames();
}

bool SceneManager::known(const std::string& name) const {
    if (registry_.find(name)) return true;
    log::error("Scene '{}' couldn't be loaded because it has not been added to the build list", name);
    return false;
}

void SceneManager::loadScene(const std::string& name) {
    if (!known(name)) return;
    pending_ = name;
    hasPending_ = true;
}

void SceneManager::loadScene(int buildIndex) {
    const std::string* n = registry_.nameAt(buildIndex);
    if (!n) {
        log::error("Scene with build index {} couldn't be loaded: the build list has {} scenes", buildIndex,
                   registry_.count());
        return;
    }
    loadScene(*n);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(const std::string& name) {
    if (!known(name)) return nullptr;
    // The caller may still hold the older handle; this flag tells it that its load will not
    // finish.
    if (async_) async_->superseded_ = true;
    async_ = std::make_shared<AsyncLoad>();
    async_->scene_ = name;
    asyncFrames_ = 0;
    return async_;
}

bool SceneManager::loadNow(const std::string& name) {
    const SceneBuilder* builder = registry_.find(name);
    if (!builder) {
        // Called only for the error it logs.
        known(name);
        return false;
    }
    // Copied, because active_ is overwritten before the event needs the old name.
    std::string old = active_;
    if (activeHandle_) world_.unloadScene(activeHandle_);
    // Handles start at 1 and are not reused, which leaves 0 to mean that no scene is open.
    int handle = nextHandle_++;
    Scene scene(world_, name, registry_.indexOf(name), handle);
    world_.setBuildScene(handle);
    world_.beginBuild();
    (*builder)(scene);
    // The names and handle change before endBuild, so objects that wake there already see the new
    // scene as the active one.
    previous_ = old;
    active_ = name;
    activeHandle_ = handle;
    world_.endBuild();
    log::trace("scene {}", name);
    activeSceneChanged(old, name);
    sceneLoaded(name);
    return true;
}

void SceneManager::endOfFrame() {
    if (async_ && !async_->done_) {
        // This second owner keeps the scene name alive after async_ is reset below.
        auto a = async_;
        if (a->progress_ < 0.9f) {
            ++asyncFrames_;
            // With the default of 3 frames progress goes through about 0.3, 0.6 and 0.9.
            // Activation is looked at only in a later call, so a caller can see the waiting stage
            // even when activation is allowed from the start.
            a->progress_ =
                std::min(0.9f, 0.9f * static_cast<float>(asyncFrames_) / static_cast<float>(asyncFramesToReady));
        } else if (a->allowSceneActivation) {
            a->progress_ = 1.0f;
            a->done_ = true;
            async_.reset();
            // Cleared before loading, so a request made by the new scene's builder or a listener
            // survives until the next frame's end. A direct request already waiting is dropped in
            // favour of this load.
            hasPending_ = false;
            loadNow(a->scene_);
            return;
        }
    }
    if (hasPending_) {
        hasPending_ = false;
        // A direct load replaces a background load still waiting.
        if (async_) {
            async_->superseded_ = true;
            async_.reset();
        }
        loadNow(pending_);
    }
}

void SceneManager::unloadAll() {
    if (activeHandle_) world_.unloadScene(activeHandle_);
    world_.unloadScene(0);
    activeHandle_ = 0;
}

SceneManager& sceneManager() {
    World& world = World::current();
    return world.serviceOr<SceneManager>(
        [&world] {
            // The manager keeps its build list by reference, so the list lives beside it.
            struct Inert {
                SceneRegistry none;
                SceneManager manager;
                explicit Inert(World& w) : manager(w, none) {}
            };
            auto inert = std::make_shared<Inert>(world);
            // Shares ownership of the whole Inert but points at its manager, so the empty list
            // lives as long as the manager that refers to it.
            return std::shared_ptr<SceneManager>(inert, &inert->manager);
        },
        "SceneManager: no scene manager is registered with the world; using one with an empty build list");
}

}  // namespace pf
