// The chat's reply time with the embedded service: from the end of the child's speech to the
// first sample of the pet's spoken reply, stage by stage (WAV write, recognition, chat,
// language, emotion, speech) and whole through the conversation controller; and the frames
// of a conversation: the longest against the median, over every drawn frame from the press of
// the talk button to the end of the spoken reply. A headless pump blocks until the requests of
// its frame are answered, which a desktop pump never does, so each frame counts its own time
// less what the web and speech pumps spent blocked: what is left is the frame's work, the
// reports' work (decoding, bubbles, lip-sync) included. The same number of frames with the chat
// idle, run between the conversations, give the spread the machine alone causes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "backend/server.h"
#include "bench/bench_config.h"
#include "companion/AIManager.h"
#include "companion/BackendApi.h"
#include "companion/Replies.h"
#include "companion/SaveWav.h"
#include "companion/ServiceSettings.h"
#include "platform/core/file.h"
#include "platform/kits/lip_sync.h"
#include "platform/log/log.h"
#include "platform/settings/settings.h"
#include "scenes/BuildList.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct ChatRig {
    ChatRig() {
        pf::log::setEcho(false);
        server.start();
        scenes::registerAll(registry);
        // Drawn every frame as on the desktop, so a frame's median is a real frame's.
        pf::EngineConfig cfg = bench::headlessConfig();
        cfg.renderEveryFrame = true;
        engine = std::make_unique<pf::Engine>(cfg, registry);
        pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), server.baseUrl());
        engine->scenes().loadNow("ChatRoom");
        engine->stepFrames(2);
        // A 3 s utterance: the service's own voice, padded with silence.
        auto r = pet::BackendApi::fromSettings().speech("what is your name", "en-US", "normal");
        pf::web().send(r);
        engine->stepFrames(1);
        auto clip = r->audioClip();
        std::vector<float> mono(static_cast<size_t>(3 * clip->frequency()), 0.0f);
        for (int i = 0; i < clip->samples() && i < static_cast<int>(mono.size()); ++i)
            mono[static_cast<size_t>(i)] = clip->data()[static_cast<size_t>(i * clip->channels())];
        utterance = pf::AudioClip::fromSamples("utterance", mono, 1, clip->frequency());
    }
    // One request through the engine's pump (headless: answered within the frame).
    std::shared_ptr<pf::WebRequest> run(std::shared_ptr<pf::WebRequest> r) {
        pf::web().send(r);
        engine->stepFrames(1);
        return r;
    }
    petbackend::Server server{petbackend::ServerOptions{}};
    pf::SceneRegistry registry;
    std::unique_ptr<pf::Engine> engine;
    std::shared_ptr<pf::AudioClip> utterance;
};

ChatRig& rig() {
    static ChatRig r;
    return r;
}

void BM_ChatReplyStages(benchmark::State& state) {
    ChatRig& r = rig();
    pet::BackendApi api = pet::BackendApi::fromSettings();
    // The recording as the controller writes it: the whole 10 s buffer at 16 kHz.
    std::vector<float> buffer(160000, 0.0f);
    std::vector<float> voice(static_cast<size_t>(r.utterance->samples()));
    r.utterance->getData(voice.data(), static_cast<int>(voice.size()), 0);
    std::copy(voice.begin(), voice.begin() + std::min<size_t>(voice.size(), buffer.size()), buffer.begin());
    auto recording = pf::AudioClip::fromSamples("rec", buffer, 1, r.utterance->frequency());
    double wav = 0, recog = 0, chat = 0, lang = 0, emotion = 0, speech = 0, n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto path = std::filesystem::path("/tmp/pet-bench-data/Audio/test.wav");
        pet::SaveWav::saveTo(path, *recording);
        wav += msSince(t0);
        std::string why;
        auto bytes = pf::readWholeFile(path, pf::kMaxWavFileBytes, why);
        t0 = Clock::now();
        auto rq = r.run(api.recog(std::move(*bytes)));
        recog += msSince(t0);
        std::string text = pet::parseTranscription(rq->text(), why).value_or("hello");
        t0 = Clock::now();
        auto cq = pf::WebRequest::post(pet::ServiceSettings::join(api.baseUrl(), "/v1/chat/completions"),
                                       pet::DialogueRequestJson(text + "."), "application/json");
        r.run(cq);
        chat += msSince(t0);
        std::string reply = pet::parseDialogueResponse(cq->text()).content;
        t0 = Clock::now();
        auto lq = r.run(api.whichlang(reply));
        lang += msSince(t0);
        t0 = Clock::now();
        r.run(api.emotion(reply));
        emotion += msSince(t0);
        t0 = Clock::now();
        auto sq = r.run(api.speech(reply, lq->text(), "normal"));
        speech += msSince(t0);
        if (!sq->audioClip()) state.SkipWithError("the service voiced nothing");
        ++n;
    }
    state.counters["wav_ms"] = wav / n;
    state.counters["recog_ms"] = recog / n;
    state.counters["chat_ms"] = chat / n;
    state.counters["lang_ms"] = lang / n;
    state.counters["emotion_ms"] = emotion / n;
    state.counters["speech_ms"] = speech / n;
    // The reply path waits for each in turn; emotion runs only beside the configured route.
    state.counters["total_ms"] = (wav + recog + chat + lang + speech) / n;
}
BENCHMARK(BM_ChatReplyStages)->Unit(benchmark::kMillisecond)->Iterations(5);

double ratioOfLongestToMedian(std::vector<double> frames) {
    if (frames.empty()) return 0;
    std::sort(frames.begin(), frames.end());
    double median = frames[frames.size() / 2];
    return median > 0 ? frames.back() / median : 0;
}

// The whole controller: hold the talk button over the utterance, release, and time until the
// pet's voice plays its first sample; frames of the whole conversation beside it.
void BM_ChatConversationEndToEnd(benchmark::State& state) {
    ChatRig& r = rig();
    pf::Engine& e = *r.engine;
    auto* ai = e.world().findObjectOfType<pet::AIManager>();
    auto* lips = e.world().findObjectOfType<pf::LipSync>();
    auto centre = pf::ui::elementCenter(e.world(), "ButtonTalking");
    if (!ai || !lips || !centre) {
        state.SkipWithError("the chat scene is not there");
        return;
    }
    std::vector<double> frames, idleFrames;
    std::vector<std::vector<double>> runs;  // each conversation's frames, from the press
    double reply = 0, longestWhole = 0, n = 0;
    auto blocked = [&] { return e.web().blockedSeconds() + e.speech().blockedSeconds(); };
    auto frame = [&](std::vector<double>& into) {
        const double blockedBefore = blocked();
        auto t0 = Clock::now();
        e.stepFrames(1);
        double whole = msSince(t0);
        longestWhole = std::max(longestWhole, whole);
        into.push_back(whole - 1000 * (blocked() - blockedBefore));
    };
    for (auto _ : state) {
        const size_t first = frames.size();
        e.virtualMicrophone()->queueClip(r.utterance);
        e.input().press(centre->x, centre->y);
        frame(frames);
        for (int i = 0; i < 180; ++i) frame(frames);  // 3 s at 60 frames a second
        e.input().release(centre->x, centre->y);
        auto t0 = Clock::now();
        bool started = false;
        for (int i = 0; i < 600 && !started; ++i) {
            frame(frames);
            started = lips->source && lips->source->isPlaying();
        }
        reply += msSince(t0);
        for (int i = 0; i < 1200 && ai->busy(); ++i) frame(frames);
        if (!started) state.SkipWithError("the reply never played");
        runs.emplace_back(frames.begin() + static_cast<std::ptrdiff_t>(first), frames.end());
        // As many frames again with nothing going on (the idle prompt comes only after 20 s).
        for (size_t i = first; i < frames.size(); ++i) frame(idleFrames);
        ++n;
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    double longest = sorted.empty() ? 0 : sorted.back();
    state.counters["reply_ms"] = reply / n;
    state.counters["median_frame_ms"] = median;
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_over_median"] = median > 0 ? longest / median : 0;
    state.counters["idle_longest_over_median"] = ratioOfLongestToMedian(idleFrames);
    // A stall is in the same frame of every conversation (headless runs are deterministic);
    // the machine's jitter lands on different frames. Each frame's best over the repeats
    // keeps the first and drops the second.
    std::vector<double> best;
    for (const auto& run : runs) {
        if (best.empty()) best = run;
        for (size_t i = 0; i < std::min(best.size(), run.size()); ++i) best[i] = std::min(best[i], run[i]);
        best.resize(std::min(best.size(), run.size()));
    }
    state.counters["repeated_longest_over_median"] = ratioOfLongestToMedian(best);
    state.counters["longest_whole_frame_ms"] = longestWhole;  // with the headless waits
}
BENCHMARK(BM_ChatConversationEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
