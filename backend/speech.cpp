#include "backend/speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "backend/log.h"
#include "backend/wav.h"

namespace petbackend {

namespace {

// The pet speaks a little higher than the stock voice; each tone moves rate, pitch and its range
// the way a person's voice moves with the feeling.
constexpr std::array<ToneVoice, 13> kTones{{
    {"neutral", 165, 60, 50, 100, "f2"},
    {"normal", 170, 62, 55, 100, "f2"},
    {"happy", 185, 72, 85, 110, "f4"},
    {"joy", 185, 72, 85, 110, "f4"},
    {"surprise", 190, 80, 95, 115, "f4"},
    {"sad", 135, 45, 25, 85, "f2"},
    {"sadness", 135, 45, 25, 85, "f2"},
    {"relax", 145, 55, 40, 90, "f3"},
    {"gentle", 140, 60, 45, 80, "f3"},
    {"fear", 195, 70, 30, 90, "f2"},
    {"angry", 175, 48, 70, 130, "f1"},
    {"anger", 175, 48, 70, 130, "f1"},
    {"disgust", 150, 50, 40, 100, "f1"},
}};

std::mutex& engineMutex() {
    static std::mutex m;
    return m;
}

struct Engine {
    bool ready = false;
    int sampleRate = 0;
};

int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;  // go on
}

// Called with the engine lock held.
Engine& engine() {
    static Engine e = [] {
        Engine made;
        // Without DONT_EXIT the library ends the process when its data is missing.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            log::error("speech: espeak-ng did not start (its data may be missing)");
            return made;
        }
        espeak_SetSynthCallback(collect);
        made.ready = true;
        made.sampleRate = rate;
        return made;
    }();
    return e;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// espeak-ng's voice for a language tag; Mandarin is "cmn", not "zh".
std::string voiceFor(std::string_view language) {
    const std::string tag = lower(language);
    if (tag == "zh-cn" || tag == "zh" || tag == "cmn" || tag == "zh-hans") return "cmn";
    if (tag == "en-us" || tag == "en") return "en-us";
    return tag;
}

bool plainVoiceName(const std::string& voice) {
    if (voice.empty() || voice.size() > 16) return false;
    return std::all_of(voice.begin(), voice.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

const ToneVoice& toneVoice(std::string_view tone) {
    const std::string name = lower(tone);
    for (const auto& t : kTones)
        if (name == t.name) return t;
    return kTones[0];
}

SpeechResult synthesize(std::string_view text, std::string_view language, std::string_view tone) {
    SpeechResult result;
    const std::string voice = voiceFor(language);
    // The name goes to the engine's voice lookup, which reads files by it.
    if (!plainVoiceName(voice)) {
        result.status = 400;
        result.error = "unsupported language \"" + std::string(language) + "\"";
        return result;
    }
    const ToneVoice& t = toneVoice(tone);
    std::vector<int16_t> samples;
    int rate = 0;
    {
        std::lock_guard lock(engineMutex());
        Engine& e = engine();
        if (!e.ready) {
            result.status = 503;
            result.error = "the speech engine is not available";
            return result;
        }
        rate = e.sampleRate;
        const std::string withVariant = voice + "+" + t.variant;
        if (espeak_SetVoiceByName(withVariant.c_str()) != EE_OK && espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
            result.status = 400;
            result.error = "unsupported language \"" + std::string(language) + "\"";
            return result;
        }
        espeak_SetParameter(espeakRATE, t.rate, 0);
        espeak_SetParameter(espeakPITCH, t.pitch, 0);
        espeak_SetParameter(espeakRANGE, t.range, 0);
        espeak_SetParameter(espeakVOLUME, t.volume, 0);
        const std::string nulTerminated(text);
        // Plain text: no SSML and no phoneme input, so markup in a message is read, not obeyed.
        const espeak_ERROR err = espeak_Synth(nulTerminated.c_str(), nulTerminated.size() + 1, 0, POS_CHARACTER, 0,
                                              espeakCHARS_UTF8, nullptr, &samples);
        if (err != EE_OK) {
            result.status = 500;
            result.error = "the speech engine failed";
            return result;
        }
    }
    result.ok = true;
    result.wav = writeWav(samples, rate);
    return result;
}

}  // namespace petbackend
