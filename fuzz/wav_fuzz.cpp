// libFuzzer target: WAV bytes as they arrive from the speech service or a file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/audio/audio.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pf::log::setEcho(false);  // every rejected input logs a line
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto clip = pf::decodeWav(std::span<const uint8_t>(data, size), "fuzz");
    if (clip) {
        auto again = pf::encodeWav(*clip);
        (void)pf::decodeWav(again, "again");
    }
    return 0;
}
