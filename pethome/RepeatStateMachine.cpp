/*
 * Runs a loop driven by microphone loudness. Idle measures a looping capture until the level beats
 * the threshold, Listen marks where the utterance starts and ends, and Speak moves that stretch to
 * the front of the clip, plays it and returns to Idle. PlayAction takes over from Listen while the
 * controller refuses speech. Transitions go through the currentState setter, and the two sample
 * positions pass from Idle through Listen to Speak, so that order matters.
 */
#include "pethome/RepeatStateMachine.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "platform/device/device.h"

namespace pet {
namespace {

constexpr const char* kRecordAudio = "android.permission.RECORD_AUDIO";
// The default capture device.
const std::string kDefaultDevice;

using Member = void (RepeatStateMachine::*)();

// Handlers by name, "<State>_<Kind>"; a missing name means DoNothing.
const std::map<std::string, Member>& handlerTable() {
    // Keys must equal stateName() plus kindSuffix(): a misspelt one raises no error, its handler
    // just does nothing. Pause has no entry, and Stop has only an enter handler.
    static const std::map<std::string, Member> t{
        {"Idle_EnterState", &RepeatStateMachine::Idle_EnterState},
        {"Idle_StateUpdate", &RepeatStateMachine::Idle_StateUpdate},
        {"Idle_ExitState", &RepeatStateMachine::Idle_ExitState},
        {"Listen_EnterState", &RepeatStateMachine::Listen_EnterState},
        {"Listen_StateUpdate", &RepeatStateMachine::Listen_StateUpdate},
        {"Listen_ExitState", &RepeatStateMachine::Listen_ExitState},
        {"Speak_EnterState", &RepeatStateMachine::Speak_EnterState},
        {"Speak_StateUpdate", &RepeatStateMachine::Speak_StateUpdate},
        {"Speak_ExitState", &RepeatStateMachine::Speak_ExitState},
        {"PlayAction_EnterState", &RepeatStateMachine::PlayAction_EnterState},
        {"PlayAction_StateUpdate", &RepeatStateMachine::PlayAction_StateUpdate},
        {"PlayAction_ExitState", &RepeatStateMachine::PlayAction_ExitState},
        {"Stop_EnterState", &RepeatStateMachine::Stop_EnterState},
    };
    return t;
}

const char* kindSuffix(RepeatStateMachine::HandlerKind k) {
    switch (k) {
        case RepeatStateMachine::HandlerKind::Update:
            return "_StateUpdate";
        case RepeatStateMachine::HandlerKind::Enter:
            return "_EnterState";
        case RepeatStateMachine::HandlerKind::Exit:
            return "_ExitState";
    }
    return "";
}

}  // namespace

// Calling an empty std::function throws, and update() and the first transition call these before a
// state has been set.
RepeatStateMachine::RepeatStateMachine() {
    state.DoStateUpdate = [] {};
    state.enterState = [] {};
    state.exitState = [] {};
}

// A copy gets handlers bound to itself, not to the original.
RepeatStateMachine::RepeatStateMachine(const RepeatStateMachine& o) : pf::Component(o) {
    // Tuning values and the two references carry over. Positions, loudness history and _cache
    // start afresh, since cached handlers capture the other object's this.
    _RecLowLimit = o._RecLowLimit;
    _Mic_Rec_Freq = o._Mic_Rec_Freq;
    _Mic_Max_Rec_Sec = o._Mic_Max_Rec_Sec;
    _AvgVol_Duration = o._AvgVol_Duration;
    _AvgVol_DurationStart = o._AvgVol_DurationStart;
    AudioSouceSet = o.AudioSouceSet;
    statelbl = o.statelbl;
    state.DoStateUpdate = [] {};
    state.enterState = [] {};
    state.exitState = [] {};
}

const char* RepeatStateMachine::stateName(AnimalsStates s) {
    switch (s) {
        case AnimalsStates::Idle:
            return "Idle";
        case AnimalsStates::Listen:
            return "Listen";
        case AnimalsStates::Speak:
            return "Speak";
        case AnimalsStates::PlayAction:
            return "PlayAction";
        case AnimalsStates::Stop:
            return "Stop";
        case AnimalsStates::Pause:
            return "Pause";
    }
    return "?";
}

// Caches the handler per state and kind, the do-nothing one included.
std::function<void()> RepeatStateMachine::resolve(AnimalsStates s, HandlerKind kind) {
    auto& perState = _cache[s];
    auto it = perState.find(kind);
    if (it != perState.end()) return it->second;
    std::function<void()> h = [] {};
    auto found = handlerTable().find(std::string(stateName(s)) + kindSuffix(kind));
    if (found != handlerTable().end()) {
        Member m = found->second;
        h = [this, m] { (this->*m)(); };
    }
    perState.emplace(kind, h);
    return h;
}

void RepeatStateMachine::currentState(AnimalsStates value) {
    // Setting the state already held runs no handlers. The first call always passes, because
    // currentState starts empty.
    if (state.currentState == value) return;
    lastState = state.currentState;
    timeEnteredState = pf::Time::time();
    state.currentState = value;
    // The exit handler still held is the one of the state being left.
    auto exit = state.exitState;
    exit();
    state.DoStateUpdate = resolve(value, HandlerKind::Update);
    state.enterState = resolve(value, HandlerKind::Enter);
    state.exitState = resolve(value, HandlerKind::Exit);
    if (auto* lbl = statelbl.get()) lbl->text = stateName(value);
    reportState(stateName(value));
    // Enter comes last because it may switch state itself, as Idle_EnterState() does without
    // permission. The local copy keeps the running function alive while that nested call
    // overwrites state.enterState.
    auto enter = state.enterState;
    enter();
}

bool RepeatStateMachine::permissionGranted() const {
    return pf::device().hasUserAuthorizedPermission(kRecordAudio);
}
bool RepeatStateMachine::hasDevice() const {
    return !pf::Microphone::devices().empty();
}
bool RepeatStateMachine::recording() const {
    return pf::Microphone::isRecording(kDefaultDevice);
}

void RepeatStateMachine::startLoopingCapture() {
    auto clip = pf::Microphone::start(kDefaultDevice, true, _Mic_Max_Rec_Sec, _Mic_Rec_Freq);
    // CalAvgVol() and Speak_EnterState() reach the captured samples through the voice player's
    // clip.
    if (auto* v = voice()) v->clip = clip;
}

void RepeatStateMachine::discardVoiceClip() {
    // Discarding may find no clip; that failure is ignored.
    if (auto* v = voice()) v->clip = nullptr;
}

void RepeatStateMachine::start() {
    pf::Time::setTargetFrameRate(30);
    if (!AudioSouceSet) AudioSouceSet = getComponent<pf::AudioSource>();
    PlayerAni = world().findObjectOfType<PlayerAniController>();
}

void RepeatStateMachine::update() {
    // Copied because the handler may switch state and so replace state.DoStateUpdate while it
    // runs.
    auto upd = state.DoStateUpdate;
    upd();
}

// Measures the newest 256 samples with peakLevel, not a mean despite the name. It also advances
// the loudness window by deltaTime, so call it once per frame.
float RepeatStateMachine::CalAvgVol() {
    const int N = static_cast<int>(m_dataForCalAvgVol.size());
    int d = pf::Microphone::getPosition(kDefaultDevice) - N;
    if (hasDevice()) {
        auto* v = voice();
        if (v && v->clip) v->clip->getData(m_dataForCalAvgVol.data(), N, std::max(d, 0));
    }
    // Near the ring's start there are fewer samples: at position 156, d is -100 and 156 are
    // usable. At position 80 only 80 are, too few, and the level counts as 0.
    int usable = N + std::min(d, 0);
    if (usable > 100) {
        _AvgVol = pf::peakLevel(std::span<const float>(m_dataForCalAvgVol.data(), static_cast<size_t>(usable)));
    } else {
        _AvgVol = 0;
    }
    // After half a second the window's peak enters the next of five slots, so the threshold
    // follows about 2.5 seconds of measuring. The next peak starts at _RecLowLimit, which keeps
    // silence from pulling the threshold to zero.
    if (ArrayTime >= 0.5f) {
        ArrayIndex = (ArrayIndex + 1) % static_cast<int32_t>(_RecArray.size());
        _RecArray[static_cast<size_t>(ArrayIndex)] = MaxAvgVol;
        ArrayTime = 0;
        MaxAvgVol = _RecLowLimit;
        SetRecCurrent();
    } else {
        ArrayTime += pf::Time::deltaTime();
        if (_AvgVol >= _RecLowLimit && _AvgVol > MaxAvgVol) MaxAvgVol = _AvgVol;
    }
    return _AvgVol;
}

void RepeatStateMachine::SetRecCurrent() {
    float sum = 0;
    for (float v : _RecArray) sum += v;
    // Four windows at 0.04 and one at 0.24 give 0.40 / 5 = 0.08, so a noisy room demands a louder
    // voice.
    _RecCurrent = sum / static_cast<float>(_RecArray.size());
}

void RepeatStateMachine::Idle_EnterState() {
    if (auto* p = PlayerAni.get()) {
        p->SetListenState(false);
        p->SetSpeakState(false);
    }
    // The nested switch to Pause is complete when it returns, so the rest of Idle's setup must be
    // skipped.
    if (!permissionGranted()) {
        currentState(AnimalsStates::Pause);
        return;
    }
    _AvgVol = 0;
    if (auto* v = voice()) v->stop();
    // The old capture ends and its clip is dropped before a new one starts, so the fresh ring
    // holds nothing of the last utterance.
    if (recording()) pf::Microphone::end(kDefaultDevice);
    discardVoiceClip();
    if (hasDevice()) startLoopingCapture();
}

void RepeatStateMachine::Idle_StateUpdate() {
    if (!permissionGranted() || !recording()) return;
    CalAvgVol();
    m_rec_start_pos = pf::Microphone::getPosition(kDefaultDevice);
    if (_AvgVol > _RecCurrent) currentState(AnimalsStates::Listen);
}

void RepeatStateMachine::Idle_ExitState() {}

void RepeatStateMachine::Listen_EnterState() {
    if (auto* p = PlayerAni.get()) p->SetListenState(true);
    _Had_Rec_Secs = 0;
    _AvgVol = 0;
    _AvgVol_Duration = _AvgVol_DurationStart;
    if (auto* v = voice()) v->stop();
    if (recording()) {
        m_rec_end_pos = m_rec_start_pos;
        // Half a second of lead-in keeps the sound that came before the threshold was crossed.
        // With the defaults, position 2000 minus 5000 is -3000, and adding the ring's 150000
        // samples gives 147000.
        m_rec_start_pos = pf::Microphone::getPosition(kDefaultDevice) - _Mic_Rec_Freq / 2;
        if (m_rec_start_pos < 0) {
            auto* v = voice();
            int len = v && v->clip ? v->clip->samples() : _Mic_Max_Rec_Sec * _Mic_Rec_Freq;
            m_rec_start_pos += len;
        }
        // The lead-in counts as recorded time, since Speak_StateUpdate() derives the playing time
        // from this.
        _Had_Rec_Secs = 0.5f;
    } else {
        // With no running capture to look back into, a one-shot recording begins and the utterance
        // starts at its first sample.
        auto clip = pf::Microphone::start(kDefaultDevice, false, _Mic_Max_Rec_Sec, _Mic_Rec_Freq);
        if (auto* v = voice()) v->clip = clip;
        m_rec_start_pos = 0;
        m_rec_end_pos = 0;
    }
}

void RepeatStateMachine::Listen_StateUpdate() {
    // The controller sits on the same object, so it is always there to ask.
    if (auto* p = PlayerAni.get(); p && !p->IsCanSpeak()) {
        currentState(AnimalsStates::PlayAction);
        return;
    }
    CalAvgVol();
    m_rec_end_pos = pf::Microphone::getPosition(kDefaultDevice);
    float dt = pf::Time::deltaTime();
    _Had_Rec_Secs += dt;
    if (_AvgVol >= _RecCurrent)
        _AvgVol_Duration = _AvgVol_DurationStart;
    else
        _AvgVol_Duration -= dt;
    // Ends after 0.8 seconds below the threshold, or at 14.4 of the 15 seconds: past a full ring
    // the utterance's start would be overwritten.
    if (_AvgVol_Duration <= 0 || _Had_Rec_Secs + 0.6f >= static_cast<float>(_Mic_Max_Rec_Sec))
        currentState(AnimalsStates::Speak);
}

void RepeatStateMachine::Listen_ExitState() {
    if (auto* p = PlayerAni.get()) p->SetListenState(false);
}

void RepeatStateMachine::Speak_EnterState() {
    if (auto* p = PlayerAni.get()) p->SetSpeakState(true);
    _Had_Ply_Secs = 0;
    _AvgVol = 0;
    pf::AudioSource* v = voice();
    if (v) {
        v->stop();
        v->loop = false;
        v->mute = false;
    }
    if (recording()) {
        pf::Microphone::end(kDefaultDevice);
        auto clip = v ? v->clip : nullptr;
        if (clip) {
            const int total = clip->samples();
            int length = m_rec_end_pos - m_rec_start_pos;
            // Start 147000 and end 10000 give -137000, plus 150000 makes 13000: 3000 samples from
            // the tail, then 10000 from offset 0.
            if (length < 0) length += total;
            int first = std::min(total - m_rec_start_pos, length);
            std::vector<float> joined(static_cast<size_t>(std::max(length, 0)));
            if (first > 0) clip->getData(joined.data(), first, m_rec_start_pos);
            // The stretch wrapped round the ring buffer: its tail comes from the start.
            if (length != first && length - first > 0) clip->getData(joined.data() + first, length - first, 0);
            // Playback begins at offset 0, so the utterance is moved there. The clip stays longer
            // than the utterance, so Speak_StateUpdate() has to stop the player in time.
            if (length > 0) clip->setData(joined.data(), length, 0);
        }
    }
    if (v) v->play();
}

void RepeatStateMachine::Speak_StateUpdate() {
    // Trims a third of the closing silence: 3 seconds recorded play for about 2.73.
    const float E = _Had_Rec_Secs - _AvgVol_DurationStart / 3;
    pf::AudioSource* v = voice();
    if (_Had_Ply_Secs < E) {
        // Without a player the time jumps to the end, or Speak would never be left.
        _Had_Ply_Secs = v ? v->time() : E;
        return;
    }
    if (v && v->isPlaying()) v->stop();
    // The counter now adds frame time instead of reading the player, which makes a pause of about
    // one second.
    _Had_Ply_Secs += pf::Time::deltaTime();
    if (_Had_Ply_Secs - 1 >= E) {
        spectrum.fill(0);
        pf::AudioSystem::current().getOutputSpectrum(spectrum.data(), 0);
        float sum = 0;
        // Sums the first and last four of 64 bins. Idle waits for near silence, so the restarted
        // microphone does not take the game's own sound for a voice.
        for (int i : {0, 1, 2, 3, 60, 61, 62, 63}) sum += spectrum[static_cast<size_t>(i)];
        if (sum < 0.01f) currentState(AnimalsStates::Idle);
    }
}

void RepeatStateMachine::Speak_ExitState() {
    if (auto* p = PlayerAni.get()) p->SetSpeakState(false);
    _AvgVol = 0;
}

// Leaves the capture running; the interrupted utterance is dropped when Idle_EnterState() discards
// the clip.
void RepeatStateMachine::PlayAction_EnterState() {
    if (auto* p = PlayerAni.get()) {
        p->SetSpeakState(false);
        p->SetListenState(false);
    }
    if (auto* v = voice()) v->stop();
}

void RepeatStateMachine::PlayAction_StateUpdate() {
    if (auto* p = PlayerAni.get(); p && p->IsCanSpeak()) currentState(AnimalsStates::Idle);
}

void RepeatStateMachine::PlayAction_ExitState() {}

void RepeatStateMachine::Stop_EnterState() {
    _AvgVol = 0;
    if (auto* v = voice()) v->stop();
    // Stop has no update handler, so the capture started below runs without being measured.
    if (!permissionGranted()) return;
    if (recording()) pf::Microphone::end(kDefaultDevice);
    discardVoiceClip();
    if (hasDevice()) startLoopingCapture();
}

void RepeatStateMachine::StopRecord() {
    // Switching first lets the old state's exit handler clear its animation flag. If already in
    // Pause, the player and microphone are still shut down.
    currentState(AnimalsStates::Pause);
    if (auto* v = voice()) {
        v->stop();
        v->clip = nullptr;
    }
    if (permissionGranted() && hasDevice() && recording()) pf::Microphone::end(kDefaultDevice);
}

void RepeatStateMachine::onEnable() {
    // Does not leave Pause: after a disable, currentState() must be set again.
    IsActive = true;
}

void RepeatStateMachine::onDisable() {
    IsActive = false;
    StopRecord();
}

void RepeatStateMachine::onApplicationPause(bool paused) {
    if (paused) {
        if (IsActive) {
            IsPaused = true;
            StopRecord();
        }
    } else if (IsPaused && IsActive) {
        // Restarts only what the pause had stopped; a component disabled meanwhile stays in Pause.
        IsPaused = false;
        currentState(AnimalsStates::Idle);
    }
}

}  // namespace pet
