/*
 * Keeps one assert handler for the whole process: setAssertHandler swaps it, and a failed check
 * calls a copy of it.
 */
#include "platform/core/assert.h"

#include <cstdlib>
#include <utility>

#include "platform/log/log.h"

namespace pf {
namespace {

void defaultHandler(const AssertFailure& f) {
    log::error("assertion failed: {} ({}) at {}:{}", f.message, f.condition, f.file, f.line);
    std::abort();
}

AssertHandler& handler() {
    // Built on first use, so a check that fails during static initialisation already finds a
    // handler.
    static AssertHandler h = defaultHandler;
    return h;
}

}  // namespace

AssertHandler setAssertHandler(AssertHandler h) {
    return std::exchange(handler(), h ? std::move(h) : AssertHandler(defaultHandler));
}

namespace detail {
void assertFailed(std::string_view condition, std::string_view message, std::string_view file, int line) {
    // A copy, so a handler may replace itself.
    AssertHandler h = handler();
    h(AssertFailure{condition, message, file, line});
}
}  // namespace detail

}  // namespace pf
