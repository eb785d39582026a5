// The current world is the newest one alive, however the others were destroyed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace pf {
namespace {

struct Step {
    std::string op;       // "+A" creates world A, "-A" destroys it
    std::string current;  // the current world afterwards; "" for none
};

struct Sequence {
    std::string name;
    std::vector<Step> steps;
};

const std::vector<Sequence> kSequences = {
    {"nested", {{"+A", "A"}, {"+B", "B"}, {"-B", "A"}, {"-A", ""}}},
    {"older first", {{"+A", "A"}, {"+B", "B"}, {"-A", "B"}, {"-B", ""}}},
    {"middle first", {{"+A", "A"}, {"+B", "B"}, {"+C", "C"}, {"-B", "C"}, {"-C", "A"}, {"-A", ""}}},
    {"one made after an older one went", {{"+A", "A"}, {"+B", "B"}, {"-A", "B"}, {"+C", "C"}, {"-C", "B"}, {"-B", ""}}},
};

TEST(WorldCurrentTest, IsTheNewestLiveWorldInAnyOrderOfDestruction) {
    ASSERT_EQ(World::currentOrNull(), nullptr);
    for (const Sequence& seq : kSequences) {
        SCOPED_TRACE(seq.name);
        std::map<std::string, std::unique_ptr<World>> worlds;
        for (const Step& step : seq.steps) {
            SCOPED_TRACE(step.op);
            std::string name = step.op.substr(1);
            if (step.op[0] == '+')
                worlds[name] = std::make_unique<World>();
            else
                worlds.erase(name);
            World* expected = step.current.empty() ? nullptr : worlds.at(step.current).get();
            EXPECT_EQ(World::currentOrNull(), expected);
        }
    }
}

}  // namespace
}  // namespace pf
