/*
 * Times the physics world alone, with no engine or frame loop: stepping with moving bodies,
 * stepping with crates at rest, and one raycast. Each benchmark builds its own Scene, whose
 * constructor attaches the physics to a bare world, fills it and runs a few untimed steps. The
 * timed loops then drive that same physics object directly.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "frame/GameContent.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "scenes/Registration.h"

namespace {

// A home-like scene: ground, props, a few bodies, touch zones under the pet.
struct Scene {
    // Declared before the physics, so it is destroyed after it and outlives the attachment made in
    // the constructor.
    pf::World world;
    pf::PhysicsWorld physics;

    explicit Scene(int props, int bodies) {
        scenes::registerGame();
        physics.attach(world);
        auto& ground = world.create("Ground");
        ground.layer = pet::GameLayers::kMoveLand;
        ground.transform().setPosition({0, -0.5f, 0});
        ground.add<pf::BoxCollider>().size = {100, 1, 100};
        for (int i = 0; i < props; ++i) {
            auto& p = world.create("Prop");
            p.layer = pet::GameLayers::kTree;
            // Rows of 20, 4 apart: prop 171 gives column 11 and row 8, so x = 4 and z = -8. At y =
            // 1 and 2 high, each stands on the ground's top at y = 0.
            p.transform().setPosition({static_cast<float>(i % 20) * 4 - 40, 1, static_cast<float>(i / 20) * 4 - 40});
            p.add<pf::BoxCollider>().size = {1, 2, 1};
        }
        for (int i = 0; i < bodies; ++i) {
            auto& b = world.create("Body");
            b.transform().setPosition({static_cast<float>(i) * 1.5f - 20, 2, 3});
            b.add<pf::SphereCollider>();
            b.add<pf::Rigidbody>();
            for (int z = 0; z < 3; ++z) {
                // Parented to the body, so the three triggers travel with it; 50 bodies bring 150
                // zones.
                auto& zone = world.create("Zone", &b);
                zone.layer = pet::GameLayers::kPlayerAni;
                zone.transform().setLocalPosition({0, 0.2f * static_cast<float>(z), 0.3f});
                auto& s = zone.add<pf::SphereCollider>();
                s.radius = 0.1f;
                s.isTrigger = true;
            }
        }
        for (int i = 0; i < 10; ++i) physics.step(0.02f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Scene scene(300, static_cast<int>(state.range(0)));
    for (auto _ : state) scene.physics.step(0.02f);
}
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(50);

// A step of 50 crates at rest on the ground: left to fall asleep (0), or woken before every
// step as every body was before bodies slept (1). The ratio of the two is what sleeping saves.
void BM_PhysicsStepAtRest(benchmark::State& state) {
    const bool keepAwake = state.range(0) != 0;
    Scene scene(300, 0);
    std::vector<pf::Rigidbody*> crates;
    for (int i = 0; i < 50; ++i) {
        auto& c = scene.world.create("Crate");
        // Z runs from 20 to 28, clear of the last of the 300 props' rows at z = 16.
        c.transform().setPosition({static_cast<float>(i % 10) * 2 - 10, 0.5f, static_cast<float>(i / 10) * 2 + 20});
        c.add<pf::BoxCollider>();
        crates.push_back(&c.add<pf::Rigidbody>());
    }
    // Four simulated seconds, untimed, so that the crates can settle before measuring.
    for (int i = 0; i < 200; ++i) scene.physics.step(0.02f);
    for (auto _ : state) {
        // Waking is inside the timed loop, so its own cost counts too.
        if (keepAwake)
            for (pf::Rigidbody* rb : crates) rb->wakeUp();
        scene.physics.step(0.02f);
    }
    state.counters["awake"] = scene.physics.awakeBodyCount();
    state.counters["pair_tests"] = scene.physics.lastStepPairTests();
}
BENCHMARK(BM_PhysicsStepAtRest)->Arg(0)->Arg(1);

void BM_PhysicsRaycast(benchmark::State& state) {
    Scene scene(300, 20);
    // Falls 0.2 for each unit of z, so it passes over the nearer rows and meets the prop at x = 4,
    // z = -8 at a height of about 1.7.
    pf::Ray ray{{0, 10, -50}, pf::math::normalized({0.1f, -0.2f, 1})};
    int mask = pf::Layers::mask({"Tree", "MoveLand"});
    pf::RaycastHit hit;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.physics.raycast(ray, hit, 800, mask, pf::TriggerQuery::Collide));
}
BENCHMARK(BM_PhysicsRaycast);

}  // namespace
