// The local speech service's operations, called as the server calls them: speech for a ten-word
// sentence, language id of the game's ten-character opening, emotion labels, and recognition of
// five seconds of speech as a real-time factor (seconds of CPU per second of audio); and the
// server itself on loopback: one request's round trip on a kept-alive connection, and how many
// requests eight such clients get answered each second.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <mutex>

#include "backend/emotion.h"
#include "backend/language.h"
#include "backend/recognizer.h"
#include "backend/server.h"
#include "backend/speech.h"
#include "backend/wav.h"

namespace {

constexpr const char* kTenWords = "The little dog wants to play with the red ball today";

void BM_SpeechTenWords(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto spoken = petbackend::synthesize(kTenWords, "en-US", "happy");
        if (!spoken.ok) state.SkipWithError(spoken.error.c_str());
        bytes = spoken.wav.size();
        benchmark::DoNotOptimize(spoken.wav.data());
    }
    // The length of what was said (22050 Hz, 16-bit mono after the 44-byte header).
    state.counters["audio_seconds"] = static_cast<double>(bytes - 44) / (2 * 22050.0);
}
BENCHMARK(BM_SpeechTenWords)->Unit(benchmark::kMillisecond);

void BM_LanguageOfOpening(benchmark::State& state) {
    const char* openings[] = {"Hello, how", "你好，我是小狗的朋", "Bonjour, j", "What is yo"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(petbackend::identifyLanguage(openings[i++ % 4]));
}
BENCHMARK(BM_LanguageOfOpening)->Unit(benchmark::kMicrosecond);

void BM_EmotionOfSentence(benchmark::State& state) {
    const char* sentences[] = {"I am so happy to see you today, let's play!", "我今天不开心，因为下雨了",
                               "The monster in the dark scares me", "The table has four legs."};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(petbackend::emotionAnswer(sentences[i++ % 4]));
}
BENCHMARK(BM_EmotionOfSentence)->Unit(benchmark::kMicrosecond);

// Five seconds of speech at 16 kHz: espeak-ng's sentence, resampled and padded with silence.
std::vector<int16_t> fiveSecondsOfSpeech() {
    auto spoken =
        petbackend::synthesize("Please open the door and let the puppy come inside to play", "en-US", "neutral");
    auto read = petbackend::readWav(spoken.wav);
    auto at16k = petbackend::toMono(read.audio, petbackend::kRecognitionRate);
    at16k.resize(5 * petbackend::kRecognitionRate, 0);
    return at16k;
}

void BM_RecognitionFiveSeconds(benchmark::State& state) {
    const auto audio = fiveSecondsOfSpeech();
    if (!petbackend::preloadRecognizer()) {
        state.SkipWithError("no recognition model");
        return;
    }
    for (auto _ : state) {
        auto heard = petbackend::recognize(audio);
        if (!heard.ok) state.SkipWithError(heard.error.c_str());
        benchmark::DoNotOptimize(heard.text.data());
    }
    // Seconds of work per second of audio: below 1 is faster than real time.
    state.counters["real_time_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * 5.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognitionFiveSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

// One service for every benchmark thread; it lives until the program ends.
petbackend::Server& loopbackService() {
    static std::once_flag once;
    static std::unique_ptr<petbackend::Server> server;
    std::call_once(once, [] {
        server = std::make_unique<petbackend::Server>(petbackend::ServerOptions{});
        if (!server->start()) server.reset();
    });
    return *server;
}

// The cheapest route, so that what is measured is the server's own cost per request: the
// game's language check of a ten-character opening.
void keptAliveRequests(benchmark::State& state) {
    if (state.thread_index() == 0 && !loopbackService().port()) state.SkipWithError("the service did not start");
    httplib::Client client(loopbackService().baseUrl());
    client.set_keep_alive(true);
    client.set_read_timeout(5, 0);
    for (auto _ : state) {
        auto res = client.Get("/api/whichlang?text=Hello%2C%20how");
        if (!res || res->status != 200) {
            state.SkipWithError("a request failed");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Per request: the round trip one client waits for.
void BM_ServiceRoundTripKeptAlive(benchmark::State& state) {
    keptAliveRequests(state);
}
BENCHMARK(BM_ServiceRoundTripKeptAlive)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Throughput: items_per_second is the requests all eight clients got answered each second.
void BM_ServiceEightClientsKeptAlive(benchmark::State& state) {
    keptAliveRequests(state);
}
BENCHMARK(BM_ServiceEightClientsKeptAlive)->Threads(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
