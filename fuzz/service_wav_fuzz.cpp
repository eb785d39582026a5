// libFuzzer target: a WAV upload as the service's recognise operation reads it, and the mix-down
// to the recogniser's rate.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/log.h"
#include "backend/wav.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    petbackend::log::setSink([](petbackend::log::Level, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto read = petbackend::readWav(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.ok) {
        if (read.error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const auto& audio = read.audio;
    if (audio.channels < 1 || audio.channels > 8 || audio.sampleRate < 8000 || audio.sampleRate > 192000 ||
        audio.samples.size() % static_cast<size_t>(audio.channels) != 0)
        __builtin_trap();
    auto mono = petbackend::toMono(audio, 16000);
    // Written back and read again, the mono clip is the same samples.
    auto again = petbackend::readWav(petbackend::writeWav(mono, 16000));
    if (!mono.empty() && (!again.ok || again.audio.samples != mono)) __builtin_trap();
    return 0;
}
