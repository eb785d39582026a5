#pragma once
// The conversation between the child and the pet in the chat scene: records the voice, hands
// it to the transcription client, sends the text to the chat client (or answers it from the
// cache), shows both sides as bubbles, has the reply spoken, and keeps the pet's listening,
// thinking and speaking poses in step. When the child is idle the pet offers a prompt.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "companion/ChatReceiver.h"
#include "companion/Experts.h"
#include "companion/Message.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/ui/ui.h"

namespace pet {

class GetOpenAIChat;
class GetOpenAIAudio;
class TextToSpeech;
class SpectrumVis;
class CircularDictionary;
class PlayerAniController;

enum class AIState : int32_t { Null, Record, WatingText, WatingAudioToText, WatingTextToAudio, Speaking, Stop };
const char* aiStateName(AIState s);

// The tone names sent with the service's speech (there is no value 2).
enum class EmotionModel : int32_t {
    normal = 0,
    happy = 1,
    surprise = 3,
    sad = 4,
    relax = 5,
    fear = 6,
    gentle = 7,
    angry = 8,
    neutral = 9
};
const char* emotionName(EmotionModel e);

// One prompt set. Prompt and Question are built at start from the terms, index-aligned.
struct PromptArray {
    std::string PromptType = "Normal";
    std::vector<std::string> PromptTerm;
    std::vector<std::string> QuestionTerm;
    std::vector<std::string> Prompt;
    std::vector<std::string> Question;
    bool HaveAction = false;
    std::vector<std::string> ActionName;
    std::vector<std::string> ActionSpriteNormel;
    std::vector<std::string> ActionSpritePress;
};

class AIManager : public pf::Component, public ChatReceiver, public TranscriptReceiver {
public:
    static constexpr const char* kUser = "ME";
    static constexpr const char* kPet = "Alpha";
    static constexpr const char* kRecordingFile = "/Audio/test.wav";
    // Typed questions that wait while another is answered, each asked in turn.
    static constexpr size_t kMaxWaitingQuestions = 3;

    pf::Ref<GetOpenAIChat> AIChat;
    pf::Ref<GetOpenAIAudio> AIAudio;
    pf::Ref<TextToSpeech> Speaker;
    pf::Ref<SpectrumVis> Spectrum;
    pf::Ref<CircularDictionary> ChatDictionary;
    pf::Ref<PlayerAniController> PlayerAni;
    pf::Ref<pf::Animator> playerAnimator;

    int32_t recordLength = 10;
    int32_t sampleRate = 16000;
    std::string deviceName;  // "": the default microphone
    bool loop = false;
    float startRecordTime = 0;
    std::string keyMessage;
    std::vector<PromptArray> Prompts;
    int32_t selectPromptArray = -1;   // index into Prompts; −1: none chosen
    int32_t currentPromptArray = -1;  // the set the last prompt came from
    int32_t currentPromptIndex = 0;
    int32_t previousIndex = -1;
    float idleWaitTime = 0;
    Experts currentExperts;
    bool selectEmotion = false;
    EmotionModel currentEmotion = EmotionModel::normal;
    bool canAutoMove = false;
    float moveStartTime = 0;

    // Screen parts, set by the scene.
    pf::Ref<pf::GameObject> ButtonTalking, Info_Thinking, Info_TalkingWating, Info_TalkingRunning, Panel_Prompt;
    pf::Ref<pf::Animator> PromptAnimator;
    pf::Ref<pf::ui::Text> TextPrompt;
    // The main chat's list (the scroll view's content) and view, and the expert chat's.
    pf::Ref<pf::GameObject> ChatList, ExpertList;
    pf::Ref<pf::ui::ScrollRect> ChatScroll, ExpertScroll;
    // Shown while the main chat's list is open (the prompt then becomes a bubble).
    pf::Ref<pf::GameObject> ChatListPanel;
    Message::Style UserBubble{true, "bubble_me", 1000, 40};
    Message::Style PetBubble{false, "bubble_pet", 1000, 40};
    pf::Ref<pf::GameObject> Mic, Voice;  // the talk button's icons, found at start

    // Every change of CurrentState, for whoever follows the conversation (the scene, tests).
    pf::Event<AIState> StateChanged{"StateChanged"};
    // A bubble was added (sender, text).
    pf::Event<const std::string&, const std::string&> BubbleAdded{"BubbleAdded"};

    AIState CurrentState() const { return state_; }
    void setCurrentState(AIState s);

    void StartRecoed();
    void EndRecord();
    void SendMessageByAudio(const std::string& msg, bool isError) override;
    void SendMessageByPrompt(const std::string& message);
    void SendMessageByPrompt();
    void AddChatMessage(const std::string& sender, const std::string& msg, bool isError) override;
    void AddIdleMessage(const std::string& sender, const std::string& msg, const std::string& post,
                        const std::string& sp2, const std::string& spPress);
    void SpeakOut(const std::string& msg);
    void SelectPrompt(const std::string& type);
    void ShowPrompt();
    bool CurrentPromptHaveAction() const;
    std::string CurrentPromptAction() const;
    void StopChat(bool isStop);
    void RestartChat();
    void ShowChat();
    void HidePromptBubble();

    bool selectEmotionSet() const override { return selectEmotion; }
    const Experts* currentExpertsInUse() const override { return currentExperts.isDefault ? nullptr : &currentExperts; }

    // The bubbles of the list in use, oldest first.
    std::vector<const Message*> bubbles() const;
    // A request, a synthesis or a playback of the conversation is still under way.
    bool busy() const;
    // Whether a typed question is taken now (asked at once, or put in line behind the one being
    // answered); false once kMaxWaitingQuestions wait, so the screen keeps the text.
    bool canTakeQuestion() const;
    const std::deque<std::string>& waitingQuestions() const { return waiting_; }
    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    void onDestroy() override;

    void InitPrompt();
    void CheckScrollViewPosition();
    pf::GameObject* currentList() const;
    pf::ui::ScrollRect* currentScroll() const;
    Message* addBubble(const std::string& sender, const std::string& msg);
    bool promptBubbleShownInList() const;
    void speak(const std::string& msg);
    void ask(const std::string& message);
    void cancelRequestInFlight();
    void stopWhatThePetWasToSay();

    AIState state_ = AIState::Null;
    std::shared_ptr<pf::AudioClip> recording_;
    std::deque<std::string> waiting_;  // typed questions shown and not yet asked
};

}  // namespace pet
