// The test program registers the game's classes before any test, as the app does at start-up,
// so that a test making components without the headless fixture finds their operation tables.
// A file of the test program itself is always linked, so this one static object is safe here.
#include <gtest/gtest.h>

#include "scenes/Registration.h"

namespace {

class GameRegistration : public testing::Environment {
public:
    void SetUp() override { scenes::registerGame(); }
};

[[maybe_unused]] testing::Environment* const kGameRegistration =
    testing::AddGlobalTestEnvironment(new GameRegistration);

}  // namespace
