// A class named Twin lives in an anonymous namespace here and in same_name_b_test.cpp,
// each with its own operations, events and service (Ledger): neither may see the other's.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace {

class Twin : public pf::Component {
public:
    int calls = 0;
    void OnlyA() { ++calls; }
    pf::ui::UiEvent<> onA;
};

struct Ledger {
    char owner = 'A';
};

const pf::Methods<Twin> kTwinMethods{"Twin", {{"OnlyA", &Twin::OnlyA}}};
const pf::ui::UiEvents<Twin> kTwinEvents{{{"onA", &Twin::onA}}};

}  // namespace

// Registers this file's Ledger as a service of `world`, for the other file to look past.
void registerTwinServiceA(pf::World& world) {
    static Ledger ledger;
    world.setService<Ledger>(&ledger);
}
void registerTwinServiceB(pf::World& world);

TEST(SameNameTwinA, ResolvesItsOwnOperation) {
    pf::World world;
    Twin& twin = world.create("Twin").add<Twin>();
    EXPECT_TRUE(pf::hasMethod(twin, "OnlyA"));
    EXPECT_FALSE(pf::hasMethod(twin, "OnlyB"));
    EXPECT_TRUE(pf::callMethod(twin, "OnlyA"));
    EXPECT_EQ(twin.calls, 1);
}

TEST(SameNameTwinA, ListsItsOwnEvents) {
    pf::World world;
    Twin& twin = world.create("Twin").add<Twin>();
    const std::vector<pf::ui::UiEventField>& events = pf::ui::uiEventsOf(twin);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "onA");
}

TEST(SameNameTwinA, SeesOnlyItsOwnService) {
    pf::World world;
    registerTwinServiceB(world);
    EXPECT_EQ(world.service<Ledger>(), nullptr);
    registerTwinServiceA(world);
    ASSERT_NE(world.service<Ledger>(), nullptr);
    EXPECT_EQ(world.service<Ledger>()->owner, 'A');
}
