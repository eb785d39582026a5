// PF_ASSERT stays in every build and reports through the replaceable handler.
#include "platform/core/assert.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace pf {
namespace {

// Carries a failed check out as an exception. The whole failure is kept beside the what() text so
// that a catch block can compare its condition, file and line.
struct Failed : std::runtime_error {
    explicit Failed(const AssertFailure& f) : std::runtime_error(std::string(f.message)), failure(f) {}
    AssertFailure failure;
};

// Throws out of the failed check, so the code after it never runs; restores the one before.
class ThrowingHandler {
public:
    // setAssertHandler returns the handler it replaces, so installing the new one and saving the
    // old one is a single step.
    ThrowingHandler() : previous_(setAssertHandler([](const AssertFailure& f) { throw Failed(f); })) {}
    // Runs also when a fatal ASSERT leaves the test early, so the throwing handler cannot leak
    // into the next test.
    ~ThrowingHandler() { setAssertHandler(std::move(previous_)); }
    // A copy would restore the old handler a second time.
    ThrowingHandler(const ThrowingHandler&) = delete;
    ThrowingHandler& operator=(const ThrowingHandler&) = delete;

private:
    AssertHandler previous_;
};

struct Target : Component {
    int value = 7;
};

// One way for a Ref to become empty. The world is passed in so that it outlives the Ref that make
// returns.
struct EmptyRef {
    std::string name;
    std::function<Ref<Target>(World&)> make;
};

const std::vector<EmptyRef> kEmptyRefs = {
    {"never set", [](World&) { return Ref<Target>(); }},
    {"reset",
     [](World& w) {
         // The target stays alive here; the Ref alone lets go of it.
         Ref<Target> r(w.create("Kept").add<Target>());
         r.reset();
         return r;
     }},
    {"target destroyed",
     [](World& w) {
         GameObject& go = w.create("Gone");
         Ref<Target> r(go.add<Target>());
         // Destroyed at once, so the Ref reads empty without waiting for the end of a frame.
         w.destroyImmediate(go);
         return r;
     }},
};

TEST(AssertTest, EmptyRefDereferenceReachesTheHandler) {
    World world;
    // Declared after the world so that it is destroyed first, and the world is torn down under the
    // previous handler.
    ThrowingHandler handler;
    for (const EmptyRef& c : kEmptyRefs) {
        SCOPED_TRACE(c.name);
        Ref<Target> r = c.make(world);
        // Testing a Ref for emptiness must not itself trip the check.
        ASSERT_FALSE(r);
        try {
            (void)r->value;
            ADD_FAILURE() << "the dereference went through";
        } catch (const Failed& f) {
            EXPECT_EQ(f.failure.message, "dereferencing an empty Ref");
            // The condition is the source text of the checked expression, and the file below is
            // where the check is written, not this test.
            EXPECT_EQ(f.failure.condition, "t");
            EXPECT_NE(f.failure.file.find("platform/core/object.h"), std::string_view::npos) << f.failure.file;
            EXPECT_GT(f.failure.line, 0);
        }
        // The star operator must be guarded as well as the arrow.
        EXPECT_THROW((void)(*r).value, Failed);
    }
}

TEST(AssertTest, LiveRefDereferencePasses) {
    World world;
    ThrowingHandler handler;
    Ref<Target> r(world.create("Here").add<Target>());
    EXPECT_EQ(r->value, 7);
}

TEST(AssertTest, HandlerRecordsAndTheOneBeforeComesBack) {
    std::vector<std::string> seen;
    // This handler returns instead of throwing, so execution carries on past the failed check
    // below.
    AssertHandler before = setAssertHandler([&](const AssertFailure& f) { seen.emplace_back(f.message); });
    PF_ASSERT(1 + 1 == 3, "arithmetic");
    PF_ASSERT(true, "never reported");
    // Swapped back before seen goes out of scope, since the recording handler refers to it.
    AssertHandler mine = setAssertHandler(std::move(before));
    EXPECT_EQ(seen, std::vector<std::string>{"arithmetic"});
    ASSERT_TRUE(mine);
}

TEST(AssertTest, WithoutAWorldCurrentReachesTheHandler) {
    // The check below means something only while no world is alive.
    ASSERT_EQ(World::currentOrNull(), nullptr);
    ThrowingHandler handler;
    EXPECT_THROW(World::current(), Failed);
}

TEST(AssertDeathTest, DefaultHandlerAborts) {
    // Runs the death test in a freshly started process. The handler is reset to the default there,
    // so this process keeps its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setAssertHandler({});
            PF_ASSERT(false, "checked in release builds too");
        },
        "");
}

}  // namespace
}  // namespace pf
