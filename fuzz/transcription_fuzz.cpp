// libFuzzer target: the recognise operation's JSON reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "companion/Replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto text = pet::parseTranscription(std::string_view(reinterpret_cast<const char*>(data), size), why);
    // A failed parse must leave its reason in why; when there is a result, why is not looked at.
    if (!text && why.empty()) __builtin_trap();
    return 0;
}
