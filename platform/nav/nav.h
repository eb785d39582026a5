#pragma once
// Navigation: a mesh baked with Recast from the colliders a scene marks walkable, queries on it
// with Detour, and agents that walk it as one Detour crowd.
//
//   auto& surface = floor.add<pf::NavMeshSurface>();     // bakes its layers once the scene is up
//   surface.settings.walkableMask = pf::Layers::mask({"MoveLand"});
//   auto& agent = pet.add<pf::NavMeshAgent>();            // placed on the mesh when enabled
//   if (agent.isOnNavMesh()) agent.setDestination({2, 0, 3});
//
// The runtime owns one Navigation, registers it as the world's service and steps its agents once
// per frame with the scaled delta time, right after the per-frame calls (before the animators).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"

struct dtCrowdAgent;

namespace pf {

class World;
class Navigation;
class NavMeshAgent;
class NavMeshSurface;

// An agent size of its own: a mesh is baked for it, eroded by its radius, walked by its height,
// climb and slope (a pet passes gaps a large animal does not).
struct NavMeshAgentType {
    std::string name;
    float radius = 0.3f;
    float height = 1.0f;
    float climb = 0.3f;
    float maxSlope = 45;  // degrees
};

// How the mesh is made: which colliders count and the agents it is made for. Agent type 0 is
// the agent below; `agentTypes` adds types 1, 2, … in their order, each with a mesh of its own.
struct NavMeshBuildSettings {
    int walkableMask = 0;  // layers whose colliders are ground; 0 bakes nothing
    int obstacleMask = 0;  // layers whose colliders block (their tops are not walkable either)
    float agentRadius = 0.3f;
    float agentHeight = 1.0f;
    float agentClimb = 0.3f;     // highest step walked up
    float agentMaxSlope = 45;    // degrees
    float cellSize = 0.1f;       // voxel size across; smaller is finer and slower to bake
    float cellHeight = 0.02f;    // voxel size up; a floor is found to within this
    float minRegionArea = 0.5f;  // square units: islands smaller than this are dropped
    // Above 0: the mesh is baked in square tiles of about this size across (a large outdoor
    // area); 0 bakes one tile, with coarser cells when the area is very large.
    float tileSize = 0;
    // Part of the world to bake; empty (zero extents) means the bounds of the colliders.
    Bounds bounds{};
    std::vector<NavMeshAgentType> agentTypes;
};

// A point on the mesh found by a query.
struct NavMeshHit {
    Vec3 position{0};
    float distance = 0;  // from the query point
    bool hit = false;
};

struct NavMeshPath {
    enum class Status { Complete, Partial, Invalid };
    std::vector<Vec3> corners;  // start to end, on the mesh
    Status status = Status::Invalid;
    float length() const;
};

// The baked mesh, its queries and the crowd of agents. Everything here is deterministic: the
// same colliders and calls give the same mesh and the same walks.
class Navigation {
public:
    static constexpr int kMaxAgents = 128;

    Navigation();
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Registers as the world's navigation service. Detach (or destroy this) before the World.
    void attach(World& world);
    void detach();

    // Bakes from the world's enabled colliders on settings.walkableMask (and obstacleMask), and
    // replaces the mesh: agents on the old one are placed again at their positions. False
    // (logged) when nothing walkable was found or Recast failed; then there is no mesh.
    bool bake(const NavMeshBuildSettings& settings);
    // Bakes from triangles given in world space (three indices per triangle), all walkable.
    bool bakeTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                       const NavMeshBuildSettings& settings);
    void clear();
    // Whether the agent type has a mesh (every type has one after a bake that succeeded).
    bool hasMesh(int agentType = 0) const;
    // Bakes now when a surface asked for one since the last bake; the queries below do it too.
    void bakeIfDirty();
    int polygonCount(int agentType = 0) const;
    // Types baked by the last settings (1 + agentTypes); the type named `name`, or -1.
    int agentTypeCount() const;
    int agentTypeId(std::string_view name) const;

    // The queries below read the mesh of `agentType` (none for a type without one).
    // The nearest point on the mesh within maxDistance of `point` (none without a mesh).
    std::optional<Vec3> samplePosition(Vec3 point, float maxDistance, int agentType = 0);
    bool samplePosition(Vec3 point, NavMeshHit& hit, float maxDistance, int agentType = 0);
    // Whether `point` lies on the mesh: a mesh point within `tolerance` across and the agent's
    // climb height up or down.
    bool isOnMesh(Vec3 point, float tolerance = 0.05f, int agentType = 0);
    // The corners of the shortest path over the mesh between the mesh points nearest `from` and
    // `to`. Partial when `to` cannot be reached (the path ends as near as it gets); false and
    // Invalid when either end is off the mesh.
    bool calculatePath(Vec3 from, Vec3 to, NavMeshPath& path, int agentType = 0);

    // Steps every agent by `dt` seconds (scaled game time; nothing moves at 0). Each type's
    // agents are one crowd: they avoid each other, not the agents of other types.
    void update(float dt);

    const NavMeshBuildSettings& settings() const { return settings_; }
    int agentCount() const;

private:
    friend class NavMeshAgent;
    friend class NavMeshSurface;
    struct Impl;

    void addSurface(NavMeshSurface& s);
    void removeSurface(NavMeshSurface& s);
    // An agent joins when enabled and leaves when disabled; the slot index, or -1.
    int addAgent(NavMeshAgent& a, Vec3 position);
    void removeAgent(NavMeshAgent& a);
    const dtCrowdAgent* crowdAgent(const NavMeshAgent& a) const;
    int crowdIndex(const NavMeshAgent& a) const;
    // `blocked`: per triangle, RC_NULL_AREA for triangles that may never be walked.
    bool bakeMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                  const std::vector<unsigned char>* blocked, const NavMeshBuildSettings& settings);
    bool bakeLayer(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                   const std::vector<unsigned char>* blocked, const NavMeshBuildSettings& s, int type);
    void updateLayer(int type, float dt);

    std::unique_ptr<Impl> impl_;
    World* world_ = nullptr;
    NavMeshBuildSettings settings_{};
};

// The current world's navigation (the runtime registers it).
// Fallback (World::serviceOr): an empty navigation owned by the world; it has no mesh, so
// queries find nothing and agents stay off the mesh.
Navigation& navigation();

// Marks which colliders make the walkable ground and bakes them when the scene has loaded: at the
// first query, agent placement or frame after it was enabled (an agent that wakes before it in
// the same scene gets it baked first), or when asked. One mesh per world: a second enabled
// surface is ignored with a warning while the first is on.
class NavMeshSurface : public Component {
public:
    NavMeshBuildSettings settings{};
    bool bakeOnEnable = true;

    // Bakes now; false (logged) as Navigation::bake.
    bool buildNavMesh();

private:
    void onEnable() override;
    void onDisable() override;
    friend class Navigation;
    friend class NavMeshAgent;
    Navigation* registeredWith_ = nullptr;
};

// Walks its object over the mesh. While enabled and on the mesh it drives the object's world
// position (on the mesh surface) and, with angularSpeed > 0, turns it toward where it walks.
// A dynamic Rigidbody on the object is made kinematic while the agent is enabled (and given
// back when it is disabled), so gravity and the agent do not fight; animators move no
// transforms, so they coexist as they are.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;          // units per second
    float angularSpeed = 120;    // degrees per second; 0 never turns the object
    float acceleration = 8;      // units per second per second
    float stoppingDistance = 0;  // stops this far before the destination
    float radius = 0.3f;         // for avoiding other agents
    float height = 1.0f;
    float baseOffset = 0;  // the object stands this high above the mesh
    int agentTypeID = 0;   // the mesh it walks (Navigation's agent types), read when it is enabled
    bool updatePosition = true;
    bool updateRotation = true;
    bool autoBraking = true;  // brake into the stopping distance (the last two radii to the destination always slow)

    // Sends the agent toward `target` (the nearest mesh point within 1 unit across and 2 up or
    // down). False, with a warning, when the agent is not on the mesh or `target` is off it; the
    // old destination and path stay.
    bool setDestination(Vec3 target);
    // The point being walked to (on the mesh); the object's position when there is none.
    Vec3 destination() const;
    // Stop flag: a stopped agent keeps its path and destination but stands still.
    bool isStopped() const { return stopped_; }
    void setIsStopped(bool stopped);
    // A path was asked for and is not ready yet.
    bool pathPending() const;
    bool hasPath() const;
    // Distance left along the path; 0 without one, infinity while it is pending.
    float remainingDistance() const;
    bool isOnNavMesh() const;
    // Puts the agent at the mesh point nearest `position` (the same reach) without walking; the
    // path is dropped. False (logged) when there is none. Moving the object's transform while
    // the agent is on the mesh does the same at the next step.
    bool warp(Vec3 position);
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    // Drops the path; the agent stops where it is.
    void resetPath();
    // The corners of the current path, from the agent's position (empty without a path).
    std::vector<Vec3> pathCorners() const;

    std::string dumpState() const override;

private:
    friend class Navigation;
    void onEnable() override;
    void onDisable() override;
    // Its crowd record, or nullptr off the mesh.
    const dtCrowdAgent* crowdAgent() const;

    // Membership in the crowd; a copied agent starts outside it.
    struct Membership {
        Membership() = default;
        Membership(const Membership&) {}
        Membership& operator=(const Membership&) { return *this; }
        Navigation* nav = nullptr;
        int slot = -1;
        bool madeKinematic = false;
    };
    Membership member_;
    bool stopped_ = false;
    bool hasDestination_ = false;
    bool arrived_ = false;
    Vec3 destination_{0};
};

}  // namespace pf
