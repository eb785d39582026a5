#pragma once
// Device backends the runtime picks at start-up: virtual (headless, deterministic) or SDL2.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

namespace pf {

// Headless speaker: keeps every mixed sample when recording in memory (tests), or streams the
// mix to a WAV file as it comes (--record-audio), which holds no samples however long it runs.
class VirtualOutput final : public OutputBackend {
public:
    explicit VirtualOutput(bool record = true) : record_(record) {}
    void write(const float* interleaved, int frames, int channels, int sampleRate) override;

    const std::vector<float>& samples() const { return samples_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int64_t frames() const { return frames_; }  // counted even when not recording
    void clear() { samples_.clear(); }
    bool saveWav(const std::string& path) const;

    // From the next write on, the mix goes to `path` instead of memory; the file is made with
    // the first mixed block, when its format is known.
    void streamTo(std::string path);
    // Patches the file's sizes and closes it; false (with an error) when nothing was mixed or
    // the file could not be written.
    bool finishStream();

private:
    std::vector<float> samples_;
    int channels_ = 0, sampleRate_ = 0;
    int64_t frames_ = 0;
    bool record_;
    std::string streamPath_;
    WavWriter stream_;
    bool streamFailed_ = false;
};

// Speakers through SDL2's audio queue; without a device it logs a warning and discards.
class SdlOutput final : public OutputBackend {
public:
    SdlOutput(int sampleRate, int channels);
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;
    void write(const float* interleaved, int frames, int channels, int sampleRate) override;
    bool opened() const { return device_ != 0; }

private:
    uint32_t device_ = 0;
    int sampleRate_, channels_;
    bool subsystem_ = false;
};

// Headless microphone: hears what the script queued, in order, on the mix clock (the queue
// runs whether or not anything records); an empty queue is silence.
class VirtualCapture final : public CaptureBackend {
public:
    explicit VirtualCapture(std::vector<std::string> devices = {"Virtual Microphone"}, uint64_t seed = 1);

    void setDevices(std::vector<std::string> devices) { devices_ = std::move(devices); }
    void setSeed(uint64_t seed) { seed_ = seed; }

    // Each refuses (false, with an error line) what is out of range: a length above
    // kMaxItemSeconds or one that would queue more than kMaxQueuedSeconds ahead of the clock,
    // an amplitude beyond ±1, a frequency outside 0…kMaxToneHz, anything not finite.
    static constexpr double kMaxItemSeconds = 1e7;    // about 116 days
    static constexpr double kMaxQueuedSeconds = 1e8;  // about three years
    static constexpr double kMaxToneHz = 1e6;
    bool queueSilence(float seconds);
    bool queueTone(float hz, float amplitude, float seconds);  // sine
    bool queueNoise(float amplitude, float seconds);           // seeded, uniform in ±amplitude
    bool queueWav(const std::string& path);                    // mixed to mono, resampled on read
    void queueClip(const std::shared_ptr<AudioClip>& clip);
    // One script line: "silence S", "tone HZ AMP S", "noise AMP S" or "wav FILE".
    bool queue(std::string_view command);
    double queuedSeconds() const;  // from now until the queue runs dry

    std::vector<std::string> devices() override { return devices_; }
    bool open(const std::string& device, int frequency) override;
    void close(const std::string& device) override;
    void read(const std::string& device, float* out, int count) override;
    void advance(float unscaledSeconds) override;

private:
    enum class Kind { Silence, Tone, Noise, Clip };
    struct Item {
        Kind kind = Kind::Silence;
        int64_t startNs = 0, endNs = 0;
        float hz = 0, amplitude = 0;
        uint64_t serial = 0;
        uint64_t serialBits = 0;  // the serial, mixed once for the noise
        std::shared_ptr<AudioClip> clip;
    };
    struct Open {
        std::string device;
        int frequency;
        int64_t startNs;
        int64_t read = 0;
    };
    bool push(Item item, double seconds);
    bool pushNs(Item item, int64_t durationNs);
    float sampleAt(int64_t ns, size_t& cursor) const;

    std::vector<std::string> devices_;
    std::deque<Item> items_;  // in time order; the past is dropped from the front
    std::vector<Open> open_;
    uint64_t seed_;
    uint64_t serial_ = 0;
    int64_t nowNs_ = 0;
};

// A real microphone through SDL2 capture. With no device the list is empty and nothing fails.
class SdlCapture final : public CaptureBackend {
public:
    SdlCapture();
    ~SdlCapture() override;
    SdlCapture(const SdlCapture&) = delete;
    SdlCapture& operator=(const SdlCapture&) = delete;

    std::vector<std::string> devices() override;
    bool open(const std::string& device, int frequency) override;
    void close(const std::string& device) override;
    void read(const std::string& device, float* out, int count) override;

private:
    struct Open {
        std::string device;
        uint32_t id;
        int frequency;
    };
    std::vector<Open> open_;
    bool subsystem_ = false;
};

}  // namespace pf
