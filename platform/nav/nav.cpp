/*
 * Turns collider or caller-supplied triangles into Detour navigation meshes, one per agent type,
 * answers point and path queries on them, and walks agents over them with one Detour crowd per
 * type. Surfaces and agents register themselves when enabled; a surface can mark the mesh dirty,
 * and the next position or path query, agent enable or update() bakes it. An update passes agent
 * settings and outside moves to the crowd, steps it, then writes positions and rotations back. The
 * member list ties an agent to its crowd index; a rebake discards the crowds and seats the listed
 * agents afresh.
 */
#include "platform/nav/nav.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace pf {

namespace {

// The bit given to walkable polygons at bake time and required by both the query filter and the
// crowd's filter; a polygon without it is skipped by searches.
constexpr unsigned short kWalkFlag = 1;
// Longest corridor calculatePath() can hold, in polygons. A route that needs more is cut short and
// reported as partial, because its last polygon is not the goal's.
constexpr int kMaxPathPolys = 512;
// The corner buffers live on the stack with three floats to a corner, so 256 corners take 768
// floats.
constexpr int kMaxCorners = 256;
// How far a point may be from the mesh and still find it: across, and up or down.
constexpr float kReachAcross = 1.0f;
constexpr float kReachUp = 2.0f;
// A single tile holds at most 65,535 vertices; keep the grid well below a size that could need more.
constexpr long kMaxGridCells = 4'000'000;
// Tiles of one tiled mesh (Detour's poly references share 22 bits between tile and polygon).
constexpr long kMaxTiles = 1 << 12;

// Sole owner of an object that Recast or Detour allocates and that must go back through its
// matching free function. Copying is deleted because two owners would free the object twice. To
// hand the object on, pass p to the new owner and then set p to null here, as the end of
// bakeLayer() does.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    Owned() = default;
    explicit Owned(T* t) : p(t) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (p) Free(p);
    }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    void reset(T* t = nullptr) {
        if (p) Free(p);
        p = t;
    }
};

// Recast reports through a context; ours passes its errors to the log.
class RecastLog : public rcContext {
public:
    RecastLog() : rcContext(true) {}

protected:
    // Passes on errors alone; Recast's warnings and progress messages are dropped. The length is
    // used to bound the text, so nothing here depends on a terminating zero.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            log::error("Navigation: Recast: {}", std::string_view(msg, static_cast<size_t>(len)));
    }
};

void toDt(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vec3 fromDt(const float* v) {
    return {v[0], v[1], v[2]};
}

// Ignores height, so a point straight above another is at distance 0.
float horizontalDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

// Sums the straight pieces between neighbouring corners; corners (0,0,0), (3,0,0), (3,0,4) give 3
// + 4 = 7. An empty path or a single corner gives 0, since the loop starts at the second corner.
float NavMeshPath::length() const {
    float l = 0;
    for (size_t i = 1; i < corners.size(); ++i) l += math::distance(corners[i - 1], corners[i]);
    return l;
}

// ---- the service's insides

struct Navigation::Impl {
    // One agent type's mesh, its queries and its crowd.
    struct Layer {
        // Declaration order matters: members are destroyed in reverse, so the crowd and the query
        // go before the mesh they both point into.
        Owned<dtNavMesh, dtFreeNavMesh> mesh;
        Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query;
        Owned<dtCrowd, dtFreeCrowd> crowd;
        // Borrowed from Impl::filter, set when the bake of this layer succeeds.
        const dtQueryFilter* filter = nullptr;
        int polys = 0;
        float climb = 0;

        // Finds the mesh point closest to p inside a box of half size `half` round it. Detour
        // reports success with a zero reference when the box holds no polygon, so both the status
        // and the reference are tested. On failure `out` is left as it was.
        bool nearest(Vec3 p, dtPolyRef& ref, Vec3& out, Vec3 half = {kReachAcross, kReachUp, kReachAcross}) const {
            if (!query) return false;
            float c[3], e[3], r[3];
            toDt(p, c);
            toDt(half, e);
            ref = 0;
            if (dtStatusFailed(query->findNearestPoly(c, e, filter, &ref, r)) || ref == 0) return false;
            out = fromDt(r);
            return true;
        }
    };
    std::vector<std::unique_ptr<Layer>> layers;  // by agent type; empty without a mesh
    dtQueryFilter filter;

    std::vector<NavMeshSurface*> surfaces;
    // Set when a surface asks to be baked, cleared by bakeIfDirty() or by a direct bake. Deferring
    // the work lets several surfaces or colliders come up in one frame at the price of a single
    // bake.
    bool dirty = false;

    // What the service remembers about one enabled agent. It stays listed while the agent is off
    // the mesh, so that a later bake can seat it.
    struct Member {
        NavMeshAgent* agent = nullptr;
        int idx = -1;     // crowd index, -1 off the mesh
        Vec3 written{0};  // the position this agent last gave its object
        bool wroteRotation = false;
        // The parameters last sent to the crowd; updateLayer() compares with these to skip updates
        // that change nothing.
        dtCrowdAgentParams params{};
        int type = 0;  // the agent type it walks as, read when it was enabled
    };
    std::vector<Member> members;  // enabled agents, in the order they were enabled

    Impl() {
        filter.setIncludeFlags(kWalkFlag);
        filter.setExcludeFlags(0);
    }

    Member* find(const NavMeshAgent& a) {
        for (Member& m : members)
            if (m.agent == &a) return &m;
        return nullptr;
    }

    // Null for a negative or unknown type, and also for a layer whose mesh is not in place yet:
    // bakeMesh() adds the empty entry before bakeLayer() fills it.
    Layer* layer(int type) const {
        return type >= 0 && type < static_cast<int>(layers.size()) && layers[static_cast<size_t>(type)]->mesh
                   ? layers[static_cast<size_t>(type)].get()
                   : nullptr;
    }
    // Goes by the type stored when the agent was enabled. Changing agentTypeID on a live agent
    // therefore has no effect until it is disabled and enabled again, and its crowd index keeps
    // matching the crowd it came from.
    Layer* layerOf(const NavMeshAgent& a) {
        const Member* m = find(a);
        return m ? layer(m->type) : nullptr;
    }
    dtCrowd* crowdOf(const NavMeshAgent& a) {
        Layer* l = layerOf(a);
        return l ? l->crowd.p : nullptr;
    }
};

Navigation::Navigation() : impl_(std::make_unique<Impl>()) {}

Navigation::~Navigation() {
    detach();
}

void Navigation::attach(World& world) {
    world_ = &world;
    world.setService<Navigation>(this);
}

// Clears the back pointers held by agents and surfaces before dropping the lists, so that their
// later onDisable() does not call into a service that is gone. The destructor relies on this too.
void Navigation::detach() {
    for (auto& m : impl_->members) {
        m.agent->member_.nav = nullptr;
        m.agent->member_.slot = -1;
    }
    impl_->members.clear();
    for (NavMeshSurface* s : impl_->surfaces) s->registeredWith_ = nullptr;
    impl_->surfaces.clear();
    // Another navigation may have taken the slot in the world since attach(); unregister only when
    // it is still this one.
    if (world_ && world_->service<Navigation>() == this) world_->setService<Navigation>(nullptr);
    world_ = nullptr;
}

Navigation& navigation() {
    return World::current().serviceOr<Navigation>([] { return std::make_unique<Navigation>(); },
                                                  "Navigation: no navigation is registered with the world; "
                                                  "there is no mesh and agents stay off it");
}

bool Navigation::hasMesh(int agentType) const {
    return impl_->layer(agentType) != nullptr;
}

int Navigation::polygonCount(int agentType) const {
    const Impl::Layer* l = impl_->layer(agentType);
    return l ? l->polys : 0;
}

// Type 0 is the agent size in the settings themselves; the named types follow it. Two named types
// make a count of 3, with ids 0, 1 and 2.
int Navigation::agentTypeCount() const {
    return 1 + static_cast<int>(settings_.agentTypes.size());
}

// The id is the position in the list plus one, so the first named type is 1. Type 0 has no name
// and cannot be found here; an unknown name gives -1, for which hasMesh() is false.
int Navigation::agentTypeId(std::string_view name) const {
    for (size_t i = 0; i < settings_.agentTypes.size(); ++i)
        if (settings_.agentTypes[i].name == name) return static_cast<int>(i) + 1;
    return -1;
}

int Navigation::agentCount() const {
    return static_cast<int>(impl_->members.size());
}

// Crowd indices mean nothing once their crowds are freed, so they are set to -1 along with the
// layers. Members stay listed, which is how bakeMesh() knows whom to put on the next mesh.
void Navigation::clear() {
    for (auto& m : impl_->members) m.idx = -1;
    impl_->layers.clear();
}

// ---- baking

bool Navigation::bake(const NavMeshBuildSettings& settings) {
    // Whatever asked for a bake is answered by this one, even if it fails.
    impl_->dirty = false;
    std::vector<Vec3> verts;
    std::vector<int> tris;
    // Runs parallel to the triangles, one entry for three indices. Resizing after a collider has
    // appended its triangles fills just the new entries with that collider's kind.
    std::vector<unsigned char> areas;
    int walkable = 0;
    // Before attach() the current world is used; with no world at all there are no colliders and
    // the bake ends in the warning below.
    World* w = world_ ? world_ : World::currentOrNull();
    if (w) {
        for (Component* comp : w->componentsWhere(&World::isA<Collider>)) {
            auto* c = static_cast<Collider*>(comp);
            if (c->isDestroyed() || !c->isActiveAndEnabled() || c->isTrigger) continue;
            const int layer = c->gameObject().layer;
            // A layer in both masks counts as an obstacle, since being ground below requires
            // `ground && !block`.
            const bool ground = Layers::inMask(layer, settings.walkableMask);
            const bool block = Layers::inMask(layer, settings.obstacleMask);
            if (!ground && !block) continue;
            // Its shape's own triangles (spheres and capsules by their box), where it is.
            const Transform& t = c->transform();
            const Quat q = t.rotation();
            const size_t first = tris.size();
            // The collider's centre is local: it is scaled, turned, then moved. At position
            // (10,0,0), yaw 90 degrees and scale 2, a centre of (0,0,1) becomes (0,0,2), then
            // (2,0,0), and the shape sits at (12,0,0).
            c->worldShape().appendTriangles(t.position() + q * (c->center * t.lossyScale()), q, verts, tris);
            // Ground is walkable where its faces are flat enough; an obstacle nowhere.
            areas.resize(tris.size() / 3, ground && !block ? RC_WALKABLE_AREA : RC_NULL_AREA);
            if (first == tris.size()) continue;
            // Counts ground colliders that gave triangles. With obstacles alone nothing could be
            // walkable, so that case ends early with its own warning.
            if (ground && !block) ++walkable;
        }
    }
    if (walkable == 0) {
        clear();
        settings_ = settings;
        log::warning("Navigation: no enabled collider on the walkable layers (mask {:#x}); there is no mesh",
                     static_cast<unsigned>(settings.walkableMask));
        return false;
    }
    return bakeMesh(verts, tris, &areas, settings);
}

// With no area list, slope and clearance alone decide what is walkable; no triangle is treated as
// an obstacle.
bool Navigation::bakeTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                               const NavMeshBuildSettings& settings) {
    return bakeMesh(vertices, indices, nullptr, settings);
}

// Replaces the meshes of all agent types as one unit. The old ones are dropped first, so a failed
// bake leaves no mesh and the agents off it, not the previous state.
bool Navigation::bakeMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                          const std::vector<unsigned char>* blocked, const NavMeshBuildSettings& settings) {
    impl_->dirty = false;
    settings_ = settings;
    clear();
    // One mesh per agent type, each eroded by its own radius and walked by its own height,
    // climb and slope.
    for (int type = 0; type < agentTypeCount(); ++type) {
        // Type 0 uses the settings as given. The other types replace radius, height, climb and
        // slope, and share the rest, such as cell size, tile size and bounds.
        NavMeshBuildSettings s = settings;
        if (type > 0) {
            const NavMeshAgentType& t = settings.agentTypes[static_cast<size_t>(type - 1)];
            s.agentRadius = t.radius;
            s.agentHeight = t.height;
            s.agentClimb = t.climb;
            s.agentMaxSlope = t.maxSlope;
        }
        // The slot must exist before bakeLayer() runs, because that writes its result into
        // layers[type].
        impl_->layers.push_back(std::make_unique<Impl::Layer>());
        if (!bakeLayer(vertices, indices, blocked, s, type)) {
            // One type that cannot be baked discards the layers already made for the types before
            // it.
            clear();
            return false;
        }
    }

    // Agents already enabled go on the new mesh where they stand.
    for (auto& m : impl_->members) {
        NavMeshAgent& a = *m.agent;
        // The object floats baseOffset above its ground point; the mesh is searched from the
        // ground point. An object at height 1.5 with an offset of 0.5 is looked up at height 1.
        const Vec3 pos = a.transform().position() - Vec3{0, a.baseOffset, 0};
        // The index has to be stored before setDestination() is called, which finds the crowd
        // agent through it.
        m.idx = addAgent(a, pos);
        if (m.idx >= 0 && a.hasDestination_) {
            Vec3 d = a.destination_;
            // Lowered first, so that a destination the new mesh cannot reach leaves the agent
            // without one; setDestination() raises it again on success. The old request died with
            // the old crowd and has to be made anew.
            a.hasDestination_ = false;
            a.setDestination(d);
        }
    }
    return true;
}

// Runs the Recast steps for one agent type and hands the finished mesh, query and crowd to its
// layer at the very end. An early return leaves the layer empty, and the caller then clears the
// rest.
bool Navigation::bakeLayer(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                           const std::vector<unsigned char>* blocked, const NavMeshBuildSettings& s, int type) {
    const std::string which =
        type == 0 ? std::string()
                  : fmt::format(" for agent type '{}'", settings_.agentTypes[static_cast<size_t>(type - 1)].name);
    auto fail = [&](std::string_view why) {
        log::error("Navigation: the mesh{} could not be baked: {}", which, why);
        return false;
    };
    if (vertices.empty() || indices.size() < 3 || indices.size() % 3 != 0) return fail("no triangles");
    // Recast reads the vertex array through these indices without a check of its own, so a bad one
    // must be stopped here.
    for (int i : indices)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return fail("a triangle index is out of range");
    // The finite test also turns away NaN, which a plain comparison with the lower limit would let
    // through.
    auto bad = [](float f, float lo) { return !std::isfinite(f) || f < lo; };
    if (bad(s.cellSize, 0.001f) || bad(s.cellHeight, 0.001f) || bad(s.agentRadius, 0) || bad(s.agentHeight, 0.01f) ||
        bad(s.agentClimb, 0) || !std::isfinite(s.agentMaxSlope) || s.agentMaxSlope <= 0 || s.agentMaxSlope >= 90 ||
        bad(s.minRegionArea, 0) || bad(s.tileSize, 0))
        return fail("a setting is out of range (sizes above 0, slope between 0 and 90 degrees)");

    std::vector<float> verts;
    verts.reserve(vertices.size() * 3);
    Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
    for (const Vec3& p : vertices) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return fail("a vertex is not finite");
        verts.push_back(p.x);
        verts.push_back(p.y);
        verts.push_back(p.z);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Bounds with no extent across mean no limit. Otherwise the baked box is where geometry and
    // bounds overlap; triangles outside it are clipped away while being rasterised.
    if (s.bounds.extents.x > 0 && s.bounds.extents.z > 0) {
        lo = glm::max(lo, s.bounds.min());
        hi = glm::min(hi, s.bounds.max());
        if (lo.x >= hi.x || lo.z >= hi.z) return fail("the bounds hold no geometry");
    }
    hi.y += s.agentHeight;  // room above the highest floor

    // A large world gets coarser cells rather than a grid Detour cannot hold in one tile, or
    // tiles of its own size.
    const bool tiled = s.tileSize > 0;
    // Cells grow by half until the grid fits. A world of 1000 x 1000 with cells of 0.2 would need
    // 25 million; at 0.3 it is about 11.1 million, at 0.45 about 4.9 million, and at 0.675 about
    // 2.2 million, where it stops. A tiled bake keeps the size asked for, since its grids are per
    // tile.
    float cs = s.cellSize;
    const float spanX = hi.x - lo.x, spanZ = hi.z - lo.z;
    while (!tiled && static_cast<double>(spanX / cs) * static_cast<double>(spanZ / cs) > kMaxGridCells) cs *= 1.5f;
    if (cs != s.cellSize)
        log::warning("Navigation: {:.0f} x {:.0f} units is large for cells of {}; baking with cells of {:.3f}", spanX,
                     spanZ, s.cellSize, cs);

    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Sizes become whole cells, rounded against the agent: height and radius up, climb down. With
    // cells 0.3 high, a height of 1.0 needs 4 cells of headroom and a climb of 0.4 allows 1, so
    // the mesh does not promise more than the agent can do.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // The setting is an area in world units and Recast counts cells: 2 square units with cells of
    // 0.25 are 2 / 0.0625 = 32 cells. The merge limit below converts in the same way.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(20 / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    toDt(lo, cfg.bmin);
    toDt(hi, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return fail("the geometry is empty across");

    RecastLog ctx;
    const int ntris = static_cast<int>(indices.size() / 3);
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    // Entries start at 0, which is Recast's null area; this call raises those whose slope is
    // within the limit. Faces that look down are not raised either, as their normals point the
    // wrong way.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), static_cast<int>(vertices.size()),
                            indices.data(), ntris, areas.data());
    // Colliders on an obstacle layer come from bake() as null-area triangles: they stay so.
    if (blocked && blocked->size() == areas.size())
        for (size_t i = 0; i < areas.size(); ++i)
            if ((*blocked)[i] == RC_NULL_AREA) areas[i] = RC_NULL_AREA;

    // One tile's polygons from the triangles, into `out` (left empty where nothing is walkable).
    struct TileData {
        unsigned char* data = nullptr;
        int size = 0;
    };
    // Added up over the tiles, so it ends as the layer's polygon count.
    int polys = 0;
    // Returns false after logging a failure. True with out.data still null means an empty tile,
    // which occurs in a tiled bake alone. The intermediate Recast objects are freed on whichever
    // return is taken.
    auto buildTile = [&](const rcConfig& c, int tx, int tz, TileData& out) -> bool {
        Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
        if (!solid || !rcCreateHeightfield(&ctx, *solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch))
            return fail("no memory for the height field");
        if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(vertices.size()), indices.data(), areas.data(),
                                  ntris, *solid, c.walkableClimb))
            return fail("the triangles could not be rasterised");
        // The filters run before the compact field is built because that copies just the spans
        // still marked walkable. The first lets agents climb over low obstacles such as kerbs, the
        // second removes ledges, the third removes floor with too little headroom.
        rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *solid);
        rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *solid);

        Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *solid, *chf))
            return fail("the compact height field could not be built");
        // The compact field holds what the later steps need, so the large height field is freed
        // now and not at the end of the tile.
        solid.reset();
        // Pulls the walkable area in by the agent's radius. The agent can then be treated as a
        // point: a path along the mesh edge still keeps its body clear of the wall.
        if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf)) return fail("the agent radius could not be applied");
        if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field could not be built");
        if (!rcBuildRegions(&ctx, *chf, c.borderSize, c.minRegionArea, c.mergeRegionArea)) return fail("no regions");

        Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *cset))
            return fail("no contours");
        Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, c.maxVertsPerPoly, *pmesh)) return fail("no polygons");
        Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
        if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, c.detailSampleDist, c.detailSampleMaxError, *dmesh))
            return fail("no detail mesh");
        // An empty tile is normal in a large world with gaps; with a single mesh it means there is
        // nothing to stand on.
        if (pmesh->npolys == 0) return tiled ? true : fail("nothing is walkable for an agent of this size");
        if (pmesh->nverts >= 0xffff) return fail("too many vertices for one tile");
        for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = pmesh->flags;
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        // These three are in world units, unlike the cell counts used for the Recast steps above.
        params.walkableHeight = s.agentHeight;
        params.walkableRadius = s.agentRadius;
        params.walkableClimb = s.agentClimb;
        // Recast reports a floor up to one cell height above where it is (a span's top is rounded up
        // and always a cell thick): lower the mesh by that cell, so agents stand on a flat floor, not over it.
        for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= c.ch;
        // Polygon vertices are stored as cell counts from bmin, so lowering the box lowers them.
        // The detail vertices are in world units and had to be moved one by one.
        rcVcopy(params.bmin, pmesh->bmin);
        rcVcopy(params.bmax, pmesh->bmax);
        params.bmin[1] -= c.ch;
        params.bmax[1] -= c.ch;
        params.cs = c.cs;
        params.ch = c.ch;
        params.buildBvTree = true;
        params.tileX = tx;
        // Detour calls its second tile axis y, though it runs along world z.
        params.tileY = tz;
        // On success the caller owns out.data. It passes to the mesh with DT_TILE_FREE_DATA, and
        // must be given to dtFree when the mesh refuses it.
        if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return fail("Detour refused the polygons");
        polys += pmesh->npolys;
        return true;
    };

    Owned<dtNavMesh, dtFreeNavMesh> mesh(dtAllocNavMesh());
    if (!mesh) return fail("no memory for the mesh");
    if (!tiled) {
        TileData tile;
        if (!buildTile(cfg, 0, 0, tile)) return false;
        if (dtStatusFailed(mesh->init(tile.data, tile.size, DT_TILE_FREE_DATA))) {
            dtFree(tile.data);
            return fail("Detour could not load the mesh");
        }
    } else {
        // Tiles of tileSize across, each baked with a border of cells round it so that their
        // edges meet; Detour joins them into one mesh.
        const int tileCells = std::max(8, static_cast<int>(std::ceil(s.tileSize / cfg.cs)));
        // Rounds up so that a last, partly filled tile is kept: 100 cells in tiles of 34 need (100
        // + 33) / 34 = 3.
        const int tilesX = (cfg.width + tileCells - 1) / tileCells, tilesZ = (cfg.height + tileCells - 1) / tileCells;
        if (static_cast<long>(tilesX) * tilesZ > kMaxTiles) return fail("too many tiles (make tileSize larger)");
        // Finds the smallest power of two that holds the tiles; the bits left over go to polygons.
        // 100 tiles take 7 bits, giving room for 128 tiles and 2^15 = 32,768 polygons in a tile.
        int tileBits = 0;
        while ((1 << tileBits) < tilesX * tilesZ) ++tileBits;
        dtNavMeshParams np{};
        rcVcopy(np.orig, cfg.bmin);
        np.tileWidth = np.tileHeight = static_cast<float>(tileCells) * cfg.cs;
        np.maxTiles = 1 << tileBits;
        np.maxPolys = 1 << std::min(22 - tileBits, 16);
        if (dtStatusFailed(mesh->init(&np))) return fail("Detour could not make a tiled mesh");
        rcConfig tcfg = cfg;
        // The border must be wider than the erosion radius. Otherwise the artificial edge of the
        // tile's grid would be eroded like a wall and leave a gap between neighbours.
        tcfg.borderSize = cfg.walkableRadius + 3;
        tcfg.tileSize = tileCells;
        tcfg.width = tcfg.height = tileCells + 2 * tcfg.borderSize;
        for (int tz = 0; tz < tilesZ; ++tz)
            for (int tx = 0; tx < tilesX; ++tx) {
                const float pad = static_cast<float>(tcfg.borderSize) * cfg.cs;
                // The grid starts one border before the tile and ends one border after it. Recast
                // removes the border again when it builds the contours, so the tile stored covers
                // its own square.
                tcfg.bmin[0] = cfg.bmin[0] + static_cast<float>(tx) * np.tileWidth - pad;
                tcfg.bmin[2] = cfg.bmin[2] + static_cast<float>(tz) * np.tileHeight - pad;
                tcfg.bmax[0] = cfg.bmin[0] + static_cast<float>(tx + 1) * np.tileWidth + pad;
                tcfg.bmax[2] = cfg.bmin[2] + static_cast<float>(tz + 1) * np.tileHeight + pad;
                TileData tile;
                if (!buildTile(tcfg, tx, tz, tile)) return false;
                // Nothing walkable in this square; the mesh simply has no tile there.
                if (!tile.data) continue;
                if (dtStatusFailed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
                    dtFree(tile.data);
                    return fail("Detour could not add a tile");
                }
            }
        // Empty tiles pass one by one, so a world without any walkable floor is noticed here.
        if (polys == 0) return fail("nothing is walkable for an agent of this size");
    }
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.p, 2048))) return fail("no query");
    Owned<dtCrowd, dtFreeCrowd> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(kMaxAgents, std::max(2.0f, s.agentRadius * 4), mesh.p)) return fail("no crowd");
    // Avoidance of medium quality: enough for a few pets and animals.
    dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &oa);
    // Keeps crowd agents to the same polygons as the queries, so a path reported by
    // calculatePath() is one they may walk.
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);

    Impl::Layer& layer = *impl_->layers[static_cast<size_t>(type)];
    // Nothing can fail from here on. Nulling the local pointer after each hand-over keeps its
    // destructor from freeing what the layer now owns.
    layer.mesh.reset(mesh.p);
    mesh.p = nullptr;
    layer.query.reset(query.p);
    query.p = nullptr;
    layer.crowd.reset(crowd.p);
    crowd.p = nullptr;
    layer.polys = polys;
    layer.climb = s.agentClimb;
    layer.filter = &impl_->filter;
    log::info("Navigation: baked {} polygon{}{} over {:.1f} x {:.1f} units", layer.polys, layer.polys == 1 ? "" : "s",
              which, spanX, spanZ);
    return true;
}

void Navigation::bakeIfDirty() {
    if (!impl_->dirty) return;
    // Lowered before baking, so a bake that fails is not tried again at every query. It also falls
    // when no surface is active, and then stays down until another surface asks.
    impl_->dirty = false;
    for (NavMeshSurface* s : impl_->surfaces) {
        if (s->isActiveAndEnabled()) {
            s->buildNavMesh();
            return;
        }
    }
}

void Navigation::addSurface(NavMeshSurface& s) {
    // A surface can arrive twice: once through an agent that woke first, and again through its own
    // onEnable().
    if (std::find(impl_->surfaces.begin(), impl_->surfaces.end(), &s) != impl_->surfaces.end()) return;
    impl_->surfaces.push_back(&s);
    if (impl_->surfaces.size() > 1)
        log::warning("Navigation: surface '{}' is not the first on; the mesh is baked from '{}'", s.gameObject().name,
                     impl_->surfaces.front()->gameObject().name);
    if (s.bakeOnEnable) impl_->dirty = true;
}

// The mesh baked from the surface stays in use; removing it changes nothing for agents until the
// next bake.
void Navigation::removeSurface(NavMeshSurface& s) {
    std::erase(impl_->surfaces, &s);
}

// ---- queries

bool Navigation::samplePosition(Vec3 point, NavMeshHit& hit, float maxDistance, int agentType) {
    bakeIfDirty();
    hit = {};
    const Impl::Layer* layer = impl_->layer(agentType);
    if (!layer || !std::isfinite(maxDistance) || maxDistance < 0) return false;
    dtPolyRef ref;
    Vec3 p;
    if (!layer->nearest(point, ref, p, Vec3{maxDistance})) return false;
    const float d = math::distance(point, p);
    // The search covers a box, whose corners lie farther away than maxDistance: with 2, a corner
    // is about 3.46 off. This test cuts the box down to a sphere.
    if (d > maxDistance) return false;
    hit = {p, d, true};
    return true;
}

std::optional<Vec3> Navigation::samplePosition(Vec3 point, float maxDistance, int agentType) {
    NavMeshHit hit;
    if (!samplePosition(point, hit, maxDistance, agentType)) return std::nullopt;
    return hit.position;
}

bool Navigation::isOnMesh(Vec3 point, float tolerance, int agentType) {
    bakeIfDirty();
    const Impl::Layer* layer = impl_->layer(agentType);
    if (!layer) return false;
    dtPolyRef ref;
    Vec3 p;
    // Height is allowed the agent's climb even when the tolerance is smaller, since the mesh may
    // differ from a stepped floor by that much.
    const float up = std::max(layer->climb, tolerance);
    if (!layer->nearest(point, ref, p, Vec3{tolerance, up, tolerance})) return false;
    return horizontalDistance(point, p) <= tolerance + 1e-4f && std::abs(point.y - p.y) <= up + 1e-4f;
}

// Both ends are first moved to the nearest mesh point, so the first corner can differ from `from`.
// Returns true for a partial path as well; callers that need to reach the goal must look at the
// status. The path is emptied first, so a failure leaves no corners.
bool Navigation::calculatePath(Vec3 from, Vec3 to, NavMeshPath& path, int agentType) {
    bakeIfDirty();
    path = {};
    const Impl::Layer* layer = impl_->layer(agentType);
    if (!layer) return false;
    dtPolyRef a, b;
    Vec3 pa, pb;
    if (!layer->nearest(from, a, pa) || !layer->nearest(to, b, pb)) return false;
    float sa[3], sb[3];
    toDt(pa, sa);
    toDt(pb, sb);
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    dtStatus st = layer->query->findPath(a, b, sa, sb, &impl_->filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    float end[3];
    dtVcopy(end, sb);
    // Partial when the corridor stops in another polygon than the goal's, for example with the
    // goal on an island. The path then ends at the point of the last polygon closest to the goal.
    const bool partial = polys[npolys - 1] != b || dtStatusDetail(st, DT_PARTIAL_RESULT);
    if (polys[npolys - 1] != b) layer->query->closestPointOnPoly(polys[npolys - 1], sb, end, nullptr);
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    if (dtStatusFailed(
            layer->query->findStraightPath(sa, end, polys, npolys, corners, nullptr, nullptr, &ncorners, kMaxCorners)))
        return false;
    for (int i = 0; i < ncorners; ++i) path.corners.push_back(fromDt(corners + 3 * i));
    path.status = partial ? NavMeshPath::Status::Partial : NavMeshPath::Status::Complete;
    return true;
}

// ---- agents

namespace {

// Avoidance samples velocities round the wanted one and so bends a lone agent's walk by a few
// degrees; it is on only while another agent is near.
dtCrowdAgentParams paramsOf(const NavMeshAgent& a, bool stopped, bool crowded) {
    // Starts from zeros, so fields not set below hold the same value on each call; the bytewise
    // comparison in updateLayer() counts on that.
    dtCrowdAgentParams p{};
    p.radius = std::max(0.01f, std::isfinite(a.radius) ? a.radius : 0.3f);
    p.height = std::max(0.01f, std::isfinite(a.height) ? a.height : 1.0f);
    p.maxAcceleration = std::isfinite(a.acceleration) ? std::max(0.0f, a.acceleration) : 0;
    // Stopping is done through a top speed of 0. The target and corridor stay in the crowd, so the
    // walk resumes once the speed returns.
    p.maxSpeed = stopped || !std::isfinite(a.speed) ? 0 : std::max(0.0f, a.speed);
    // The ranges grow with the body: a radius of 0.5 looks for neighbours within 6 units and
    // shortens its path over 15.
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (crowded) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.separationWeight = 2;
    return p;
}

}  // namespace

// Seats an agent at the mesh point nearest the given ground point and returns its crowd index, or
// -1. The agent must already be in the member list, since its type is read from there, and the
// caller must store the index.
int Navigation::addAgent(NavMeshAgent& a, Vec3 position) {
    Impl::Layer* layer = impl_->layerOf(a);
    if (!layer) return -1;
    dtPolyRef ref;
    Vec3 p;
    if (!layer->nearest(position, ref, p)) return -1;
    float pos[3];
    toDt(p, pos);
    dtCrowdAgentParams params = paramsOf(a, a.stopped_, false);
    const int idx = layer->crowd->addAgent(pos, &params);
    if (idx < 0) {
        log::warning("NavMeshAgent '{}': the crowd is full ({} agents); it stays off the mesh", a.gameObject().name,
                     kMaxAgents);
        return -1;
    }
    if (Impl::Member* m = impl_->find(a)) {
        m->params = params;
        // Recorded so that updateLayer() does not take this placement for a move made by something
        // else.
        m->written = p + Vec3{0, a.baseOffset, 0};
    }
    if (a.updatePosition) a.transform().setPosition(p + Vec3{0, a.baseOffset, 0});
    return idx;
}

void Navigation::removeAgent(NavMeshAgent& a) {
    Impl::Member* m = impl_->find(a);
    if (!m) return;
    // Done while the member is still listed, because crowdOf() finds the crowd through it.
    if (dtCrowd* crowd = impl_->crowdOf(a); m->idx >= 0 && crowd) crowd->removeAgent(m->idx);
    std::erase_if(impl_->members, [&](const Impl::Member& x) { return x.agent == &a; });
}

void Navigation::update(float dt) {
    bakeIfDirty();  // a surface enabled since the last frame
    // Written as a negation so that a NaN time step is turned away along with zero and negative
    // ones.
    if (!(dt > 0) || impl_->members.empty()) return;
    // A crowd knows its own agents alone, so agents of different types do not steer round one
    // another.
    for (int type = 0; type < static_cast<int>(impl_->layers.size()); ++type)
        if (impl_->layer(type)) updateLayer(type, dt);
}

// Works in three steps whose order matters: outside moves and settings go into the crowd, the
// crowd advances, and the results come out. The layer must have a mesh, which update() checks.
void Navigation::updateLayer(int type, float dt) {
    Impl::Layer& layer = *impl_->layer(type);
    dtCrowd& crowd = *layer.crowd;
    for (auto& m : impl_->members) {
        if (m.idx < 0 || m.type != type) continue;
        NavMeshAgent& a = *m.agent;
        // Something else moved the object (a tween, a drag, a script): the agent goes with it.
        const Vec3 now = a.transform().position();
        // The threshold is on the squared distance, so it means 0.0001 units. When no mesh is
        // within reach of the new place, the crowd position stands and the last step puts the
        // object back there.
        if (a.updatePosition && math::sqrMagnitude(now - m.written) > 1e-8f) {
            dtCrowdAgent* ag = crowd.getEditableAgent(m.idx);
            dtPolyRef ref;
            Vec3 p;
            if (layer.nearest(now - Vec3{0, a.baseOffset, 0}, ref, p)) {
                float pos[3];
                toDt(p, pos);
                // Corridor and boundary describe the old place and must be rebuilt with the
                // position; otherwise the crowd would steer from polygons the agent is no longer
                // in.
                ag->corridor.reset(ref, pos);
                ag->boundary.reset();
                dtVcopy(ag->npos, pos);
                dtVset(ag->vel, 0, 0, 0);
                m.written = now;
                if (a.hasDestination_ && !a.arrived_) {
                    Vec3 d = a.destination_;
                    // The corridor reset has dropped the route, so the same destination is
                    // requested again from the new place.
                    a.hasDestination_ = false;
                    a.setDestination(d);
                }
            }
        }
        dtCrowdAgentParams p = paramsOf(a, a.stopped_ || a.arrived_, crowd.getAgent(m.idx)->nneis > 0);
        // The crowd slows down into the destination itself; an agent that stops short of it brakes
        // into its stopping distance instead, so it does not halt there at half speed.
        if (a.autoBraking && a.stoppingDistance > 0 && a.hasDestination_ && !a.arrived_) {
            // Infinite while the path is being planned; the speed is then left alone.
            const float left = a.remainingDistance();
            if (std::isfinite(left) && p.maxSpeed > 0) {
                // The speed from which the agent's own deceleration stops it just in time.
                const float room = std::max(left - a.stoppingDistance, 0.0f);
                // Speed from v = sqrt(2·a·d), with a tenth of the deceleration held back. With
                // acceleration 8 and 0.25 units of room it is sqrt(3.6), about 1.9. The floor of a
                // tenth of full speed below keeps the agent moving until it is inside its stopping
                // distance.
                const float canStop = std::sqrt(2 * 0.9f * p.maxAcceleration * room);
                p.maxSpeed = std::clamp(canStop, 0.1f * p.maxSpeed, p.maxSpeed);
            }
        }
        if (std::memcmp(&p, &m.params, sizeof p) != 0) {
            crowd.updateAgentParameters(m.idx, &p);
            m.params = p;
        }
    }
    crowd.update(dt, nullptr);
    for (auto& m : impl_->members) {
        if (m.idx < 0 || m.type != type) continue;
        NavMeshAgent& a = *m.agent;
        const dtCrowdAgent* ag = crowd.getAgent(m.idx);
        Vec3 pos = fromDt(ag->npos);
        // A destination that cannot be reached: the crowd plans a path to the reachable point
        // nearest it, and that point becomes the destination, so the agent arrives there (and
        // never steps onto the unreachable one) and destination() tells its walker where it is.
        if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->targetReplan &&
            ag->corridor.getPathCount() > 0 && ag->corridor.getLastPoly() != ag->targetRef) {
            const Vec3 reachable = fromDt(ag->corridor.getTarget());
            log::info("NavMeshAgent '{}': destination {} cannot be reached; walking to {}, the nearest reachable point",
                      a.gameObject().name, math::toString(a.destination_), math::toString(reachable));
            float rp[3];
            toDt(reachable, rp);
            // The new request puts the target back into its requesting state, so the arrival test
            // below waits for a later frame.
            crowd.requestMoveTarget(m.idx, ag->corridor.getLastPoly(), rp);
            a.destination_ = reachable;
        }
        // Arrival: within the stopping distance of the end of a complete path, the agent stands.
        if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            const float left = a.remainingDistance();
            const float stop = std::max(a.stoppingDistance, 0.0f);
            // Distances under 0.05 count as there, whatever the setting. With a stopping distance
            // of 0 the agent arrives at 0.05 and is put on the end point; with 2 it stands where
            // it is, up to 2 units short.
            if (left <= std::max(stop, 0.05f)) {
                // The destination is kept and marked as reached, so destination() and
                // remainingDistance() still answer for it.
                a.arrived_ = true;
                dtCrowdAgent* e = crowd.getEditableAgent(m.idx);
                if (stop < 0.05f) {
                    // The last few centimetres of the slow-down would take seconds: step onto the
                    // end of the path (the goal itself when it is reachable).
                    dtVcopy(e->npos, e->corridor.getTarget());
                    pos = fromDt(e->npos);
                }
                crowd.resetMoveTarget(m.idx);
                // Without this the leftover velocity would carry the agent on in the next step,
                // and the rotation code below would still turn it.
                dtVset(e->vel, 0, 0, 0);
                dtVset(e->dvel, 0, 0, 0);
            }
        }
        if (a.updatePosition) {
            const Vec3 target = pos + Vec3{0, a.baseOffset, 0};
            if (math::sqrMagnitude(target - a.transform().position()) > 1e-12f) a.transform().setPosition(target);
            // Read back from the transform and not taken from `target`, so a rounding difference
            // is not mistaken for an outside move in the next frame.
            m.written = a.transform().position();
        }
        if (a.updateRotation && a.angularSpeed > 0 && std::isfinite(a.angularSpeed)) {
            Vec3 v = fromDt(ag->vel);
            v.y = 0;
            // Below a speed of 0.1 the direction is mostly noise, so the object keeps its heading.
            if (math::sqrMagnitude(v) > 0.01f) {
                Transform& t = a.transform();
                const Quat want = math::lookRotation(math::normalized(v));
                const Quat have = t.rotation();
                const float angle = math::angle(have, want);
                const float step = a.angularSpeed * dt;
                // Turns by at most one step: 120 degrees a second over 0.02 s is 2.4 degrees, so a
                // turn of 48 covers a twentieth this frame. An angle of 0 takes the first branch,
                // which avoids dividing by it.
                t.setRotation(angle <= step ? want : math::slerp(have, want, step / angle));
            }
        }
    }
}

// ---- NavMeshSurface

void NavMeshSurface::onEnable() {
    // Registers without baking; the bake waits for the next update or query, when more of the
    // scene's colliders may be up.
    registeredWith_ = world().service<Navigation>();
    if (registeredWith_) registeredWith_->addSurface(*this);
}

void NavMeshSurface::onDisable() {
    if (registeredWith_) registeredWith_->removeSurface(*this);
    registeredWith_ = nullptr;
}

// Bakes at once from the colliders of the whole world, not just those near this surface. It also
// works on a surface that is not registered, through the world's service.
bool NavMeshSurface::buildNavMesh() {
    Navigation* nav = registeredWith_ ? registeredWith_ : world().service<Navigation>();
    if (!nav) {
        log::error("NavMeshSurface '{}': no navigation is registered with the world; nothing is baked",
                   gameObject().name);
        return false;
    }
    return nav->bake(settings);
}

// ---- NavMeshAgent

void NavMeshAgent::onEnable() {
    Navigation* nav = world().service<Navigation>();
    member_.nav = nav;
    if (!nav) {
        log::warning("NavMeshAgent '{}': no navigation is registered with the world; it stays off the mesh",
                     gameObject().name);
        return;
    }
    // The crowd moves the object from now on, and a dynamic body would be moved by physics as
    // well. The flag makes onDisable() undo this only where it was done here.
    if (auto* rb = getComponent<Rigidbody>(); rb && !rb->isKinematic) {
        rb->isKinematic = true;
        rb->setVelocity(Vec3{0});
        member_.madeKinematic = true;
    }
    // At scene load an agent may wake before the surface it stands on: bake from that surface now.
    if (!nav->hasMesh())
        for (NavMeshSurface* s : world().findObjectsOfType<NavMeshSurface>())
            if (s->enabled() && s->bakeOnEnable && !s->registeredWith_) {
                s->registeredWith_ = nav;
                nav->addSurface(*s);
            }
    // Must come before the agent is listed: a bake seats the listed members itself, and this one
    // would then be added to the crowd a second time below.
    nav->bakeIfDirty();
    Navigation::Impl::Member m;
    m.agent = this;
    m.type = agentTypeID;
    // Listed even if no mesh is found, so that a later bake can pick the agent up. addAgent()
    // below needs the entry to learn the type.
    nav->impl_->members.push_back(m);
    if (nav->hasMesh() && !nav->hasMesh(agentTypeID))
        log::warning(
            "NavMeshAgent '{}': agent type {} has no mesh (the surface bakes types 0 to {}); it stays off the mesh",
            gameObject().name, agentTypeID, nav->agentTypeCount() - 1);
    const Vec3 pos = transform().position() - Vec3{0, baseOffset, 0};
    const int idx = nav->addAgent(*this, pos);
    nav->impl_->find(*this)->idx = idx;
    member_.slot = idx;
    arrived_ = false;
    hasDestination_ = false;
    if (idx < 0)
        log::warning("NavMeshAgent '{}': no navigation mesh within reach of {}; it stays off the mesh",
                     gameObject().name, math::toString(transform().position()));
}

void NavMeshAgent::onDisable() {
    // Comes before the pointer is cleared, so that the agent leaves the crowd and frees its place
    // there.
    if (member_.nav) member_.nav->removeAgent(*this);
    member_.nav = nullptr;
    member_.slot = -1;
    hasDestination_ = false;
    arrived_ = false;
    if (member_.madeKinematic) {
        if (auto* rb = getComponent<Rigidbody>()) rb->isKinematic = false;
        member_.madeKinematic = false;
    }
}

// Null when the agent is not listed, is off the mesh or has no layer. The pointer belongs to the
// crowd and dies with it at the next bake, so fetch it anew and do not keep it.
const dtCrowdAgent* Navigation::crowdAgent(const NavMeshAgent& a) const {
    const Impl::Member* m = impl_->find(a);
    const Impl::Layer* layer = m && m->idx >= 0 ? impl_->layer(m->type) : nullptr;
    return layer ? layer->crowd->getAgent(m->idx) : nullptr;
}

int Navigation::crowdIndex(const NavMeshAgent& a) const {
    for (const Impl::Member& m : impl_->members)
        if (m.agent == &a) return m.idx;
    return -1;
}

const dtCrowdAgent* NavMeshAgent::crowdAgent() const {
    return member_.nav ? member_.nav->crowdAgent(*this) : nullptr;
}

bool NavMeshAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = crowdAgent();
    return ag != nullptr;
}

// Moves the target to the nearest mesh point, within 1 unit across and 2 up or down, and asks the
// crowd to plan a route there. A target 1.5 above a flat floor becomes the floor point below it.
// Planning happens in later updates, so pathPending() holds at first. If false is returned, the
// destination is as it was before the call.
bool NavMeshAgent::setDestination(Vec3 target) {
    const dtCrowdAgent* ag = crowdAgent();
    if (!ag) {
        log::warning("NavMeshAgent '{}': setDestination {} while the agent is not on the mesh; ignored",
                     gameObject().name, math::toString(target));
        return false;
    }
    dtPolyRef ref;
    Vec3 p;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z) ||
        !member_.nav->impl_->layerOf(*this)->nearest(target, ref, p)) {
        log::warning("NavMeshAgent '{}': destination {} is off the navigation mesh; keeping the old one",
                     gameObject().name, math::toString(target));
        return false;
    }
    float pos[3];
    toDt(p, pos);
    if (!member_.nav->impl_->crowdOf(*this)->requestMoveTarget(member_.nav->crowdIndex(*this), ref, pos)) return false;
    destination_ = p;
    hasDestination_ = true;
    arrived_ = false;
    return true;
}

Vec3 NavMeshAgent::destination() const {
    return hasDestination_ ? destination_ : transform().position();
}

// Takes effect at the next update, through a top speed of 0; the destination is kept.
void NavMeshAgent::setIsStopped(bool stopped) {
    stopped_ = stopped;
}

bool NavMeshAgent::pathPending() const {
    const dtCrowdAgent* ag = crowdAgent();
    if (!ag || !hasDestination_ || arrived_) return false;
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH || ag->targetReplan;
}

// Also true after arrival, since the destination is kept and pathPending() is then false.
bool NavMeshAgent::hasPath() const {
    const dtCrowdAgent* ag = crowdAgent();
    return ag && hasDestination_ && !pathPending();
}

// The first entry is where the agent is now. While a path is pending that is the only one; after
// arrival the destination follows it.
std::vector<Vec3> NavMeshAgent::pathCorners() const {
    const dtCrowdAgent* ag = crowdAgent();
    std::vector<Vec3> out;
    if (!ag || !hasDestination_) return out;
    out.push_back(fromDt(ag->npos));
    if (arrived_) {
        out.push_back(destination_);
        return out;
    }
    if (pathPending()) return out;
    const dtNavMeshQuery* q = member_.nav->impl_->crowdOf(*this)->getNavMeshQuery();
    float corners[kMaxCorners * 3];
    int n = 0;
    if (dtStatusFailed(q->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                           ag->corridor.getPathCount(), corners, nullptr, nullptr, &n, kMaxCorners)))
        return out;
    // Corner 0 is the agent's own position, which is already in the list.
    for (int i = 1; i < n; ++i) out.push_back(fromDt(corners + 3 * i));
    return out;
}

// Infinity means the path is not known yet, so callers must test for it before doing sums. With no
// destination, or off the mesh, the answer is 0, which by itself does not mean arrival.
float NavMeshAgent::remainingDistance() const {
    const dtCrowdAgent* ag = crowdAgent();
    if (!ag || !hasDestination_) return 0;
    if (arrived_) return horizontalDistance(fromDt(ag->npos), destination_);
    if (pathPending()) return std::numeric_limits<float>::infinity();
    // The crowd keeps the next few corners; when they reach the end that is the whole path.
    if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        float d = 0;
        Vec3 at = fromDt(ag->npos);
        // From (0,0,0) with corners (3,0,0) and (3,0,4) the sum is 3 + 4 = 7.
        for (int i = 0; i < ag->ncorners; ++i) {
            Vec3 c = fromDt(ag->cornerVerts + 3 * i);
            d += math::distance(at, c);
            at = c;
        }
        return d;
    }
    // The kept corners stop short of the end, so the whole corridor is straightened to measure it,
    // which costs more.
    std::vector<Vec3> corners = pathCorners();
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += math::distance(corners[i - 1], corners[i]);
    return d;
}

// Takes the agent out of the crowd and seats it again at the new place, which drops its
// destination, route and velocity. On failure it stays listed but off the mesh, until another warp
// or a bake finds a place for it.
bool NavMeshAgent::warp(Vec3 position) {
    Navigation* nav = member_.nav;
    Navigation::Impl::Member* m = nav ? nav->impl_->find(*this) : nullptr;
    if (!m) {
        log::warning("NavMeshAgent '{}': warp while the agent is not enabled; ignored", gameObject().name);
        return false;
    }
    if (dtCrowd* crowd = nav->impl_->crowdOf(*this); m->idx >= 0 && crowd) crowd->removeAgent(m->idx);
    hasDestination_ = false;
    arrived_ = false;
    m->idx = nav->addAgent(*this, position - Vec3{0, baseOffset, 0});
    member_.slot = m->idx;
    if (m->idx < 0) {
        log::warning("NavMeshAgent '{}': warp to {} found no navigation mesh within reach; it is off the mesh",
                     gameObject().name, math::toString(position));
        return false;
    }
    return true;
}

Vec3 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ag = crowdAgent();
    return ag ? fromDt(ag->vel) : Vec3{0};
}

// Replaces the current velocity, from which the crowd steers on at the next update; it is not a
// lasting speed, as the crowd works out a new velocity then.
void NavMeshAgent::setVelocity(Vec3 v) {
    const dtCrowdAgent* ag = crowdAgent();
    if (!ag || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
    dtCrowdAgent* e = member_.nav->impl_->crowdOf(*this)->getEditableAgent(member_.nav->crowdIndex(*this));
    toDt(v, e->vel);
}

// The flags are cleared even off the mesh, so no later bake revives the old destination.
void NavMeshAgent::resetPath() {
    const dtCrowdAgent* ag = crowdAgent();
    hasDestination_ = false;
    arrived_ = false;
    if (ag) member_.nav->impl_->crowdOf(*this)->resetMoveTarget(member_.nav->crowdIndex(*this));
}

std::string NavMeshAgent::dumpState() const {
    nlohmann::ordered_json j;
    j["enabled"] = isActiveAndEnabled();
    j["onNavMesh"] = isOnNavMesh();
    if (hasDestination_)
        j["destination"] = {destination_.x, destination_.y, destination_.z};
    else
        j["destination"] = nullptr;
    // JSON has no infinity, so a path still being planned is written as a word. Finite values are
    // rounded to thousandths: 1.23456 becomes 1.235.
    const float left = remainingDistance();
    if (std::isfinite(left))
        j["remainingDistance"] = std::round(left * 1000) / 1000;
    else
        j["remainingDistance"] = "pending";
    j["isStopped"] = stopped_;
    return j.dump();
}

}  // namespace pf
