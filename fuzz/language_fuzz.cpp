// libFuzzer target: the texts the service's which-language and emotion operations are asked
// about, straight from a query string.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/emotion.h"
#include "backend/language.h"
#include "backend/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    petbackend::log::setSink([](petbackend::log::Level, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)petbackend::isValidUtf8(text);
    if (petbackend::identifyLanguage(text).empty()) __builtin_trap();  // always some language code
    (void)petbackend::scoreEmotions(text);
    (void)petbackend::emotionAnswer(text);
    return 0;
}
