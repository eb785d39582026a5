/*
 * Turns a reply into speech and keeps the manager's state in step with it. SpeakOut asks for the
 * text's language: Chinese and English go to the service's voice, other languages and failures to
 * the device's engine, which writes a file that is then loaded. Both ways meet in play, and update
 * notices the end of the sound. Each request remembers the value of utterance_ at its sending, so
 * raising that number makes late answers drop out.
 */
#include "companion/TextToSpeech.h"

#include <fmt/format.h>

#include <algorithm>

#include "companion/AIManager.h"
#include "companion/BackendApi.h"
#include "companion/registration_internal.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/log/log.h"

namespace pet {

// ReportStart and ReportEnd are also called through invoke by these names, so they have to stay in
// the table.
void registerTextToSpeechOperations() {
    static const pf::Methods<TextToSpeech> kMethods{"TextToSpeech",
                                                    {{"ReportStart", &TextToSpeech::ReportStart},
                                                     {"ReportEnd", &TextToSpeech::ReportEnd},
                                                     {"Stop", &TextToSpeech::Stop},
                                                     {"StopSpeak", &TextToSpeech::StopSpeak}}};
}

static const auto kReportStart = pf::MethodName::of<TextToSpeech>("ReportStart");
static const auto kReportEnd = pf::MethodName::of<TextToSpeech>("ReportEnd");

// A manager set beforehand is kept. Without any, speech still works and setManagerState does
// nothing.
void TextToSpeech::awake() {
    if (!manager) manager = world().findObjectOfType<AIManager>();
}

void TextToSpeech::start() {
    // The engine is told to write its file into this directory, and loadFile reads it from the
    // same one.
    audioPath = pf::device().dataPath();
    // The listener is set before the engine is initialised, so that the result of the
    // initialisation has somewhere to go.
    pf::speechEngine().setListener(*this, *this);
    pf::speechEngine().initTextToSpeech();
}

void TextToSpeech::onDestroy() {
    pf::SpeechEngine& engine = pf::speechEngine();
    if (isUseManager && engine.synthesising()) engine.stopTextToSpeech();
    // Cleared so that the engine does not call back into a destroyed component.
    engine.clearListener();
}

void TextToSpeech::setManagerState(int state) {
    if (AIManager* m = manager.get()) m->setCurrentState(static_cast<AIState>(state));
}

// Covers the whole way from the first request to the end of the sound, including the delayed
// reports used where no engine is ready.
bool TextToSpeech::busy() const {
    auto running = [](const std::shared_ptr<pf::WebRequest>& r) { return r && !r->isDone(); };
    return running(langRequest_) || running(speechRequest_) || running(request) || pf::speechEngine().synthesising() ||
           isInvoking(kReportStart) || isInvoking(kReportEnd) || playing_;
}

// Looks at the first channel only, one sample per frame: with 2 channels, {0.1, 0.9, 0.4, 0.2}
// gives 0.4. Samples are compared with their sign, so a stretch of negative ones gives 0.
float TextToSpeech::CalcSimpleMaxPeakValue(int channels, std::span<const float> audioData) {
    // A step of zero would keep the loop below from ever ending.
    if (channels <= 0) return 0;
    float peak = 0;
    for (size_t i = 0; i < audioData.size(); i += static_cast<size_t>(channels)) peak = std::max(peak, audioData[i]);
    return peak;
}

// An empty result means the clip can be played. The null test comes first because the others read
// the clip.
std::string TextToSpeech::voiceClipProblem(const pf::AudioClip* clip) {
    if (!clip) return "the body is not WAV audio";
    if (clip->samples() == 0) return "the audio is empty";
    if (clip->frequency() < kMinVoiceRate || clip->frequency() > kMaxVoiceRate)
        return fmt::format("the audio's sample rate of {} Hz is not a voice's ({} to {} Hz)", clip->frequency(),
                           kMinVoiceRate, kMaxVoiceRate);
    if (clip->length() > kMaxVoiceSeconds)
        return fmt::format("the audio lasts {:.0f} s, longer than a reply of {:.0f} s", clip->length(),
                           kMaxVoiceSeconds);
    return {};
}

// Callers raise utterance_ before this, so that the handlers of the aborted requests find
// themselves outdated and do not start a fallback voice.
void TextToSpeech::abortRequests() {
    for (auto* r : {&request, &langRequest_, &speechRequest_})
        if (*r && !(*r)->isDone()) (*r)->abort();
}

// ---- the language step and the service's voice

void TextToSpeech::SpeakOut(const std::string& text) {
    pf::log::info("Trying to speak...");
    // A newer utterance replaces one still being prepared, and its requests go with it: left
    // running they would hold the service's connections.
    ++utterance_;
    abortRequests();
    BackendApi api = BackendApi::fromSettings();
    auto r = api.whichlang(text);
    langRequest_ = r;
    pf::web().send(r, *this, [this, text, gen = utterance_](pf::WebRequest& q) {
        // An answer to an utterance that has been replaced or stopped must not speak or touch
        // language_.
        if (gen != utterance_) return;
        if (q.result() != pf::WebResult::Success) {
            pf::log::warning("Get Language Error: {}", q.error());
            // Cleared so that the language of an earlier utterance is not given to the engine for
            // this one.
            language_.clear();
            SpeakOutAndroid(text, true);
            return;
        }
        pf::log::info("Get Language Result: {}", q.text());
        if (q.text() == "zh-CN" || q.text() == "en-US") {
            backendVoice(text, q.text());
            return;
        }
        language_ = q.text();
        SpeakOutAndroid(text, true);
    });
}

void TextToSpeech::backendVoice(const std::string& text, const std::string& lang) {
    if (text.empty()) return;
    AIManager* m = manager.get();
    // Without a manager the voice takes the normal tone.
    const char* tone = emotionName(m ? m->currentEmotion : EmotionModel::normal);
    pf::log::info("====================GetEmotionSpeak=================={}", tone);
    // Set here because update watches for the end of playback only when this is true.
    isUseManager = true;
    language_ = lang;
    auto r = BackendApi::fromSettings().speech(text, lang, tone);
    speechRequest_ = r;
    pf::web().send(r, *this, [this, text, gen = utterance_](pf::WebRequest& q) {
        if (gen != utterance_) return;
        std::shared_ptr<pf::AudioClip> clip = q.result() == pf::WebResult::Success ? q.audioClip() : nullptr;
        // Transport errors and unusable audio end up in one string, so a reply that arrived but
        // cannot be played takes the same fallback as one that failed.
        std::string problem = q.result() == pf::WebResult::Success ? voiceClipProblem(clip.get()) : q.error();
        if (!problem.empty()) {
            pf::log::warning("Failed to request audio: {}", problem);
            // A reply the service cannot voice is said by the device, never left unsaid.
            SpeakOutAndroid(text, true);
            return;
        }
        play(std::move(clip));
    });
}

// ---- the device's speech engine

void TextToSpeech::SpeakOutAndroid(const std::string& text, bool useManager) {
    pf::log::info("Trying to speak Android...");
    // There are three cases: a ready engine writes the speech to a file, a phone without one gives
    // up and frees the manager, and elsewhere the speech is only acted out with delayed reports.
    if (isInit) {
        isUseManager = useManager;
        if (useManager) {
            // The previous sound is stopped before the manager is set to waiting for the new one.
            if (auto* s = _AudioSource.get()) s->stop();
            setManagerState(static_cast<int>(AIState::WatingTextToAudio));
        }
        pf::speechEngine().startSynthesizeToFile(text, audioPath, language_);
        return;
    }
    if (onPhone) {
        setManagerState(static_cast<int>(AIState::Null));
        return;
    }
    isUseManager = useManager;
    setManagerState(static_cast<int>(AIState::WatingTextToAudio));
    // Both delays count from now, so the manager is in Speaking from second 1 to second 4, about 3
    // s, with no sound played.
    invoke(kReportStart, 1);
    invoke(kReportEnd, 4);
}

void TextToSpeech::onInitResult(const std::string& message) {
    // Any other message leaves isInit as it was, and SpeakOutAndroid then takes one of its ways
    // without the engine.
    if (message == "Success") isInit = true;
    pf::log::info("TTS ==== Init {}", message);
}

void TextToSpeech::onSynthesisBegin(const std::string&) {
    onSynthesisBeginCallBack.invoke();
}

void TextToSpeech::onSynthesizeStart(const std::string&) {
    onSynthesizeStartCallBack.invoke();
}

void TextToSpeech::onSynthesizeDone(const std::string&) {
    // The file is played here only for managed speech; otherwise the callback's subscribers are
    // merely told that it is ready.
    if (isUseManager) loadFile();
    onSynthesizeDoneCallBack.invoke();
}

void TextToSpeech::onSynthesizeError(const std::string& message) {
    pf::log::warning("TTS ==== onSynthesizeError{}", message);
    if (isUseManager) setManagerState(static_cast<int>(AIState::Null));
    onSynthesizeErrorCallBack.invoke();
}

void TextToSpeech::loadFile() {
    auto r = pf::WebRequest::getAudioClip(audioPath + "/" + std::string(pf::SpeechEngine::kFileName));
    request = r;
    pf::web().send(r, *this, [this, gen = utterance_](pf::WebRequest& q) {
        if (gen != utterance_) return;
        std::shared_ptr<pf::AudioClip> clip = q.result() == pf::WebResult::Success ? q.audioClip() : nullptr;
        std::string problem = q.result() == pf::WebResult::Success ? voiceClipProblem(clip.get()) : q.error();
        if (!problem.empty()) {
            pf::log::warning("uwrERROR:{}", problem);
            // Nothing is playing yet, so this only returns the manager from waiting to Null,
            // without a stop entry in the trace.
            ReportEnd();
            return;
        }
        play(std::move(clip));
    });
}

// ---- playback

void TextToSpeech::play(std::shared_ptr<pf::AudioClip> clip) {
    // Where both voices end. The clip has to be in place before play, and ReportStart follows so
    // that playing_ and the manager's state change together.
    pf::AudioSource* s = _AudioSource.get();
    if (!s) {
        pf::log::warning("TextToSpeech: no audio output to play on");
        if (isUseManager) setManagerState(static_cast<int>(AIState::Null));
        return;
    }
    s->clip = std::move(clip);
    s->play();
    ReportStart();
}

void TextToSpeech::ReportStart() {
    pf::log::info("Start Speech...");
    pf::log::trace("speech {} play", language_.empty() ? "device" : language_);
    playing_ = true;
    setManagerState(static_cast<int>(AIState::Speaking));
}

void TextToSpeech::ReportEnd() {
    pf::log::info("Done Speech...");
    // The stop entry is written only after a start, which keeps the two paired in the trace.
    if (playing_) pf::log::trace("speech {} stop", language_.empty() ? "device" : language_);
    playing_ = false;
    setManagerState(static_cast<int>(AIState::Null));
}

// Ends everything at once: the sound, the requests, the delayed reports and the engine's work. A
// delayed ReportStart left pending would put the manager back into Speaking after the stop.
void TextToSpeech::Stop() {
    ++utterance_;  // what was asked before is dropped when it answers
    if (isUseManager) setManagerState(static_cast<int>(AIState::Null));
    cancelInvoke(kReportStart);
    cancelInvoke(kReportEnd);
    if (auto* s = _AudioSource.get()) s->stop();
    if (playing_) pf::log::trace("speech {} stop", language_.empty() ? "device" : language_);
    playing_ = false;
    abortRequests();
    pf::speechEngine().stopTextToSpeech();
}

// Silences only the sound that is playing; unlike Stop it leaves requests, delayed reports and the
// engine alone.
void TextToSpeech::StopSpeak() {
    if (isUseManager) setManagerState(static_cast<int>(AIState::Null));
    if (auto* s = _AudioSource.get()) s->stop();
    if (playing_) pf::log::trace("speech {} stop", language_.empty() ? "device" : language_);
    playing_ = false;
}

bool TextToSpeech::IsSpeaking() const {
    pf::AudioSource* s = _AudioSource.get();
    return s && s->isPlaying();
}

void TextToSpeech::update() {
    // While a delayed ReportEnd is pending there is no sound to watch, and without this test the
    // acted-out speech would end on the next frame.
    if (!isUseManager || !playing_ || isInvoking(kReportEnd)) return;
    AIManager* m = manager.get();
    // If something else has moved the manager on, its new state is not overwritten with Null.
    if (m && m->CurrentState() != AIState::Speaking) return;
    pf::AudioSource* s = _AudioSource.get();
    if (!s || !s->isPlaying()) ReportEnd();
}

// ---- SpectrumVis

void SpectrumVis::update() {
    float dt = world().clock().deltaTime();
    // Silence gives a target of 1, the resting size, and louder input a larger one.
    float target = Spects[1] * sizePower + 1;
    for (auto& ref : cubes) {
        pf::GameObject* cube = ref.get();
        if (!cube) continue;
        pf::Vec3 s = cube->transform().localScale();
        // Moves a fraction k of the remaining way, limited to 1 so that a long frame cannot
        // overshoot. With dt 0.02 and a rate of 2, k is 0.04, and a size of 1 heading for 1.5
        // becomes 1.02.
        auto toward = [&](float from, float k) { return from + (target - from) * std::clamp(k, 0.0f, 1.0f); };
        switch (stretchAxis) {
            case axisStrech::dx:
                s.x = toward(s.x, dt * sizePower);
                break;
            case axisStrech::dy:
                s.y = toward(s.y, dt * 2);
                break;
            case axisStrech::dz:
                s.z = toward(s.z, dt * sizePower);
                break;
            case axisStrech::dyAndDz:
                s.z = toward(s.z, dt * sizePower);
                s.y = toward(s.y, dt * sizePower);
                break;
            case axisStrech::all:
                s.x = toward(s.x, dt * 2);
                s.y = toward(s.y, dt * 2);
                s.z = toward(s.z, dt * 2);
                break;
        }
        // Applied whichever axis is being stretched, so an x or y set below 1 elsewhere is also
        // raised to 1.
        s.x = std::clamp(s.x, 1.0f, 1.8f);
        s.y = std::clamp(s.y, 1.0f, 1.8f);
        cube->transform().setLocalScale(s);
    }
}

}  // namespace pet
