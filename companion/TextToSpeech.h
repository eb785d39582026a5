#pragma once
// The pet's voice in the chat: the language of each text first; Chinese and English are voiced
// by the service's speech operation in the conversation's tone, every other language by the
// device's speech engine, which writes "speech.wav" that is then read back and played on the
// pet's audio output (so its lip-sync follows). Drives the conversation controller through
// WatingTextToAudio, Speaking and back to Null.
//
// Beside it: SpectrumVis, the bars that show the microphone level while recording.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/speech/speech.h"
#include "platform/web/web.h"

namespace pet {

class AIManager;

class TextToSpeech : public pf::Component, public pf::SpeechListener {
public:
    pf::Ref<pf::AudioSource> _AudioSource;
    pf::Ref<AIManager> manager;  // found at creation when unset
    bool isInit = false;
    bool isUseManager = false;
    std::string audioPath;  // the data directory, set at start
    std::shared_ptr<pf::WebRequest> request;
    pf::Event<> onSynthesisBeginCallBack{"onSynthesisBeginCallBack"};
    pf::Event<> onSynthesizeStartCallBack{"onSynthesizeStartCallBack"};
    pf::Event<> onSynthesizeDoneCallBack{"onSynthesizeDoneCallBack"};
    pf::Event<> onSynthesizeErrorCallBack{"onSynthesizeErrorCallBack"};
    // On a phone an engine that never initialised says nothing; elsewhere the utterance is
    // acted out silently (start after 1 s, end after 4 s).
    bool onPhone = false;

    void SpeakOut(const std::string& text);
    void SpeakOutAndroid(const std::string& text, bool useManager);
    void Stop();
    void StopSpeak();
    bool IsSpeaking() const;

    // Reports of the device speech engine.
    void onInitResult(const std::string& message) override;
    void onSynthesisBegin(const std::string& message) override;
    void onSynthesizeStart(const std::string& message) override;
    void onSynthesizeDone(const std::string& message) override;
    void onSynthesizeError(const std::string& message) override;

    // What a spoken reply can be: a clip outside these (a header claiming 1 Hz, hours of
    // audio) is refused like one that does not decode.
    static constexpr int kMinVoiceRate = 8000;
    static constexpr int kMaxVoiceRate = 48000;
    static constexpr float kMaxVoiceSeconds = 180;
    // Why a clip cannot be a spoken reply; "" when it can.
    static std::string voiceClipProblem(const pf::AudioClip* clip);

    // The lip-sync analyser: the largest sample of the first channel, never below 0.
    static float CalcSimpleMaxPeakValue(int channels, std::span<const float> audioData);

    // The language of the utterance playing or being prepared ("" before the first).
    const std::string& language() const { return language_; }
    // A language, speech or file step is still running, or the reply is still playing.
    bool busy() const;

    void ReportStart();
    void ReportEnd();

private:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void backendVoice(const std::string& text, const std::string& lang);
    void loadFile();
    void play(std::shared_ptr<pf::AudioClip> clip);
    void abortRequests();
    void setManagerState(int state);

    std::string language_;
    std::shared_ptr<pf::WebRequest> langRequest_, speechRequest_;
    bool playing_ = false;
    uint64_t utterance_ = 0;  // the conversation's reply has started and not yet ended
};

class SpectrumVis : public pf::Component {
public:
    enum class axisStrech { dx, dy, dz, dyAndDz, all };

    std::array<float, 10> Spects{};
    std::vector<pf::Ref<pf::GameObject>> cubes;
    float sizePower = 20;
    axisStrech stretchAxis = axisStrech::dy;

private:
    void update() override;
};

}  // namespace pet
