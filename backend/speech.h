#pragma once
// Speech synthesis with espeak-ng for the speech operation.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace petbackend {

// How a tone name from the game shapes the voice; the table holds every name the game sends
// (its emotion model and the story reader's tones), and "" or an unknown name speaks as
// "neutral".
struct ToneVoice {
    const char* name;
    int rate;             // words per minute
    int pitch;            // 0 … 100, 50 is the voice's own
    int range;            // pitch range 0 … 100, 0 is monotone
    int volume;           // 0 … 200, 100 is the voice's own
    const char* variant;  // espeak-ng voice variant
};
const ToneVoice& toneVoice(std::string_view tone);

struct SpeechResult {
    bool ok = false;
    int status = 0;     // for a refusal: 400 for an unknown language, 503 when the engine is missing
    std::string error;  // why nothing was spoken
    std::string wav;    // 16-bit mono PCM WAV at the engine's rate
};

// Voices UTF-8 text in a language tag ("en-US", "zh-CN", or an espeak-ng voice such as "fr").
// espeak-ng keeps global state, so calls are serialised.
SpeechResult synthesize(std::string_view text, std::string_view language, std::string_view tone);

}  // namespace petbackend
