/*
 * Keeps the tuning values, the loudness history and the current state's handlers together in one
 * component. The handlers are public because a table of member pointers outside the class names
 * them; other code changes state through the currentState setter or StopRecord(), which also shuts
 * down the capture.
 */
#pragma once
// The talking pet's ear and voice: keeps the microphone running, notices when somebody
// speaks by an adaptive loudness threshold, cuts the utterance (with half a second of
// lead-in) out of the capture ring buffer and plays it back through the voice player.
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class PlayerAniController;

class RepeatStateMachine : public pf::Component {
public:
    enum class AnimalsStates : int32_t { Idle, Listen, Speak, PlayAction, Stop, Pause };

    // The three functions must stay callable, as they are invoked unchecked. currentState is empty
    // until the first transition.
    struct State {
        std::function<void()> DoStateUpdate;
        std::function<void()> enterState;
        std::function<void()> exitState;
        std::optional<AnimalsStates> currentState;
    };

    enum class HandlerKind { Update, Enter, Exit };

    // Floor for a window's peak, and so for what enters _RecArray.
    float _RecLowLimit = 0.04f;
    // The threshold in use: the mean of _RecArray.
    float _RecCurrent = 0.04f;
    int32_t ArrayIndex = 0;
    float ArrayTime = 0;
    float MaxAvgVol = 0.04f;
    std::array<float, 5> _RecArray{0.04f, 0.04f, 0.04f, 0.04f, 0.04f};
    int32_t _Mic_Rec_Freq = 10000;
    // Length of the ring, 15 * 10000 = 150000 samples, and also the limit for one utterance.
    int32_t _Mic_Max_Rec_Sec = 15;
    // Seconds in the utterance, lead-in included.
    float _Had_Rec_Secs = 0;
    float _Had_Ply_Secs = 0;
    float _AvgVol = 0;
    // Silence still allowed before Listen ends; a loud frame refills it from
    // _AvgVol_DurationStart.
    float _AvgVol_Duration = 1;
    float _AvgVol_DurationStart = 0.8f;
    pf::Ref<pf::AudioSource> AudioSouceSet;
    pf::Ref<pf::ui::Text> statelbl;
    pf::Ref<PlayerAniController> PlayerAni;
    float timeEnteredState = 0;
    State state;
    std::optional<AnimalsStates> lastState;
    std::map<AnimalsStates, std::map<HandlerKind, std::function<void()>>> _cache;
    std::array<float, 256> m_dataForCalAvgVol{};
    // Sample offsets into the ring. The end is smaller than the start when the utterance wraps.
    int32_t m_rec_start_pos = 0;
    int32_t m_rec_end_pos = 0;
    std::array<float, 64> spectrum{};
    // Set when an app pause stopped an active component, so that resuming knows to restart it.
    bool IsPaused = false;
    bool IsActive = false;

    RepeatStateMachine();
    RepeatStateMachine(const RepeatStateMachine& o);

    std::optional<AnimalsStates> currentState() const { return state.currentState; }
    void currentState(AnimalsStates value);

    void StopRecord();
    float CalAvgVol();
    void SetRecCurrent();

    void Idle_EnterState();
    void Idle_StateUpdate();
    void Idle_ExitState();
    void Listen_EnterState();
    void Listen_StateUpdate();
    void Listen_ExitState();
    void Speak_EnterState();
    void Speak_StateUpdate();
    void Speak_ExitState();
    void PlayAction_EnterState();
    void PlayAction_StateUpdate();
    void PlayAction_ExitState();
    void Stop_EnterState();
    void DoNothing() {}

    static const char* stateName(AnimalsStates s);

private:
    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;
    void onApplicationPause(bool paused) override;

    std::function<void()> resolve(AnimalsStates s, HandlerKind kind);
    bool permissionGranted() const;
    bool hasDevice() const;
    bool recording() const;
    // Null when no player is set or found, so callers check it.
    pf::AudioSource* voice() const { return AudioSouceSet.get(); }
    void startLoopingCapture();
    void discardVoiceClip();
};

}  // namespace pet
