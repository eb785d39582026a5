// A class named Twin lives in an anonymous namespace here and in same_name_a_test.cpp,
// each with its own operations, events and service (Ledger): neither may see the other's.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace {

class Twin : public pf::Component {
public:
    int calls = 0;
    void OnlyB() { ++calls; }
    pf::ui::UiEvent<> onB;
};

struct Ledger {
    char owner = 'B';
};

const pf::Methods<Twin> kTwinMethods{"Twin", {{"OnlyB", &Twin::OnlyB}}};
const pf::ui::UiEvents<Twin> kTwinEvents{{{"onB", &Twin::onB}}};

}  // namespace

// Registers this file's Ledger as a service of `world`, for the other file to look past.
void registerTwinServiceB(pf::World& world) {
    static Ledger ledger;
    world.setService<Ledger>(&ledger);
}
void registerTwinServiceA(pf::World& world);

TEST(SameNameTwinB, ResolvesItsOwnOperation) {
    pf::World world;
    Twin& twin = world.create("Twin").add<Twin>();
    EXPECT_TRUE(pf::hasMethod(twin, "OnlyB"));
    EXPECT_FALSE(pf::hasMethod(twin, "OnlyA"));
    EXPECT_TRUE(pf::callMethod(twin, "OnlyB"));
    EXPECT_EQ(twin.calls, 1);
}

TEST(SameNameTwinB, ListsItsOwnEvents) {
    pf::World world;
    Twin& twin = world.create("Twin").add<Twin>();
    const std::vector<pf::ui::UiEventField>& events = pf::ui::uiEventsOf(twin);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "onB");
}

TEST(SameNameTwinB, SeesOnlyItsOwnService) {
    pf::World world;
    registerTwinServiceA(world);
    EXPECT_EQ(world.service<Ledger>(), nullptr);
    registerTwinServiceB(world);
    ASSERT_NE(world.service<Ledger>(), nullptr);
    EXPECT_EQ(world.service<Ledger>()->owner, 'B');
}
