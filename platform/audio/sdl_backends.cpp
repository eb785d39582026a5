/*
 * Plays the mix and records microphones through SDL's queues rather than callbacks: write pushes
 * blocks and read pulls samples, while SDL works the other end of each queue. Each object takes
 * its own counted reference on SDL's audio subsystem and returns it in its destructor, after
 * closing its devices. When the subsystem or a device fails, output is discarded and capture
 * yields silence, so the caller carries on.
 */
#include <SDL.h>

#include <algorithm>

#include "platform/audio/backends.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// More than this much queued means we run ahead of the device; drop rather than lag.
constexpr double kMaxQueuedSeconds = 0.25;

bool startAudioSubsystem() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    log::warning("audio: SDL audio is unavailable ({})", SDL_GetError());
    return false;
}

}  // namespace

// ---- SdlOutput

SdlOutput::SdlOutput(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {
    subsystem_ = startAudioSubsystem();
    if (!subsystem_) {
        log::warning("audio: no output device; the mix is discarded");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    // The final 0 allows no changes to the format, so SDL converts for the hardware and `have`
    // needs no check.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        log::warning("audio: no output device ({}); the mix is discarded", SDL_GetError());
        return;
    }
    // SDL opens devices paused; without this the queue would fill and never play.
    SDL_PauseAudioDevice(device_, 0);
}

SdlOutput::~SdlOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::write(const float* interleaved, int frames, int channels, int sampleRate) {
    if (!device_ || frames <= 0) return;
    if (channels != channels_ || sampleRate != sampleRate_) {
        log::warning("audio: the mix changed to {} Hz / {} channels after the device opened; closing it", sampleRate,
                     channels);
        SDL_CloseAudioDevice(device_);
        // Zero makes later writes return at once, so the warning comes once, and keeps the
        // destructor from closing the device again.
        device_ = 0;
        return;
    }
    const Uint32 bytesPerFrame = static_cast<Uint32>(channels) * sizeof(float);
    // The limit is in bytes: at 48000 Hz stereo, 12000 frames of 8 bytes make 96000. It is tested
    // before queueing, so the queue may pass it by one block.
    if (SDL_GetQueuedAudioSize(device_) > static_cast<Uint32>(kMaxQueuedSeconds * sampleRate) * bytesPerFrame) return;
    SDL_QueueAudio(device_, interleaved, static_cast<Uint32>(frames) * bytesPerFrame);
}

// ---- SdlCapture

SdlCapture::SdlCapture() {
    subsystem_ = startAudioSubsystem();
}

SdlCapture::~SdlCapture() {
    for (auto& o : open_) SDL_CloseAudioDevice(o.id);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlCapture::devices() {
    std::vector<std::string> out;
    if (!subsystem_) return out;
    int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) out.emplace_back(name);
    return out;
}

bool SdlCapture::open(const std::string& device, int frequency) {
    if (!subsystem_) return false;
    // Keeps at most one entry per name in `open_`, so read finds the newest device.
    close(device);
    SDL_AudioSpec want{}, have{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
    if (id == 0) {
        log::warning("audio: cannot open microphone \"{}\" ({})", device, SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(id, 0);
    open_.push_back({device, id, frequency});
    return true;
}

void SdlCapture::close(const std::string& device) {
    std::erase_if(open_, [&](const Open& o) {
        if (o.device != device) return false;
        SDL_CloseAudioDevice(o.id);
        return true;
    });
}

void SdlCapture::read(const std::string& device, float* out, int count) {
    // The dequeue may deliver fewer than `count` samples; the rest stays silence.
    std::fill_n(out, count, 0.0f);
    auto o = std::find_if(open_.begin(), open_.end(), [&](const Open& x) { return x.device == device; });
    if (o == open_.end() || count <= 0) return;
    // The game's clock and the device's drift apart; drop what would fall too far behind.
    const Uint32 limit = static_cast<Uint32>(kMaxQueuedSeconds * o->frequency) * sizeof(float);
    Uint32 queued = SDL_GetQueuedAudioSize(o->id);
    const Uint32 wanted = static_cast<Uint32>(count) * sizeof(float);
    // The oldest samples go first. At 48000 Hz the limit is 48000 bytes; reading 800 samples (3200
    // bytes) with 60000 bytes queued drops 8800 bytes, or 2200 samples, and leaves 48000 after the
    // read.
    if (queued > limit + wanted) {
        std::vector<float> drop((queued - limit - wanted) / sizeof(float));
        SDL_DequeueAudio(o->id, drop.data(), static_cast<Uint32>(drop.size() * sizeof(float)));
    }
    SDL_DequeueAudio(o->id, out, wanted);
}

}  // namespace pf
