#pragma once
// Audio: clips with sample access, players on objects, mixer groups with effect chains,
// a software mix advanced by unscaled time, the output spectrum, the microphone and WAV files.
// The runtime owns one AudioSystem, registers it with world.setService and calls mix() once
// per frame after the late calls. Device backends live in platform/audio/backends.h.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace pf {

// Float samples, interleaved by channel. Held by shared_ptr; two clips are the same clip
// only when they are the same object.
class AudioClip {
public:
    // nullptr (with an error line) for a non-positive length or frequency, or 0 or more than 16 channels.
    static std::shared_ptr<AudioClip> create(std::string name, int lengthSamples, int channels, int frequency);
    static std::shared_ptr<AudioClip> fromSamples(std::string name, std::vector<float> interleaved, int channels,
                                                  int frequency);

    std::string name;

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int samples() const { return frames_; }  // length in sample frames
    float length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }
    const std::vector<float>& data() const { return data_; }

    // `count` floats (frames × channels) from frame `offsetSamples` on. Both wrap round the
    // clip's end to its start, as in a ring buffer; a negative offset counts back from the end.
    bool getData(float* out, int count, int offsetSamples) const;
    bool setData(const float* in, int count, int offsetSamples);

private:
    AudioClip(std::string n, int frames, int channels, int frequency);
    template <class Span>
    void walkRing(int offsetSamples, int count, Span span) const;
    std::vector<float> data_;
    int frames_, channels_, frequency_;
};

// Processes one block of a mixer group in place.
class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    virtual void process(float* interleaved, int frames, int channels, int sampleRate) = 0;
    virtual void reset() {}
    // True while silence in gives exact silence out with nothing left to ring: the mixer then
    // skips the group until a player feeds it again.
    virtual bool idle() const { return false; }
};

// Named groups; each sums its players and runs the sum through its chain (empty = as is).
class AudioMixer {
public:
    struct Group {
        std::string name;
        float volume = 1;
        std::vector<std::unique_ptr<AudioEffect>> effects;
    };

    AudioMixer();                                // group 0 "Master"
    int addGroup(std::string name);              // its index
    int findGroup(std::string_view name) const;  // -1 when unknown
    int groupCount() const { return static_cast<int>(groups_.size()); }
    Group* group(int index) {  // nullptr when out of range
        return index >= 0 && index < groupCount() ? &groups_[static_cast<size_t>(index)] : nullptr;
    }
    AudioEffect* addEffect(int groupIndex, std::unique_ptr<AudioEffect> effect);  // nullptr on a bad index

private:
    std::vector<Group> groups_;
};

class AudioSystem;

// A player. Position advances with the mix in unscaled time; the time scale never slows it.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;  // changing it stops what was playing
    bool loop = false;
    bool mute = false;         // keeps playing, silently
    float volume = 1;          // 0…1
    float pitch = 1;           // playback rate, ≥ 0
    int outputGroup = 0;       // mixer group index; an unknown one plays through group 0
    bool playOnAwake = false;  // play when enabled, if a clip is set

    void play();  // from the start (or from a time set while stopped)
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;  // the clip or a one-shot is audible (not paused)
    void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

    float time() const;  // seconds into the clip
    void setTime(float seconds);
    int timeSamples() const;
    void setTimeSamples(int frames);

    // What this player sent to the mix during the last mix call, before its group's
    // effects: interleaved in the output's channels (for lip-sync and level meters).
    const std::vector<float>& outputData() const { return now_.output; }
    int outputChannels() const { return now_.outputChannels; }

    std::string dumpState() const override;

private:
    friend class AudioSystem;
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double position;
        float scale;
    };
    // What is sounding now. A copy of the object (a clone) starts silent, with the settings only.
    struct Playback {
        std::shared_ptr<AudioClip> clip;  // what the main voice plays; null = stopped
        double position = 0;              // in clip frames
        bool paused = false;
        std::vector<OneShot> oneShots;
        std::vector<float> output;
        size_t outputUsed = 0;  // floats of `output` written by the mix under way
        int outputChannels = 0;
        bool warnedGroup = false;
        Playback() = default;
        Playback(const Playback&) : Playback() {}
        Playback& operator=(const Playback&) = delete;
    };
    void onEnable() override;
    void onDisable() override;
    void attach();
    void halt(bool traceIt);

    Playback now_;
};

// A sink for the final mix (speakers, or a recorder headless).
class OutputBackend {
public:
    virtual ~OutputBackend() = default;
    virtual void write(const float* interleaved, int frames, int channels, int sampleRate) = 0;
};

// Microphones. The system asks for exactly the samples a device heard during each mix.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    virtual std::vector<std::string> devices() = 0;
    virtual bool open(const std::string& device, int frequency) = 0;  // "" = default device
    virtual void close(const std::string& device) = 0;
    virtual void read(const std::string& device, float* out, int count) = 0;  // mono; pads with silence
    virtual void advance(float /*unscaledSeconds*/) {}                        // every mix, before reads
};

struct AudioSettings {
    int sampleRate = 48000;
    int channels = 2;
    int blockFrames = 512;  // frames per effect block
};

class AudioSystem {
public:
    static constexpr int kSpectrumBins = 64;
    static constexpr int kSpectrumWindow = 128;

    explicit AudioSystem(AudioSettings settings = {});  // virtual output and microphone
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The current world's audio service (the runtime registers it with world.setService).
    // Fallback (World::serviceOr): one owned by the world that is never mixed, with no microphone.
    static AudioSystem& current();

    void setOutput(std::unique_ptr<OutputBackend> output);
    void setCapture(std::unique_ptr<CaptureBackend> capture);  // ends every running capture
    OutputBackend& output() { return *output_; }
    CaptureBackend& capture() { return *capture_; }
    AudioMixer& mixer() { return mixer_; }
    int sampleRate() const { return settings_.sampleRate; }
    int channels() const { return settings_.channels; }

    float volume() const { return volume_; }  // global output volume
    void setVolume(float v);

    // Renders exactly the frames that `unscaledDeltaSeconds` covers (the remainder carries
    // over), sends them to the output and advances every running capture by the same time.
    void mix(float unscaledDeltaSeconds);
    int64_t framesMixed() const { return framesMixed_; }

    // Magnitudes of the last 128 output samples of `channel` (rectangular window):
    // out[k] = |X_k| / 128 for k = 0…63, so a sine of amplitude A centred on bin k reads A/2
    // there and a constant level d reads d in bin 0. Silence gives exactly 0.
    void getOutputSpectrum(float out[kSpectrumBins], int channel = 0) const;

    // Microphone; "" names the default (first) device.
    std::vector<std::string> microphoneDevices();
    std::shared_ptr<AudioClip> startMicrophone(const std::string& device, bool loop, int lengthSec, int frequency);
    bool isRecording(const std::string& device) const;
    int microphonePosition(const std::string& device) const;  // 0 when not recording
    void endMicrophone(const std::string& device);

private:
    friend class AudioSource;
    struct Impl;
    void attach(AudioSource& source);
    void detach(AudioSource& source);

    AudioSettings settings_;
    AudioMixer mixer_;
    std::unique_ptr<OutputBackend> output_;
    std::unique_ptr<CaptureBackend> capture_;
    std::unique_ptr<Impl> impl_;
    float volume_ = 1;
    int64_t framesMixed_ = 0;
};

// The microphone as game code calls it; reaches AudioSystem::current(), so without a
// registered one there are no devices and nothing records.
namespace Microphone {
std::vector<std::string> devices();
std::shared_ptr<AudioClip> start(const std::string& device, bool loop, int lengthSec, int frequency);
bool isRecording(const std::string& device);
int getPosition(const std::string& device);
void end(const std::string& device);
}  // namespace Microphone

// The root mean square of every `stride`-th value from the first (one channel of interleaved
// sound; all of it with stride 1), 0 for none: what lip-sync and level meters read.
float rmsLevel(std::span<const float> data, size_t stride = 1);
// The largest magnitude among the values, a non-finite one passed over; 0 for none.
float peakLevel(std::span<const float> data);

// WAV: reads 16-bit PCM and 32-bit float, writes 16-bit PCM. Failures log an error and
// return nullptr / false.
std::shared_ptr<AudioClip> decodeWav(std::span<const uint8_t> bytes, std::string name);
// Named after the file's stem; a directory, a device or a file above kMaxWavFileBytes is refused.
constexpr uint64_t kMaxWavFileBytes = 256u << 20;
std::shared_ptr<AudioClip> loadWav(const std::string& path);
std::vector<uint8_t> encodeWav(const float* interleaved, int64_t frames, int channels, int frequency);
std::vector<uint8_t> encodeWav(const AudioClip& clip);
bool saveWav(const AudioClip& clip, const std::string& path);
bool saveWav(const float* interleaved, int64_t frames, int channels, int frequency, const std::string& path);
// The 44-byte header of 16-bit PCM data of `dataBytes` bytes; sizes that do not fit 32 bits
// read as "length unknown" (0xFFFFFFFF), as streaming writers leave them. Empty when the
// format cannot be written.
std::vector<uint8_t> wavHeader(uint64_t dataBytes, int channels, int frequency);

// Writes 16-bit PCM as it comes, so a recording of any length costs no memory: the header
// first, samples appended, the sizes patched by finish() (or when it goes away).
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int channels, int frequency);
    bool append(const float* interleaved, int64_t frames);
    bool finish();
    bool isOpen() const { return file_ != nullptr; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    uint64_t dataBytes() const { return dataBytes_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0, frequency_ = 0;
    uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace pf
