/*
 * Owns the objects and components of a world and drives their life cycle. An attached component is
 * woken, enabled, queued for its start and then joined to the per-frame passes; a build holds the
 * waking back until its outermost end. Destruction first runs callbacks and marks objects, and
 * flushDestroyed later drops the raw pointers and releases the memory. Coroutines and delayed
 * calls sit in two lists that are polled against the clock. Callbacks may change nearly any list
 * here, so loops work on copies, moved-out lists or indexes.
 */
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/assert.h"
#include "platform/core/event.h"
#include "platform/log/log.h"

namespace pf {
namespace {
// Oldest first; a world leaves from wherever it sits, so the current one is always alive.
constinit std::vector<World*> gLive;

// Both tests are needed: a destroyed object stays in memory until the next flush, so its weak
// pointer can still lock.
bool alive(const std::weak_ptr<Object>& w) {
    auto s = w.lock();
    return s && !s->isDestroyed();
}
}  // namespace

// ---- World

World::World() : localClock_(std::make_unique<VirtualLocalClock>(DateTime{2024, 1, 1}.ticks())) {
    gLive.push_back(this);
}

World::~World() {
    // Coroutine frames go first, while the objects their locals may refer to still exist.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Tear down without callbacks: the runtime unloads scenes (with callbacks) first.
    for (auto& o : objects_) {
        // Marked before release, so that a Ref reads empty even if someone else still shares
        // ownership of the object.
        o->destroyed_ = true;
        o->transform_.children_.clear();
        o->transform_.parent_ = nullptr;
    }
    for (auto& c : components_) c->destroyed_ = true;
    for (auto& list : hooked_) list.clear();
    matched_.clear();
    components_.clear();
    objects_.clear();
    // Fallback services after the objects, as the runtime unloads scenes before its services.
    // Moved out first, so a fallback that reaches the world while it goes finds a fresh map.
    auto fallbacks = std::move(fallbacks_);
    fallbacks.clear();
    // Leaves the list last, so code that runs during the teardown can still find this world.
    std::erase(gLive, this);
}

World& World::current() {
    PF_ASSERT(!gLive.empty(), "no world: create a pf::World (or an Engine) before using the engine");
    return *gLive.back();
}
World* World::currentOrNull() {
    return gLive.empty() ? nullptr : gLive.back();
}
bool World::isLive(const World* w) {
    return std::find(gLive.begin(), gLive.end(), w) != gLive.end();
}

GameObject& World::create(std::string name, GameObject* parent) {
    auto go = std::make_shared<GameObject>(*this, std::move(name));
    // Serials grow with creation; endBuild sorts by them.
    go->serial_ = ++serial_;
    go->scene_ = buildScene_;
    objects_.push_back(go);
    if (parent) {
        go->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&go->transform_);
        go->activeInHierarchy_ = parent->activeInHierarchy_;
        go->scene_ = parent->scene_;
    }
    if (building()) pendingWake_.push_back(go.get());
    return *go;
}

void World::beginBuild() {
    ++buildDepth_;
}

void World::endBuild() {
    // Only the outermost end continues: with depth 2 the first call leaves 1 and returns, the
    // second reaches 0 and wakes. An end without a begin is ignored.
    if (buildDepth_ == 0 || --buildDepth_ > 0) return;
    // Taken out first, because a wake can run another build that fills pendingWake_ again.
    auto pending = std::move(pendingWake_);
    pendingWake_.clear();
    // Wakes follow creation order. An object is queued once when created and again for each
    // component attached, so sorting also puts the duplicates side by side for unique.
    std::sort(pending.begin(), pending.end(), [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    // Tested for each object at its turn, since an earlier wake may have destroyed it or switched
    // it off.
    for (GameObject* go : pending)
        if (!go->isDestroyed() && go->activeInHierarchy_) wake(*go);
}

// The object becomes a root, as a parent in an unloaded scene would take it along. Its whole
// subtree then moves to scene 0, which unloadScene with any other handle passes over.
void World::dontDestroyOnLoad(GameObject& go) {
    if (go.transform_.parent_) go.transform_.setParent(nullptr, true);
    std::vector<Transform*> stack{&go.transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->owner_->scene_ = 0;
        for (Transform* c : t->children_) stack.push_back(c);
    }
}

void World::unloadScene(int handle) {
    // Collected first, because the destroy callbacks may create objects and so grow objects_.
    // Descendants need no entry: finishDestroy takes the subtree of each root.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->scene_ == handle && !o->transform_.parent_) roots.push_back(o.get());
    for (GameObject* r : roots) finishDestroy(*r);
    flushDestroyed();
}

void World::registerComponent(GameObject& go, Component& c) {
    components_.push_back(std::static_pointer_cast<Component>(c.shared_from_this()));
    // Orders only grow, which is what joinPasses relies on. The new structure_ value makes the
    // cached lists of componentsWhere stale.
    c.order_ = ++componentOrder_;
    ++structure_;
    if (building()) {
        // The object is queued rather than the component; wake later goes through all its
        // components and skips those already awake.
        pendingWake_.push_back(&go);
        return;
    }
    if (go.activeInHierarchy_) wakeComponent(c);
}

void World::wake(GameObject& go) {
    go.awoken_ = true;
    // A copy, since awake() may attach or destroy components on this object.
    auto comps = go.components_;
    for (auto& c : comps) {
        if (c->isDestroyed() || c->awoken_) continue;
        if (!go.activeInHierarchy_) break;  // an earlier wake switched the object off
        wakeComponent(*c);
    }
}

void World::wakeComponent(Component& c) {
    if (c.awoken_) return;
    // Set before the callback, so that awake() runs once even if it leads back here.
    c.awoken_ = true;
    c.awake();
    // awake() runs for disabled components too; only enabling depends on the flags, which the
    // callback may just have changed. If it already enabled the component through setEnabled,
    // enableCalled_ turns this call into a no-op.
    if (!c.isDestroyed() && c.enabled_ && c.owner_->activeInHierarchy_) enableComponent(c);
}

void World::enableComponent(Component& c) {
    if (c.enableCalled_) return;
    c.enableCalled_ = true;
    c.onEnable();
    if (onComponentEnableChanged) onComponentEnableChanged(c, true);
    // Switching off and on before the start queues the component twice; runStarts skips the second
    // entry because started_ is set by then.
    if (!c.started_) pendingStart_.push_back(&c);
}

void World::disableComponent(Component& c) {
    // onDisable is paired with an earlier onEnable, so a component that was not enabled gets no
    // callback.
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    c.onDisable();
    if (onComponentEnableChanged) onComponentEnableChanged(c, false);
}

void World::refreshActive(GameObject& go, bool parentActive) {
    bool now = parentActive && go.activeSelf_;
    // Children depend only on this value, so an unchanged one ends the walk. Activating a child
    // under an inactive parent stops here.
    if (now == go.activeInHierarchy_) return;
    go.activeInHierarchy_ = now;
    auto comps = go.components_;
    if (now) {
        if (!building()) {
            for (auto& c : comps) {
                if (c->isDestroyed()) continue;
                if (!c->awoken_)
                    wakeComponent(*c);
                else if (c->enabled_)
                    enableComponent(*c);
            }
            go.awoken_ = true;
        } else {
            // During a build the components not yet awake wait for endBuild, while those already
            // awake are enabled at once.
            pendingWake_.push_back(&go);
            for (auto& c : comps)
                if (!c->isDestroyed() && c->awoken_ && c->enabled_) enableComponent(*c);
        }
    } else {
        for (auto& c : comps) {
            if (c->isDestroyed()) continue;
            disableComponent(*c);
            // Deactivating the object ends its routines; disabling just the component, through
            // setEnabled, leaves them running.
            killRoutinesOf(c.get());
        }
    }
    auto children = go.transform_.children_;
    // Passes the field rather than `now`, because a callback above may have switched this object
    // again.
    for (Transform* ch : children) refreshActive(*ch->owner_, go.activeInHierarchy_);
}

// Nothing is destroyed during this call: the object joins the queue for flushDestroyed, or with a
// positive delay the timed list. Both hold weak pointers, so a target that has gone by then is
// skipped, and destroyQueued_ keeps it from being queued twice.
void World::destroy(GameObject& go, float delay) {
    if (go.isDestroyed()) return;
    if (delay > 0) {
        timedDestroy_.push_back({go.weak_from_this(), clock_.timeAsDouble() + exactSeconds(delay)});
        return;
    }
    if (go.destroyQueued_) return;
    go.destroyQueued_ = true;
    destroyQueue_.push_back(go.weak_from_this());
}

void World::destroy(Component& c, float delay) {
    if (c.isDestroyed()) return;
    if (delay > 0) {
        timedDestroy_.push_back({c.weak_from_this(), clock_.timeAsDouble() + exactSeconds(delay)});
        return;
    }
    if (c.destroyQueued_) return;
    c.destroyQueued_ = true;
    destroyQueue_.push_back(c.weak_from_this());
}

// Callbacks and marking happen before this returns, but the memory stays until flushDestroyed, so
// raw pointers in the lists remain valid up to the sweep.
void World::destroyImmediate(GameObject& go) {
    finishDestroy(go);
}
void World::destroyImmediate(Component& c) {
    finishDestroy(c);
}

void World::finishDestroy(GameObject& go) {
    if (go.isDestroyed()) return;
    auto keep = go.shared_from_this();
    // Whole subtree: disable everything (parents first), then destroy callbacks.
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        tree.push_back(g);
        // Pushed in reverse so that the stack yields children in their own order: for A and B, B
        // is pushed first and A is popped first, with its whole subtree ahead of B.
        for (auto it = g->transform_.children_.rbegin(); it != g->transform_.children_.rend(); ++it)
            stack.push_back((*it)->owner_);
    }
    // Marked as queued so that destroy() calls from the callbacks add nothing, while destroyed_
    // stays false so that Refs into the subtree still resolve during them.
    for (GameObject* g : tree) g->destroyed_ = false, g->destroyQueued_ = true;
    // The whole subtree is disabled before the first onDestroy, so no onDestroy here sees a
    // component of the tree that still waits for its onDisable.
    for (GameObject* g : tree) {
        auto comps = g->components_;
        for (auto& c : comps) {
            if (c->isDestroyed()) continue;
            disableComponent(*c);
            killRoutinesOf(c.get());
        }
    }
    for (GameObject* g : tree) {
        auto comps = g->components_;
        for (auto& c : comps) {
            if (c->isDestroyed()) continue;
            if (c->awoken_) c->onDestroy();
            // Once more, because onDestroy may have started a routine.
            killRoutinesOf(c.get());
            c->destroyed_ = true;
        }
    }
    for (GameObject* g : tree) g->destroyed_ = true;
    // Only the top is unlinked from its parent; links inside the subtree stay, as all of it is
    // released together.
    if (go.transform_.parent_) {
        auto& s = go.transform_.parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), &go.transform_), s.end());
        go.transform_.parent_ = nullptr;
        go.transform_.moved();
    }
    componentsDirty_ = true;
}

void World::finishDestroy(Component& c) {
    if (c.isDestroyed()) return;
    auto keep = c.shared_from_this();
    disableComponent(c);
    killRoutinesOf(&c);
    if (c.awoken_) c.onDestroy();
    killRoutinesOf(&c);
    c.destroyed_ = true;
    auto& list = c.owner_->components_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) {
            // components_ and cloners_ share their indexes, so both lose the same position;
            // otherwise cloneTree would copy later components with the wrong cloner.
            list.erase(list.begin() + static_cast<long>(i));
            c.owner_->cloners_.erase(c.owner_->cloners_.begin() + static_cast<long>(i));
            break;
        }
    ++structure_;
    componentsDirty_ = true;
}

void World::flushDestroyed() {
    // Timed destroys whose moment has come join the queue.
    for (size_t i = 0; i < timedDestroy_.size();) {
        // A copy, because the entry is erased before `w` goes onto the queue.
        auto [w, due] = timedDestroy_[i];
        auto s = w.lock();
        if (!s || s->isDestroyed()) {
            timedDestroy_.erase(timedDestroy_.begin() + static_cast<long>(i));
        } else if (clock_.timeAsDouble() + kDueSlack >= due) {
            timedDestroy_.erase(timedDestroy_.begin() + static_cast<long>(i));
            destroyQueue_.push_back(w);
        } else {
            ++i;
        }
    }
    // Repeats until nothing is left, since an onDestroy may queue further targets. Each batch is
    // moved out, so those land in a fresh queue.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& w : queue) {
            auto s = w.lock();
            if (!s || s->isDestroyed()) continue;
            if (auto* go = dynamic_cast<GameObject*>(s.get()))
                finishDestroy(*go);
            else if (auto* c = dynamic_cast<Component*>(s.get()))
                finishDestroy(*c);
        }
    }
    if (componentsDirty_) {
        componentsDirty_ = false;
        // Raw pointers first, while every destroyed component is still owned here.
        std::erase_if(pendingStart_, [](Component* c) { return c->isDestroyed(); });
        std::erase_if(pendingWake_, [](GameObject* g) { return g->isDestroyed(); });
        for (auto& list : hooked_) std::erase_if(list, [](Component* c) { return c->isDestroyed(); });
        // Makes componentsWhere rebuild its lists, which may hold pointers to the components
        // released next.
        ++structure_;
        std::erase_if(components_, [](const std::shared_ptr<Component>& c) { return c->isDestroyed(); });
        std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->isDestroyed(); });
    }
}

// Must run inside a build: attach then only queues the wakes, so no copy wakes before the whole
// tree exists.
GameObject& World::cloneTree(GameObject& src, GameObject* parent) {
    GameObject& dst = create(src.name, parent);
    dst.tag = src.tag;
    dst.layer = src.layer;
    dst.activeSelf_ = src.activeSelf_;
    // Set directly instead of through refreshActive, as there are no components yet that would
    // need a callback.
    dst.activeInHierarchy_ = src.activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
    dst.transform_.localPos_ = src.transform_.localPos_;
    dst.transform_.localRot_ = src.transform_.localRot_;
    dst.transform_.localScale_ = src.transform_.localScale_;
    // The pose fields were written past the setters, so the world matrix has to be marked stale by
    // hand.
    dst.transform_.moved();
    for (size_t i = 0; i < src.components_.size(); ++i) {
        auto& c = src.components_[i];
        if (c->isDestroyed()) continue;
        auto copy = src.cloners_[i](*c);
        if (!copy) {
            log::error("instantiate: {} on {} cannot be copied", c->typeName(), src.name);
            // Only this component is left out; the rest of the tree is still copied.
            continue;
        }
        dst.attach(copy, src.cloners_[i]);
    }
    for (Transform* ch : src.transform_.children_) cloneTree(*ch->owner_, &dst);
    return dst;
}

GameObject& World::instantiate(GameObject& original, GameObject* parent) {
    beginBuild();
    GameObject& copy = cloneTree(original, parent);
    copy.name = original.name + "(Clone)";
    // Without a parent the copy takes the world position and rotation of the original but keeps
    // its local scale. With a parent the local pose is kept as copied. Either way it is set before
    // endBuild, so awake() sees the final pose.
    if (!parent) {
        copy.transform_.localPos_ = original.transform_.position();
        copy.transform_.localRot_ = original.transform_.rotation();
        copy.transform_.moved();
    }
    endBuild();
    return copy;
}

GameObject& World::instantiate(GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    beginBuild();
    GameObject& copy = cloneTree(original, parent);
    copy.name = original.name + "(Clone)";
    // A world pose, set after parenting and before endBuild wakes the copy.
    copy.transform_.setPosition(position);
    copy.transform_.setRotation(rotation);
    endBuild();
    return copy;
}

// A plain name matches an active object at any depth, the earliest created first. For "A/B/C" the
// root must be named A and "B/C" is searched below it. Transform::find also returns inactive
// children, so the hit is tested again, and a miss moves on to the next root of that name.
GameObject* World::find(std::string_view path) const {
    std::string_view first = path.substr(0, path.find('/'));
    bool isPath = first.size() != path.size();
    for (auto& o : objects_) {
        if (o->isDestroyed() || !o->activeInHierarchy_) continue;
        if (isPath) {
            // A path starts at a root object.
            if (o->transform_.parent_ || o->name != first) continue;
            Transform* t = o->transform_.find(path.substr(first.size() + 1));
            if (t && t->owner_->activeInHierarchy_) return t->owner_;
        } else if (o->name == path) {
            return o.get();
        }
    }
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->activeInHierarchy_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
    return out;
}

// Inactive roots are included, unlike in the find functions.
std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->isDestroyed() && !o->transform_.parent_) out.push_back(o.get());
    return out;
}

void World::runStarts() {
    // Moved out, so a component enabled by one of these starts waits for the next call.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (Component* c : pending) {
        if (c->isDestroyed() || c->started_) continue;
        if (!c->enableCalled_) continue;  // queued again when it is enabled
        c->started_ = true;
        // Happens once in a component's life, since started_ stays set. While disabled it keeps
        // its place and runPass skips it.
        joinPasses(*c);
        c->start();
    }
}

// Keeps each list sorted by order_, although components may start long after they were created:
// with orders 3 and 7 listed, 5 goes in before 7.
void World::joinPasses(Component& c) {
    for (auto& list : hooked_) {
        // Usually the newest: then it goes at the end.
        auto at = list.empty() || list.back()->order_ < c.order_
                      ? list.end()
                      : std::upper_bound(list.begin(), list.end(), c.order_,
                                         [](uint64_t order, const Component* e) { return order < e->order_; });
        list.insert(at, &c);
    }
}

// The per-frame passes walk creation order; components added meanwhile wait for their start.
void World::runPass(int pass, uint8_t hookless, void (Component::*hook)()) {
    std::vector<Component*>& list = hooked_[pass];
    // Fixed before the loop, so components appended by a hook are not visited in this pass.
    const size_t n = list.size();
    bool dropped = false;
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || !c->enableCalled_ || c->isDestroyed()) continue;
        (c->*hook)();
        // The hook may have added components (the list grows) or unloaded a scene (it shrank).
        if ((c->hookless_ & hookless) && i < list.size() && list[i] == c) {
            // A component with this pass's bit set in hookless_ leaves the list for good, which
            // saves later calls. The slot is emptied rather than erased so that the indexes still
            // ahead stay right.
            list[i] = nullptr;
            dropped = true;
        }
    }
    if (dropped) std::erase(list, nullptr);
}

void World::fixedUpdate() {
    runPass(0, Component::kNoFixedUpdate, &Component::fixedUpdate);
}

void World::update() {
    runPass(1, Component::kNoUpdate, &Component::update);
}

void World::lateUpdate() {
    runPass(2, Component::kNoLateUpdate, &Component::lateUpdate);
}

// One cached list per match function, refilled only when structure_ has moved on. The entries are
// held by pointer, so a returned reference survives new match functions, but a later call may
// rewrite its contents. Inactive and disabled components are included if `match` accepts them.
const std::vector<Component*>& World::componentsWhere(ComponentMatch match) const {
    Matched* found = nullptr;
    for (auto& e : matched_)
        if (e->match == match) {
            found = e.get();
            break;
        }
    if (!found) {
        matched_.push_back(std::make_unique<Matched>());
        found = matched_.back().get();
        found->match = match;
    }
    Matched& m = *found;
    if (m.structure != structure_) {
        m.structure = structure_;
        m.list.clear();
        for (auto& o : objects_)
            for (auto& c : o->components_)
                if (match(*c)) m.list.push_back(c.get());
    }
    return m.list;
}

void World::applicationPause(bool paused) {
    // Walks by index up to the old size, as a callback may attach components and reallocate the
    // vector. Disabled components are told as well, provided they are awake and their object is
    // active.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i].get();
        if (c->awoken_ && !c->isDestroyed() && c->owner_->activeInHierarchy_) c->onApplicationPause(paused);
    }
}

void World::applicationFocus(bool focused) {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i].get();
        if (c->awoken_ && !c->isDestroyed() && c->owner_->activeInHierarchy_) c->onApplicationFocus(focused);
    }
}

// ---- delayed calls and routines

void World::runRoutinesAndDelayedCalls() {
    // Routines started during the loop lie beyond n; they have already run to their first wait and
    // are polled from the next call on.
    size_t n = routines_.size();
    int64_t frame = clock_.frameCount();
    for (size_t i = 0; i < n; ++i) {
        Running& r = routines_[i];
        if (!r.handle) continue;
        // The weak owner is tested first, because `target` is a raw pointer that may dangle once
        // the owner is gone.
        if (!alive(r.owner) || !r.target->owner_->activeInHierarchy_) {
            r.handle.destroy();
            r.handle = {};
            r.state->done = true;
            continue;
        }
        RoutineState& s = *r.state;
        bool ready = false;
        switch (s.wait) {
            case RoutineState::Wait::None:
            case RoutineState::Wait::Frame:
                ready = frame > s.suspendedFrame;
                break;
            case RoutineState::Wait::ScaledTime:
                // The frame test makes even a wait of zero seconds last until a later frame.
                ready = frame > s.suspendedFrame && clock_.timeAsDouble() + kDueSlack >= s.until;
                break;
            case RoutineState::Wait::RealTime:
                ready = frame > s.suspendedFrame && clock_.realtimeSinceStartupAsDouble() + kDueSlack >= s.until;
                break;
            case RoutineState::Wait::Until:
                ready = frame > s.suspendedFrame && (!s.predicate || s.predicate());
                break;
            case RoutineState::Wait::Child:
                // No frame test here. A child stands behind its parent in the list, so its end in
                // this loop is seen on the next call; an awaited routine that stands earlier lets
                // the waiter go on in the same one.
                ready = !s.child || s.child->done;
                break;
        }
        // Indexed again instead of using `r`, since the predicate may have started a routine and
        // moved the vector.
        if (ready) resume(routines_[i]);
    }
    std::erase_if(routines_, [](const Running& r) { return !r.handle; });

    n = delayed_.size();
    for (size_t i = 0; i < n; ++i) {
        if (delayed_[i].cancelled) continue;
        // Only the owner's destruction is tested, so delayed calls also reach components that are
        // disabled or on inactive objects.
        if (!alive(delayed_[i].owner)) {
            delayed_[i].cancelled = true;
            continue;
        }
        if (clock_.timeAsDouble() + kDueSlack < delayed_[i].due) continue;
        // Target and name are copied, and the entry is settled before the call, because the
        // operation may add entries and move the vector or cancel its own repetition.
        Component* target = delayed_[i].target;
        std::string name = delayed_[i].name;
        // The next time counts from the planned one, so lateness does not add up: due at 10 with
        // rate 2, run at 10.3, the next is 12.
        if (delayed_[i].rate > 0)
            delayed_[i].due += delayed_[i].rate;
        else
            delayed_[i].cancelled = true;
        callMethod(*target, name);
    }
    std::erase_if(delayed_, [](const Delayed& d) { return d.cancelled; });
}

bool World::resume(Running& r) {
    auto h = r.handle;
    // A shared copy keeps the state alive, whatever the routine does to the list.
    auto state = r.state;
    state->wait = RoutineState::Wait::None;
    // Resumes nest when a routine starts another, so the outer one is restored afterwards.
    // stopRoutine and killRoutinesOf compare with this field to recognise a routine that is
    // running.
    RoutineState* outer = resumingState_;
    resumingState_ = state.get();
    h.resume();
    resumingState_ = outer;
    // `r` may have moved if the routine started others; find it again by state.
    for (auto& e : routines_) {
        if (e.state != state) continue;
        // A routine that was stopped while it ran is destroyed here, now that it is suspended.
        if (h.done() || state->stopped) {
            h.destroy();
            e.handle = {};
            state->done = true;
            return false;
        }
        state->suspendedFrame = clock_.frameCount();
        return true;
    }
    return false;
}

RoutineHandle World::startRoutine(Component& owner, Routine routine) {
    auto h = routine.release();
    // An empty Routine gives an empty handle, which reads as done.
    if (!h) return {};
    if (owner.isDestroyed() || !owner.owner_->activeInHierarchy_) {
        log::warning("routine on {} not started: its object is inactive", owner.owner_->name);
        // release() took the frame away from the Routine, so it must be freed here.
        h.destroy();
        return {};
    }
    return startChild(&owner, owner.weak_from_this(), h);
}

RoutineHandle World::startChild(Component* owner, std::weak_ptr<Object> life,
                                std::coroutine_handle<Routine::promise_type> h) {
    auto state = h.promise().state;
    state->owner = owner;
    state->life = life;
    // Listed before the first resume, because resume() finds the entry again by its state.
    routines_.push_back({life, owner, h, state});
    resume(routines_.back());
    return RoutineHandle(state);
}

// Ends the component's routines and marks them done, so those waiting for them go on. Delayed
// calls are cancelled only for a destroyed component; deactivation keeps them.
void World::killRoutinesOf(const Component* c) {
    for (auto& r : routines_) {
        if (r.target != c || !r.handle) continue;
        r.state->stopped = true;
        r.state->done = true;
        // A routine that stops itself is destroyed once it suspends.
        if (resumingState_ == r.state.get()) continue;
        r.handle.destroy();
        r.handle = {};
    }
    for (auto& d : delayed_)
        if (d.target == c && c->isDestroyed()) d.cancelled = true;
}

// Logs and swallows the exception. The coroutine then reaches its final suspend, so resume()
// treats it as finished and a waiting parent continues.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("routine failed: {}", e.what());
    } catch (...) {
        log::error("routine failed");
    }
}

bool Routine::promise_type::ChildAwait::await_suspend(std::coroutine_handle<promise_type> parent) {
    auto h = child.release();
    if (!h) return false;
    auto& ps = *parent.promise().state;
    World& w = World::current();
    // The child shares the parent's owner and lifetime, so both end with the same component. It
    // runs to its first wait inside this call.
    RoutineHandle c = w.startChild(ps.owner, ps.life, h);
    auto cs = c.state();
    // A child that ended without waiting does not suspend the parent: returning false continues it
    // at once.
    if (!cs || cs->done) return false;
    ps.wait = RoutineState::Wait::Child;
    ps.child = cs;
    return true;
}

bool RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto s = state_.lock();
    if (!s || s->done) return false;
    auto& ps = *h.promise().state;
    ps.wait = RoutineState::Wait::Child;
    // Shared ownership keeps the state readable after the awaited routine has left the world's
    // list. A stopped routine also reads done, so stopping it releases the waiter.
    ps.child = s;
    return true;
}

void detail::WaitAwait::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto& s = *h.promise().state;
    World& w = World::current();
    // The wait is stored in the routine's state, where runRoutinesAndDelayedCalls polls it. Times
    // become absolute here, so the count starts at the suspension.
    s.wait = kind;
    s.predicate = predicate;
    if (kind == RoutineState::Wait::ScaledTime) s.until = w.clock().timeAsDouble() + exactSeconds(seconds);
    if (kind == RoutineState::Wait::RealTime)
        s.until = w.clock().realtimeSinceStartupAsDouble() + exactSeconds(seconds);
}

// ---- GameObject

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world), transform_(*this) {}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    Transform* p = transform_.parent();
    // A root counts as having an active parent. Under an inactive parent only activeSelf_ changes,
    // and it takes effect when the parent is activated.
    world_->refreshActive(*this, p ? p->gameObject().activeInHierarchy_ : true);
}

void GameObject::attach(std::shared_ptr<Component> c, Cloner cloner) {
    // The owner has to be set first, since registerComponent may call awake() before it returns.
    c->owner_ = this;
    components_.push_back(c);
    cloners_.push_back(cloner);
    world_->registerComponent(*this, *c);
}

// Returns how many components have the operation, including those whose argument did not fit. The
// list is copied because an operation may attach or destroy components.
int GameObject::sendMessage(const MethodName& method, const Arg& arg) {
    int n = 0;
    auto comps = components_;
    for (auto& c : comps) {
        if (c->isDestroyed() || !hasMethod(*c, method.str())) continue;
        callMethod(*c, method.str(), arg);
        ++n;
    }
    return n;
}

// ---- Component

Transform& Component::transform() const {
    return owner_->transform();
}
World& Component::world() const {
    return owner_->world();
}
const std::string& Component::name() const {
    return owner_->name;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before the first wake or on an inactive object only the flag changes; wakeComponent and
    // refreshActive read it later.
    if (!owner_ || !awoken_ || !owner_->activeInHierarchy_ || isDestroyed()) return;
    if (on)
        owner_->world().enableComponent(*this);
    else
        owner_->world().disableComponent(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy_;
}

void Component::invoke(const MethodName& method, float delay) {
    // A rate of 0 marks a single call, which is dropped once it has run.
    invokeRepeating(method, delay, 0);
}

void Component::invokeRepeating(const MethodName& method, float delay, float rate) {
    // Checked now, so a wrong name is logged where it is passed and not when the call falls due.
    if (!hasMethod(*this, method.str())) {
        log::error("invoke: {} has no operation \"{}\"", typeName(), method.str());
        return;
    }
    World& w = world();
    w.delayed_.push_back(
        {weak_from_this(), this, method.str(), w.clock_.timeAsDouble() + exactSeconds(delay), exactSeconds(rate)});
}

void Component::cancelInvoke(const MethodName& method) {
    // Marked rather than erased, as the operation that cancels may be running from the loop over
    // this list.
    for (auto& d : world().delayed_)
        if (d.target == this && d.name == method.str()) d.cancelled = true;
}

void Component::cancelInvoke() {
    for (auto& d : world().delayed_)
        if (d.target == this) d.cancelled = true;
}

// A single call is already marked cancelled while it runs, so it reads false from inside its own
// operation unless it was queued again.
bool Component::isInvoking(const MethodName& method) const {
    for (auto& d : world().delayed_)
        if (d.target == this && !d.cancelled && d.name == method.str()) return true;
    return false;
}

RoutineHandle Component::startRoutine(Routine routine) {
    return world().startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(const RoutineHandle& handle) {
    auto s = handle.state();
    if (!s) return;
    for (auto& r : world().routines_) {
        if (r.state != s || !r.handle) continue;
        s->stopped = true;
        s->done = true;
        // A running coroutine must not be destroyed; resume() does it once this one suspends.
        if (world().resumingState_ == r.state.get()) return;
        r.handle.destroy();
        r.handle = {};
    }
}

void Component::stopAllRoutines() {
    world().killRoutinesOf(this);
}

std::string Component::typeName() const {
    return readableTypeName(typeid(*this));
}

void Component::reportState(std::string_view state) const {
    if (log::tracing()) log::trace("state {} {} {}", owner_ ? owner_->name : "?", typeName(), state);
}

// ---- CodeEvent

void CodeEvent::raise(Object* sender, int32_t code) const {
    // The sender is looked up only for the trace; a null sender, or one that is neither component
    // nor object, prints as "?".
    if (log::tracing()) {
        std::string who = "?";
        if (auto* c = dynamic_cast<Component*>(sender))
            who = c->gameObject().name;
        else if (auto* g = dynamic_cast<GameObject*>(sender))
            who = g->name;
        log::trace("event {} {} {}", who, name(), code);
    }
    invoke(sender, code);
}

}  // namespace pf
