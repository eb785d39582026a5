/*
 * Runs the pet's conversation as a state machine, from a recorded or typed question to a reply
 * shown as a bubble and spoken. A recording passes through StartRecoed, EndRecord and
 * SendMessageByAudio, typed text through SendMessageByPrompt and ask, and both end in
 * AddChatMessage with the pet as sender. state_ names the step being waited for, and an answer
 * that arrives in another state is dropped, so the state has to be set before a request goes out.
 * update() ends waits that brought nothing, feeds queued questions one at a time and shows idle
 * prompts. StopChat gives up whatever step is running and empties the queue.
 */
#include "companion/AIManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "companion/CircularDictionary.h"
#include "companion/GetOpenAIAudio.h"
#include "companion/GetOpenAIChat.h"
#include "companion/SaveWav.h"
#include "companion/TextToSpeech.h"
#include "companion/registration_internal.h"
#include "pethome/PlayerAniController.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pet {

void registerAIManagerOperations() {
    static const pf::Methods<AIManager> kMethods{"AIManager",
                                                 {{"StartRecoed", &AIManager::StartRecoed},
                                                  {"EndRecord", &AIManager::EndRecord},
                                                  {"ShowPrompt", &AIManager::ShowPrompt},
                                                  {"RestartChat", &AIManager::RestartChat},
                                                  {"ShowChat", &AIManager::ShowChat},
                                                  {"HidePromptBubble", &AIManager::HidePromptBubble}}};
}

// The same name has to be used to schedule a delayed call and to cancel it; both are also entries
// of the table above.
static const auto kEndRecord = pf::MethodName::of<AIManager>("EndRecord");
static const auto kHidePromptBubble = pf::MethodName::of<AIManager>("HidePromptBubble");

// The names go into the trace log and into dumpState, so changing a spelling changes that output.
const char* aiStateName(AIState s) {
    switch (s) {
        case AIState::Null:
            return "Null";
        case AIState::Record:
            return "Record";
        case AIState::WatingText:
            return "WatingText";
        case AIState::WatingAudioToText:
            return "WatingAudioToText";
        case AIState::WatingTextToAudio:
            return "WatingTextToAudio";
        case AIState::Speaking:
            return "Speaking";
        case AIState::Stop:
            return "Stop";
    }
    return "?";
}

// A value outside the enum falls back to "normal", so the caller still gets a usable emotion name.
const char* emotionName(EmotionModel e) {
    switch (e) {
        case EmotionModel::normal:
            return "normal";
        case EmotionModel::happy:
            return "happy";
        case EmotionModel::surprise:
            return "surprise";
        case EmotionModel::sad:
            return "sad";
        case EmotionModel::relax:
            return "relax";
        case EmotionModel::fear:
            return "fear";
        case EmotionModel::gentle:
            return "gentle";
        case EmotionModel::angry:
            return "angry";
        case EmotionModel::neutral:
            return "neutral";
    }
    return "normal";
}

namespace {

// An unset reference is ignored, so optional parts of the scene need no check by the callers. The
// comparison is with the object's own flag, not with whether its parents are active.
void show(const pf::Ref<pf::GameObject>& go, bool on) {
    if (pf::GameObject* g = go.get(); g && g->activeSelf() != on) g->setActive(on);
}

// Looks at direct children only and returns the first match, or null when there is none.
pf::GameObject* childNamed(pf::GameObject& parent, std::string_view name) {
    for (pf::Transform* ch : parent.transform().children())
        if (ch->gameObject().name == name) return &ch->gameObject();
    return nullptr;
}

}  // namespace

// ---- state

void AIManager::setCurrentState(AIState s) {
    // All three poses are cleared before one is set, so at most one is on. Without a pet
    // controller the Mic and Voice icons are left alone too, while the state still changes and is
    // still announced.
    if (PlayerAniController* pet = PlayerAni.get()) {
        pet->SetListenState(false);
        pet->SetSpeakState(false);
        pet->SetThinkingState(false);
        show(Voice, false);
        show(Mic, true);
        if (s == AIState::WatingText || s == AIState::WatingAudioToText) {
            pet->SetThinkingState(true);
        } else if (s == AIState::Speaking) {
            pet->SetSpeakState(true);
            show(Voice, true);
            show(Mic, false);
        } else if (s == AIState::Record) {
            pet->SetListenState(true);
        }
    }
    if (s != state_) pf::log::trace("chat state {}", aiStateName(s));
    // Stored before the listeners run, so they already read the new state. They are called even
    // when the state is the same as before; only the trace line is skipped then.
    state_ = s;
    StateChanged.invoke(s);
}

// ---- start and frame

void AIManager::start() {
    // References that are already set win; the children are searched only for those left empty.
    if (pf::GameObject* b = ButtonTalking.get()) {
        if (!Mic) Mic = childNamed(*b, "Mic");
        if (!Voice) Voice = childNamed(*b, "Voice");
    }
    InitPrompt();
}

void AIManager::InitPrompt() {
    // The authored terms are the ready texts.
    for (PromptArray& set : Prompts) {
        // Both lists are rebuilt from the terms, so a second call does not double them.
        set.Prompt = set.PromptTerm;
        set.Question.clear();
        if (!set.QuestionTerm.empty()) {
            // A missing question falls back to the prompt itself: with three prompts and two
            // questions the result is question 0, question 1, prompt 2. A set without any question
            // terms keeps an empty list, and then SendMessageByPrompt() sends nothing.
            for (size_t i = 0; i < set.PromptTerm.size(); ++i)
                set.Question.push_back(i < set.QuestionTerm.size() ? set.QuestionTerm[i] : set.PromptTerm[i]);
        }
    }
}

void AIManager::onDestroy() {
    // Nothing may answer into a conversation that is gone.
    if (auto* c = AIChat.get()) c->CancelRequest();
    if (auto* a = AIAudio.get()) a->CancelRequest();
    if (pf::Microphone::isRecording(deviceName)) pf::Microphone::end(deviceName);
}

void AIManager::update() {
    // Stop freezes the queue, the scrolling and the idle prompts until RestartChat or
    // StopChat(false) leaves it.
    if (state_ == AIState::Stop) return;
    float dt = world().clock().deltaTime();
    // A client that finished without answering (a reply with no choices, a recording it could
    // not read) must not leave the pet thinking for ever.
    if (state_ == AIState::WatingText && AIChat && !AIChat->busy()) {
        pf::log::warning("AIManager: the chat gave no reply");
        // This relies on the client being busy from the moment it is asked until it has delivered
        // its answer. StopChat also empties the queue, so questions waiting behind the unanswered
        // one go with it.
        StopChat(false);
    } else if (state_ == AIState::WatingAudioToText && AIAudio && !AIAudio->busy()) {
        pf::log::warning("AIManager: the transcription gave no text");
        StopChat(false);
    }
    // The next typed question once the pet has answered (and said) the last.
    if (state_ == AIState::Null && !waiting_.empty() && !(Speaker && Speaker->busy())) {
        std::string next = std::move(waiting_.front());
        waiting_.pop_front();
        show(Info_Thinking, true);
        show(Info_TalkingWating, false);
        show(ButtonTalking, false);
        // Goes straight to ask() because the question's bubble was already added when it was
        // queued; AddChatMessage would show it twice.
        ask(next);
    }
    // Automatic scroll towards the newest bubble.
    if (canAutoMove) {
        pf::ui::ScrollRect* view = currentScroll();
        // A drag or any remaining scroll speed means the user is moving the list, so following
        // stops until the next message.
        if (!view || view->isDragging() || view->velocity != pf::Vec2{0, 0}) {
            canAutoMove = false;
        } else {
            // The position falls by 1 per second, so from 0.5 it takes half a second to reach 0.
            float v = std::max(0.0f, view->verticalNormalizedPosition() - dt);
            view->setVerticalNormalizedPosition(v);
            // Following lasts at least one second from the message, even when 0 is reached sooner,
            // so a list that still grows in that time is followed too.
            if (v <= 0 && world().clock().time() - moveStartTime >= 1) canAutoMove = false;
        }
    }
    // Microphone level for the bars.
    if (state_ == AIState::Record && recording_ && pf::Microphone::isRecording(deviceName)) {
        if (SpectrumVis* bars = Spectrum.get()) {
            int end = pf::Microphone::getPosition(deviceName);
            // Takes the newest ten samples, or fewer at the start: at position 4 it reads samples
            // 0 to 3 and the other bars stay at the 0 just filled in. Spects must have room for
            // ten values.
            int from = std::max(0, end - 10);
            bars->Spects.fill(0);
            recording_->getData(bars->Spects.data(), std::min(10, end - from), from);
        }
    }
    // Idle prompts in the plain pet chat.
    if (!currentExperts.isDefault) return;
    pf::Animator* animator = playerAnimator.get();
    if (!animator) return;
    // Only unbroken idle time counts: one frame in another state or animation starts the 20
    // seconds again.
    if (state_ == AIState::Null && animator->getCurrentStateInfo(0).isTag("Idle")) {
        idleWaitTime += dt;
        if (idleWaitTime > 20) {
            idleWaitTime = 0;
            ShowPrompt();
        }
    } else {
        idleWaitTime = 0;
    }
}

// ---- recording

void AIManager::cancelRequestInFlight() {
    // Cancels only the client whose answer is awaited and leaves state_ as it is; the callers move
    // on to the next state themselves.
    switch (state_) {
        case AIState::WatingText:
            if (auto* c = AIChat.get()) c->CancelRequest();
            break;
        case AIState::WatingAudioToText:
            if (auto* a = AIAudio.get()) a->CancelRequest();
            break;
        default:
            break;
    }
}

// Has to run before the state is changed, because both the cancelling and the speech check read
// the state being left.
void AIManager::stopWhatThePetWasToSay() {
    cancelRequestInFlight();
    // Also a reply still being prepared (its language or voice on the way), not only one playing.
    if (TextToSpeech* s = Speaker.get(); s && (s->busy() || state_ == AIState::Speaking)) s->Stop();
}

void AIManager::StartRecoed() {
    if (state_ == AIState::Stop) return;
    // Talking over the pet stops what it says or was about to say: an answer still on its way
    // would otherwise play over the new recording.
    stopWhatThePetWasToSay();
    // Without a name this clears every pending call, including the timed hiding of the prompt
    // bubble, which is why the panel is hidden directly below.
    cancelInvoke();
    setCurrentState(AIState::Record);
    pf::log::info("Start recording...");
    startRecordTime = world().clock().time();
    // A failed start leaves the state at Record; EndRecord, by the button or by the timer, then
    // brings it back to idle.
    recording_ = pf::Microphone::start(deviceName, loop, recordLength, sampleRate);
    if (!recording_) pf::log::warning("AIManager: the microphone did not start");
    show(Panel_Prompt, false);
    show(Info_TalkingRunning, true);
    // Ends the recording one second before the buffer is full if nobody does it earlier: with a
    // length of 10 it fires after 9 seconds.
    invoke(kEndRecord, static_cast<float>(recordLength - 1));
}

// Called both by name from outside and by the timer. Whichever comes second finds the microphone
// off and the state no longer Record, and does nothing.
void AIManager::EndRecord() {
    if (!pf::Microphone::isRecording(deviceName)) {
        // A microphone that never started still ends the press: back to idle.
        if (state_ == AIState::Record) {
            cancelInvoke(kEndRecord);
            setCurrentState(AIState::Null);
            show(Info_TalkingRunning, false);
            show(ButtonTalking, true);
        }
        return;
    }
    cancelInvoke(kEndRecord);
    // Idle is set first, so each early return below leaves the chat ready for another try.
    setCurrentState(AIState::Null);
    show(Info_TalkingRunning, false);
    // Read while the device is still recording. The value only tells whether anything was
    // captured; it does not trim what is sent.
    int heard = pf::Microphone::getPosition(deviceName);
    pf::Microphone::end(deviceName);
    pf::log::info("Stop recording.");
    // A press shorter than one second is treated as a slip: 0.8 seconds is discarded, 1.2 seconds
    // goes on if samples arrived.
    if (world().clock().time() - startRecordTime < 1 || !recording_ || heard <= 0) {
        show(Info_Thinking, false);
        show(ButtonTalking, true);
        return;
    }
    show(ButtonTalking, false);
    show(Info_TalkingWating, true);
    // The whole buffer, as the recognise operation has always been sent.
    if (!SaveWav::Save(kRecordingFile, *recording_)) {
        show(Info_TalkingWating, false);
        show(ButtonTalking, true);
        return;
    }
    // Set before the request, because SendMessageByAudio accepts a result only in this state,
    // including the error reported right here when there is no client.
    setCurrentState(AIState::WatingAudioToText);
    if (GetOpenAIAudio* audio = AIAudio.get())
        audio->SendRequest(kRecordingFile);
    else
        SendMessageByAudio("no transcription client", true);
}

// ---- messages in

void AIManager::SendMessageByAudio(const std::string& msg, bool isError) {
    // Only the transcription being waited for; a cancelled one reports its abort too.
    if (state_ != AIState::WatingAudioToText) return;
    // The error text gets no bubble: for the user as sender, the error branch of AddChatMessage
    // only brings the talk button back and clears the key.
    if (isError) {
        setCurrentState(AIState::Null);
        AddChatMessage(kUser, msg, true);
        return;
    }
    if (msg.empty()) {
        StopChat(false);
        return;
    }
    // This also stores the text as keyMessage, under which the reply is cached later. Unlike
    // ask(), this path does not look for a cached reply first. The full stop added below goes only
    // to the client, not into the key.
    AddChatMessage(kUser, msg, false);
    setCurrentState(AIState::WatingText);
    if (GetOpenAIChat* chat = AIChat.get()) chat->SendQuestion(msg + ".");
}

void AIManager::SendMessageByPrompt(const std::string& message) {
    if (state_ == AIState::Stop || message.empty()) return;
    // While a question is answered the next waits its turn, shown at once: sent beside it, the
    // first answer would be taken for the second's and the second never answered.
    const bool answering = state_ == AIState::Record || state_ == AIState::WatingText ||
                           state_ == AIState::WatingAudioToText || !waiting_.empty();
    // A filled queue counts even while the state is Null, so a new question cannot overtake the
    // older ones that wait for the pet to finish speaking.
    if (answering) {
        if (!canTakeQuestion()) {
            pf::log::warning("AIManager: {} questions wait already; this one is not taken", waiting_.size());
            return;
        }
        // The bubble is added directly because AddChatMessage would overwrite keyMessage, and the
        // reply now under way would then be cached under the wrong question.
        if (Message* m = addBubble(kUser, message)) m->SetText(message, 0, "");
        waiting_.push_back(message);
        return;
    }
    // No question is open at this point, so at most speech is cut short by the new one.
    stopWhatThePetWasToSay();
    AddChatMessage(kUser, message, false);
    ask(message);
}

void AIManager::ask(const std::string& message) {
    // Needed for questions from the queue, which did not pass through AddChatMessage on their way
    // here.
    keyMessage = message;
    // Comes before the cache lookup because AddChatMessage drops a pet reply in any other state, a
    // cached one included.
    setCurrentState(AIState::WatingText);
    std::string hit = ChatDictionary ? ChatDictionary->HasFuzzyString(message) : std::string();
    // A cached reply takes the same path as one from the client: it is shown, spoken and stored
    // again under the wording just asked. An empty string means there was no hit.
    if (!hit.empty()) {
        AddChatMessage(kPet, hit, false);
        return;
    }
    if (GetOpenAIChat* chat = AIChat.get()) chat->SendQuestion(message + ".");
}

bool AIManager::canTakeQuestion() const {
    return state_ != AIState::Stop && waiting_.size() < kMaxWaitingQuestions;
}

void AIManager::SendMessageByPrompt() {
    if (currentPromptArray < 0 || currentPromptArray >= static_cast<int32_t>(Prompts.size())) return;
    const PromptArray& set = Prompts[static_cast<size_t>(currentPromptArray)];
    // Sends the question belonging to the prompt ShowPrompt chose last; nothing happens when that
    // prompt has none.
    if (currentPromptIndex >= 0 && currentPromptIndex < static_cast<int32_t>(set.Question.size()))
        SendMessageByPrompt(set.Question[static_cast<size_t>(currentPromptIndex)]);
}

// ---- bubbles

pf::GameObject* AIManager::currentList() const {
    // Has to choose by the same flag as currentScroll(), or new bubbles would land in one list
    // while the other is scrolled.
    return currentExperts.isDefault ? ChatList.get() : ExpertList.get();
}

pf::ui::ScrollRect* AIManager::currentScroll() const {
    return currentExperts.isDefault ? ChatScroll.get() : ExpertScroll.get();
}

void AIManager::CheckScrollViewPosition() {
    canAutoMove = true;
    moveStartTime = world().clock().time();
    // A list the user is dragging right now is not pulled away; otherwise update() does the moving
    // from here on.
    if (pf::ui::ScrollRect* view = currentScroll(); view && view->isDragging()) canAutoMove = false;
}

Message* AIManager::addBubble(const std::string& sender, const std::string& msg) {
    pf::log::trace("chat {} {}", sender == kUser ? "user" : "pet", msg);
    // Listeners hear of the message even when there is no list to show it in. The result is null
    // then, and the new bubble otherwise still needs its text from the caller.
    BubbleAdded.invoke(sender, msg);
    pf::GameObject* list = currentList();
    if (!list) return nullptr;
    return &Message::create(world(), *list, sender == kUser ? UserBubble : PetBubble);
}

void AIManager::AddChatMessage(const std::string& sender, const std::string& msg, bool isError) {
    CheckScrollViewPosition();
    if (state_ == AIState::Stop) return;
    if (sender == kUser) {
        if (isError) {
            show(Info_Thinking, false);
            show(Info_TalkingWating, false);
            show(Info_TalkingRunning, false);
            show(ButtonTalking, true);
            keyMessage.clear();
            return;
        }
        show(Info_Thinking, true);
        show(Info_TalkingWating, false);
        show(ButtonTalking, false);
        if (Message* m = addBubble(sender, msg)) m->SetText(msg, 0, "");
        keyMessage = msg;
        return;
    }
    if (sender != kPet) return;
    if (state_ != AIState::WatingText) {
        // The step was cancelled (the chat hidden, a new question): its late answer is dropped.
        pf::log::info("AIManager: a reply nobody waits for is dropped");
        return;
    }
    // Must come before speak(), or it would overwrite any state the speech sets.
    setCurrentState(AIState::Null);
    std::string spoken = msg;
    // Line breaks are removed only from the spoken text; the bubble and the cache keep the
    // original.
    std::erase(spoken, '\n');
    // An error reply is spoken but gets no bubble and is not cached, so a later similar question
    // asks the client again.
    if (!isError) {
        if (Message* m = addBubble(sender, msg)) m->SetText(msg, 2, "");
        if (!keyMessage.empty() && !msg.empty())
            if (CircularDictionary* cache = ChatDictionary.get()) cache->Add(keyMessage, msg);
    } else {
        pf::log::info("AIManager: the pet says the error reply: {}", msg);
    }
    speak(spoken);
    // Cleared only after the reply was cached under it, so no later text can be stored for this
    // question.
    keyMessage.clear();
    show(Info_Thinking, false);
    show(ButtonTalking, true);
}

void AIManager::AddIdleMessage(const std::string& sender, const std::string& msg, const std::string& post,
                               const std::string& sp2, const std::string& spPress) {
    CheckScrollViewPosition();
    if (sender != kPet || state_ == AIState::Stop) return;
    // Any answer still awaited is given up by this: arriving later, it fails the state checks of
    // AddChatMessage and SendMessageByAudio.
    setCurrentState(AIState::Null);
    if (Message* m = addBubble(sender, msg)) {
        // The action picture decides first. Without one, a follow-up text alone selects the second
        // form, and with neither the bubble is plain.
        if (!sp2.empty())
            m->SetText(msg, sp2, spPress, post);
        else if (!post.empty())
            m->SetText(msg, 1, post);
        else
            m->SetText(msg, 0, "");
    }
    speak(msg);
}

void AIManager::speak(const std::string& msg) {
    if (msg.empty()) return;
    if (TextToSpeech* s = Speaker.get()) s->SpeakOut(msg);
}

// Speaks a text outside the conversation: the current step and the queue are dropped, no bubble is
// added, and a stopped chat becomes idle again.
void AIManager::SpeakOut(const std::string& msg) {
    StopChat(false);
    show(Info_Thinking, false);
    show(Info_TalkingWating, false);
    show(Info_TalkingRunning, false);
    show(ButtonTalking, true);
    speak(msg);
}

// Lists the bubbles of the current chat in child order, skipping children that are not messages or
// are already marked as destroyed.
std::vector<const Message*> AIManager::bubbles() const {
    std::vector<const Message*> out;
    if (pf::GameObject* list = currentList())
        for (pf::Transform* ch : list->transform().children())
            if (const Message* m = ch->gameObject().get<Message>(); m && !ch->gameObject().isDestroyed())
                out.push_back(m);
    return out;
}

// ---- prompts

void AIManager::SelectPrompt(const std::string& type) {
    pf::log::info("type == {}", type);
    // An unknown type leaves -1, and ShowPrompt then falls back to the first set. "Normal" is
    // selected without being shown at once, so its prompts come from the idle timer.
    selectPromptArray = -1;
    for (size_t i = 0; i < Prompts.size(); ++i)
        if (Prompts[i].PromptType == type) {
            selectPromptArray = static_cast<int32_t>(i);
            break;
        }
    if (selectPromptArray >= 0 && type != "Normal") ShowPrompt();
}

bool AIManager::promptBubbleShownInList() const {
    pf::GameObject* panel = ChatListPanel.get();
    return panel && panel->activeInHierarchy();
}

void AIManager::ShowPrompt() {
    int32_t setIndex = selectPromptArray >= 0 ? selectPromptArray : (Prompts.empty() ? -1 : 0);
    if (setIndex < 0 || setIndex >= static_cast<int32_t>(Prompts.size())) return;
    currentPromptArray = setIndex;
    const PromptArray& set = Prompts[static_cast<size_t>(setIndex)];
    const int count = static_cast<int>(set.Prompt.size());
    if (count == 0) return;
    int index = 0;
    if (count > 1) {
        // Draws again until the prompt differs from the last one, which is why a single prompt
        // must skip the loop. With two prompts they simply alternate. previousIndex is shared by
        // all sets, so after a change of set it merely rules out the same position.
        do {
            index = world().random().range(0, count);
        } while (index == previousIndex);
    }
    currentPromptIndex = index;
    const std::string& prompt = set.Prompt[static_cast<size_t>(index)];
    // The lists beside the prompts may be shorter. With three prompts and two action names, index
    // 2 gives an empty string.
    auto at = [index](const std::vector<std::string>& v) {
        return index < static_cast<int>(v.size()) ? v[static_cast<size_t>(index)] : std::string();
    };
    if (promptBubbleShownInList()) {
        show(Panel_Prompt, false);
        if (set.HaveAction)
            AddIdleMessage(kPet, prompt, at(set.ActionName), at(set.ActionSpriteNormel), at(set.ActionSpritePress));
        else
            AddIdleMessage(kPet, prompt, at(set.Question), "", "");
    } else {
        // Drops the timer of an earlier prompt. Otherwise a prompt shown 8 seconds after the last
        // would be hidden after 2 seconds instead of 10.
        cancelInvoke(kHidePromptBubble);
        show(Panel_Prompt, true);
        // The upper end is not drawn, just as for the index above, so the trigger is Show_1,
        // Show_2 or Show_3.
        if (pf::Animator* a = PromptAnimator.get())
            a->setTrigger("Show_" + std::to_string(world().random().range(1, 4)));
        invoke(kHidePromptBubble, 10);
        speak(prompt);
    }
    if (pf::ui::Text* t = TextPrompt.get()) t->text = prompt;
    previousIndex = index;
}

void AIManager::HidePromptBubble() {
    show(Panel_Prompt, false);
}

bool AIManager::CurrentPromptHaveAction() const {
    if (currentPromptArray < 0 || currentPromptArray >= static_cast<int32_t>(Prompts.size())) return false;
    return Prompts[static_cast<size_t>(currentPromptArray)].HaveAction;
}

std::string AIManager::CurrentPromptAction() const {
    if (currentPromptArray < 0 || currentPromptArray >= static_cast<int32_t>(Prompts.size())) return {};
    const auto& names = Prompts[static_cast<size_t>(currentPromptArray)].ActionName;
    return currentPromptIndex >= 0 && currentPromptIndex < static_cast<int32_t>(names.size())
               ? names[static_cast<size_t>(currentPromptIndex)]
               : std::string();
}

// ---- stopping

void AIManager::StopChat(bool isStop) {
    // Comes first because it looks at state_ to find the client; after the change at the end it
    // would cancel nothing.
    cancelRequestInFlight();
    switch (state_) {
        case AIState::WatingTextToAudio:
            if (auto* s = Speaker.get()) s->Stop();
            break;
        case AIState::Speaking:
            if (auto* s = Speaker.get()) s->StopSpeak();
            break;
        case AIState::Record:
            // Leaving mid-recording drops the recording.
            cancelInvoke(kEndRecord);
            if (pf::Microphone::isRecording(deviceName)) pf::Microphone::end(deviceName);
            break;
        default:
            break;
    }
    keyMessage.clear();
    if (!waiting_.empty()) pf::log::info("AIManager: {} waiting questions are dropped", waiting_.size());
    waiting_.clear();
    show(Panel_Prompt, false);
    show(Info_Thinking, false);
    show(Info_TalkingWating, false);
    show(Info_TalkingRunning, false);
    show(ButtonTalking, true);
    // Set here as well because setCurrentState touches the two icons only when there is a pet
    // controller.
    show(Mic, true);
    show(Voice, false);
    // After Stop, recordings, typed questions and idle messages are refused until the state is
    // changed again.
    setCurrentState(isStop ? AIState::Stop : AIState::Null);
}

void AIManager::RestartChat() {
    setCurrentState(AIState::Null);
}

void AIManager::ShowChat() {
    // Brings the thinking sign back when the chat is shown again while a reply is still awaited.
    if (state_ == AIState::WatingText) show(Info_Thinking, true);
}

bool AIManager::busy() const {
    auto* chat = AIChat.get();
    auto* audio = AIAudio.get();
    auto* speaker = Speaker.get();
    // The state alone is not enough: it is already Null while a reply is being spoken or a queued
    // question waits for its turn.
    return (state_ != AIState::Null && state_ != AIState::Stop) || !waiting_.empty() || (chat && chat->busy()) ||
           (audio && audio->busy()) || (speaker && speaker->busy());
}

std::string AIManager::dumpState() const {
    nlohmann::json j;
    j["state"] = aiStateName(state_);
    nlohmann::json list = nlohmann::json::array();
    for (const Message* m : bubbles()) list.push_back({{m->fromUser() ? "user" : "pet", m->textMessage}});
    j["bubbles"] = std::move(list);
    return j.dump();
}

}  // namespace pet
