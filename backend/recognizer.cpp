/*
 * Turns audio samples into text through one pocketsphinx decoder shared by the whole process.
 * Recognition and preloading take the same mutex, and whichever comes first builds the decoder, so
 * a recognition that arrives during a preload waits for it. A failed load is kept and not retried:
 * later calls get an error result until the process restarts.
 */
#include "backend/recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "backend/log.h"

namespace petbackend {

namespace {

// An unset or empty variable falls back to the path compiled in.
std::string modelDir() {
    if (const char* dir = std::getenv("PETBACKEND_MODEL_DIR"); dir && *dir) return dir;
    return PETBACKEND_MODEL_DIR;
}

class Decoder {
public:
    Decoder() {
        // The library reports every setting and each utterance to standard error otherwise.
        err_set_logfp(nullptr);
        const std::string root = modelDir() + "/en-us";
        const std::string hmm = root + "/en-us", lm = root + "/en-us.lm.bin", dict = root + "/cmudict-en-us.dict";
        cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                       dict.c_str(), nullptr);
        if (!config) {
            log::error("recognition: cannot read the model settings under " + root);
            return;
        }
        decoder_ = ps_init(config);
        // The decoder keeps its own reference to the settings.
        cmd_ln_free_r(config);
        if (!decoder_) log::error("recognition: cannot load the US-English model under " + root);
    }
    ~Decoder() {
        if (decoder_) ps_free(decoder_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool ready() const { return decoder_ != nullptr; }

    // Needs ready() to be true, since decoder_ is used unchecked; recognize tests it first.
    RecognitionResult decode(std::span<const int16_t> samples) {
        RecognitionResult r;
        if (ps_start_utt(decoder_) < 0) {
            r.error = "the recogniser could not start";
            return r;
        }
        // One call with the whole utterance: "full_utt" lets the decoder normalise over all of it.
        if (!samples.empty() && ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, TRUE) < 0) {
            // Closes the utterance opened above; ps_start_utt fails while one is still open.
            ps_end_utt(decoder_);
            r.error = "the recogniser failed on this audio";
            return r;
        }
        if (ps_end_utt(decoder_) < 0) {
            r.error = "the recogniser failed on this audio";
            return r;
        }
        int32 score = 0;
        // The decoder owns the string, so it is copied here, under the lock. A null one leaves the
        // text empty and still counts as success.
        if (const char* hyp = ps_get_hyp(decoder_, &score)) r.text = hyp;
        r.ok = true;
        return r;
    }

private:
    ps_decoder_t* decoder_ = nullptr;
};

std::mutex& decoderMutex() {
    static std::mutex m;
    return m;
}

// Atomic because recognizerPrepared reads it without the mutex, which a load can hold for long.
std::atomic<bool> prepared{false};

// Called with the decoder lock held.
Decoder& decoder() {
    static Decoder d;
    // Reached only after the constructor returns, so a load in progress still reads as false.
    prepared = true;
    return d;
}

}  // namespace

RecognitionResult recognize(std::span<const int16_t> samples) {
    std::lock_guard lock(decoderMutex());
    Decoder& d = decoder();
    if (!d.ready()) {
        RecognitionResult r;
        r.error = "the speech recognition model is not available";
        return r;
    }
    return d.decode(samples);
}

bool preloadRecognizer() {
    std::lock_guard lock(decoderMutex());
    return decoder().ready();
}

bool recognizerPrepared() {
    return prepared;
}

}  // namespace petbackend
