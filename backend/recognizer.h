#pragma once
// Speech recognition with pocketsphinx and its US-English model, for the recognise operation.
#include <cstdint>
#include <span>
#include <string>

namespace petbackend {

struct RecognitionResult {
    bool ok = false;
    std::string error;  // the model could not be loaded or the decoder failed
    std::string text;   // the words heard, lower case; empty for silence
};

// The rate the model was trained at; callers convert to it.
constexpr int kRecognitionRate = 16000;

// Decodes one utterance of 16 kHz mono audio. The model is loaded on the first call, once per
// process (it takes a moment and some tens of megabytes), and decoding is serialised: the
// decoder is not safe to share between threads.
RecognitionResult recognize(std::span<const int16_t> samples);

// Loads the model now, so that the first request does not wait for it; false when it cannot.
bool preloadRecognizer();
// Whether the model has been loaded (or found missing) already; never waits.
bool recognizerPrepared();

}  // namespace petbackend
