// Every scene of the build list builds and runs for 60 frames headless without an error.
#include <gtest/gtest.h>

#include "tests/support/headless.h"

TEST(SceneRegistryTest, EverySceneTicksSixtyFrames) {
    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    ASSERT_GT(registry.count(), 0);
    for (const std::string& name : registry.names()) {
        testing_support::HeadlessOptions options;
        options.scene = name;
        testing_support::Headless h(options);
        // The start and loading scenes move on by themselves; each must build and run cleanly.
        EXPECT_EQ(h.engine().scenes().activeSceneName(), name);
        h.frames(60);
        for (const auto& line : h.log().lines())
            EXPECT_NE(line.level, pf::log::Level::Error) << name << ": " << line.text;
    }
}
