#pragma once
// PF_ASSERT(condition, "message"): a check that stays in every build (the build scripts
// build RelWithDebInfo, which compiles <cassert> out). A failed check goes to the assert
// handler; the default one logs the condition, message, file and line as an error and aborts.
// A handler that returns lets the code after the check run, so tests that provoke a failure
// install one that throws.
#include <functional>
#include <string_view>

namespace pf {

struct AssertFailure {
    std::string_view condition;
    std::string_view message;
    std::string_view file;
    int line = 0;
};

using AssertHandler = std::function<void(const AssertFailure&)>;

// Replaces the handler (an empty one restores the default) and returns the one before.
AssertHandler setAssertHandler(AssertHandler handler);

namespace detail {
[[gnu::cold]] void assertFailed(std::string_view condition, std::string_view message, std::string_view file, int line);
}  // namespace detail

}  // namespace pf

#define PF_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::pf::detail::assertFailed(#condition, message, __FILE__, __LINE__))
