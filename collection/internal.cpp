/*
 * Parses a whole string as a signed decimal int32_t, refusing empty text, spaces, a leading plus,
 * trailing characters and overflow.
 */
#include "collection/internal.h"

#include <charconv>

#include "platform/log/log.h"

namespace pet {

bool parseNumber(const std::string& text, int32_t& out) {
    int32_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty()) return false;
    out = v;
    return true;
}

}  // namespace pet
