/*
 * Turns taps, typed text and scene changes into calls on the conversation controller. The hub
 * survives scene loads: awake keeps one per world and subscribes to the scene events, a load of
 * the chat scene wires controller and speaker to the pet found there, and a load of another scene
 * stops the conversation. Spoken bubbles, prompts sent with a text and prompt actions share one
 * step counter that may put an interstitial in front. TalkButton goes straight to the controller,
 * and the keyboard component only moves the input panel.
 */
#include "companion/ChatControl.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/MobileAdsManager.h"
#include "companion/registration_internal.h"
#include "pethome/PlayerAniController.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/kits/lip_sync.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "progress/SceneNames.h"

namespace pet {

// The cast picks the overload that takes a string, since the bare name SendMessageByPrompt would
// be ambiguous.
void registerChatControlOperations() {
    static const pf::Methods<ChatControl> kHubMethods{
        "ChatControl",
        {{"SpeakByMessage", &ChatControl::SpeakByMessage},
         {"SendMessageByPrompt", static_cast<void (ChatControl::*)(std::string)>(&ChatControl::SendMessageByPrompt)},
         {"PlayActionByPrompt", &ChatControl::PlayActionByPrompt},
         {"SelectPromptType", &ChatControl::SelectPromptType},
         {"SetEmotion", &ChatControl::SetEmotion},
         {"HideChat", &ChatControl::HideChat},
         {"ShowChat", &ChatControl::ShowChat},
         {"BackGameScene", &ChatControl::BackGameScene}}};
    static const pf::Methods<UIChat> kPanelMethods{"UIChat",
                                                   {{"ShowChatPanel", &UIChat::ShowChatPanel},
                                                    {"HideChatPanel", &UIChat::HideChatPanel},
                                                    {"PlayAction", &UIChat::PlayAction}}};
    static const pf::Methods<ChatInput> kInputMethods{
        "ChatInput", {{"SendTyped", &ChatInput::SendTyped}, {"OnEndEdit", &ChatInput::OnEndEdit}}};
    static const pf::Methods<ChatViewAdaptMobileKeyBoard> kKeyboardMethods{
        "ChatViewAdaptMobileKeyBoard", {{"OnEndEdit", &ChatViewAdaptMobileKeyBoard::OnEndEdit}}};
}

// ---- ChatControl

void ChatControl::awake() {
    // A hub of another world (a second engine, a test) is not this world's duplicate.
    if (Instance && Instance != this && &Instance->world() == &world()) {
        // The hub of an earlier visit is kept; this copy goes with everything it holds.
        duplicate_ = true;
        // duplicate_ is already set here, so start and onDestroy of this copy do nothing: it has
        // subscribed to no event and must not touch the kept hub.
        world().destroy(gameObject());
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(gameObject());
    pf::SceneManager& scenes = pf::sceneManager();
    loadedId_ = scenes.sceneLoaded.add([this](const std::string& name) { onSceneLoaded(name); });
    changedId_ = scenes.activeSceneChanged.add(
        [this](const std::string& from, const std::string& to) { onActiveSceneChanged(from, to); });
}

void ChatControl::start() {
    if (duplicate_) return;
    showWorkingObjects(true);
    if (auto* panel = gameObject().get<UIChat>()) {
        panel->Panel_Chat = Panel_Chat;
        panel->Panel_Prompt = Panel_Prompt;
        panel->ButtonGroup = ButtonGroup;
    }
    // Started by a load that already reported (a scene opened at start-up): connect now.
    if (!loadSeen_ && pf::sceneManager().activeSceneName() == kChatScene) onSceneLoaded(kChatScene);
}

void ChatControl::onDestroy() {
    if (duplicate_) return;
    pf::SceneManager& scenes = pf::sceneManager();
    scenes.sceneLoaded.remove(loadedId_);
    scenes.activeSceneChanged.remove(changedId_);
    // A closedId_ other than 0 means a bubble still waits for the ad to close; that callback
    // captures this hub and must not outlive it.
    if (auto* ads = MobileAdsManager::Instance; ads && closedId_) ads->InterstitialClosed.remove(closedId_);
    // The hub of another world may have taken Instance over in awake, so it is cleared only while
    // it still points here.
    if (Instance == this) Instance = nullptr;
}

void ChatControl::showWorkingObjects(bool on) {
    for (auto& o : AIObjects)
        if (pf::GameObject* g = o.get(); g && g->activeSelf() != on) g->setActive(on);
}

void ChatControl::onSceneLoaded(const std::string& name) {
    loadSeen_ = true;
    pf::log::info("Load Scene: {}", name);
    AIManager* ai = _AIManager.get();
    if (name != kChatScene) {
        if (ai) ai->StopChat(true);
        // The chat's screen stays with the hub but is not shown over other scenes.
        showWorkingObjects(false);
        return;
    }
    showWorkingObjects(true);
    connectPet();
    if (ai && ai->CurrentState() == AIState::Stop) ai->setCurrentState(AIState::Null);
}

void ChatControl::onActiveSceneChanged(const std::string&, const std::string&) {
    if (pf::GameObject* p = Panel_Prompt.get()) p->setActive(false);
}

void ChatControl::connectPet() {
    AIManager* ai = _AIManager.get();
    PlayerAniController* pet = world().findObjectOfType<PlayerAniController>();
    if (!pet) {
        pf::log::warning("ChatControl: the chat scene has no pet");
        return;
    }
    // The chat speaks for the pet; its own repetition of what it hears stays quiet here.
    if (auto* voice = pet->gameObject().get<RepeatStateMachine>()) voice->setEnabled(false);
    // The speaker has to play through the source the lip sync reads, or the mouth would not follow
    // the speech; so lips->source, when set, wins over the pet's AudioSet.
    pf::AudioSource* output = pet->AudioSet.get();
    if (auto* lips = pet->gameObject().get<pf::LipSync>()) {
        lips->analyser = &TextToSpeech::CalcSimpleMaxPeakValue;
        if (lips->source) output = lips->source.get();
    }
    if (ai) {
        ai->PlayerAni = *pet;
        ai->playerAnimator =
            pet->playerAni ? pet->playerAni : pf::Ref<pf::Animator>(pet->gameObject().get<pf::Animator>());
    }
    if (TextToSpeech* speech = Speech.get()) speech->_AudioSource = output;
}

// Each call raises the count, so call it once per step and ahead of interstitialReady(): a due
// step without a ready ad is used up, not postponed. Counts of 0, 1, 2, 3, 4 before the step give
// no, no, yes, no, yes.
bool ChatControl::stepDue() {
    int32_t before = adsCount++;
    return before == 2 || before == 4;
}

// True implies that Instance is not null, which is why the callers then use it without a check of
// their own.
bool ChatControl::interstitialReady() const {
    MobileAdsManager* ads = MobileAdsManager::Instance;
    return ads && ads->IsInterstitialReady();
}

void ChatControl::SpeakByMessage(std::string msg) {
    AIManager* ai = _AIManager.get();
    if (!ai) return;
    if (stepDue() && interstitialReady()) {
        MobileAdsManager* ads = MobileAdsManager::Instance;
        // The text is kept in a member because the callback may run long after this call has
        // returned. Another due step before the close replaces both text and subscription, so only
        // the latest bubble is spoken.
        speakMessage = msg;
        if (closedId_) ads->InterstitialClosed.remove(closedId_);
        closedId_ = ads->InterstitialClosed.add([this] {
            if (auto* a = MobileAdsManager::Instance) a->InterstitialClosed.remove(closedId_);
            closedId_ = 0;
            if (AIManager* m = _AIManager.get()) m->SpeakOut(speakMessage);
        });
        // Read before the call to see whether it moves. From 0 to 1 the new value is odd and the
        // text waits for the close; from 1 to 2 it is even and the text is spoken at once.
        int32_t shown = ads->showInterstitalNum;
        ads->ShowInterstitialAds("");
        // A product that shows only every second ready interstitial skipped this one: no close
        // will come, so the bubble is spoken now instead of never.
        if (ads->showInterstitalNum != shown && ads->showInterstitalNum % 2 == 0) {
            ads->InterstitialClosed.remove(closedId_);
            closedId_ = 0;
            ai->SpeakOut(speakMessage);
        }
        return;
    }
    ai->SpeakOut(msg);
}

void ChatControl::SendMessageByPrompt(std::string msg) {
    if (stepDue() && interstitialReady()) MobileAdsManager::Instance->ShowInterstitialAds("");
    if (AIManager* ai = _AIManager.get()) ai->SendMessageByPrompt(msg);
}

// The action branch goes through PlayActionByPrompt and so counts as a step; the other branch
// calls the controller directly and does not.
void ChatControl::SendMessageByPrompt() {
    AIManager* ai = _AIManager.get();
    if (!ai) return;
    if (ai->CurrentPromptHaveAction())
        PlayActionByPrompt(ai->CurrentPromptAction());
    else
        ai->SendMessageByPrompt();
}

void ChatControl::PlayActionByPrompt(std::string actionName) {
    if (stepDue() && interstitialReady()) MobileAdsManager::Instance->ShowInterstitialAds("");
    if (auto* panel = gameObject().get<UIChat>()) panel->PlayAction(actionName);
}

void ChatControl::SelectPromptType(std::string type) {
    pf::log::info("SelectPromptType = {}", type);
    if (AIManager* ai = _AIManager.get()) ai->SelectPrompt(type);
}

void ChatControl::SetEmotion(std::string _emotion) {
    pf::log::info("====={}", _emotion);
    // Keeps only whether a mood was picked: "happy" sets the flag, "normal" clears it.
    // selectEmotionSet() reports it to the chat client; currentEmotion is not changed.
    if (AIManager* ai = _AIManager.get()) ai->selectEmotion = _emotion != "normal";
}

void ChatControl::HideChat() {
    if (AIManager* ai = _AIManager.get()) ai->StopChat(false);
}

void ChatControl::ShowChat() {
    if (AIManager* ai = _AIManager.get()) ai->ShowChat();
}

void ChatControl::BackGameScene() {
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        ads->HideBannerAds();
        // With an ads manager the target scene is handed to it and this method loads nothing
        // itself; the direct load below is for runs without one.
        ads->ShowInterstitialAds(sceneNames::LivingRoom_Scene.str());
        return;
    }
    pf::sceneManager().loadScene(sceneNames::LivingRoom_Scene);
}

std::string ChatControl::dumpState() const {
    return nlohmann::json{{"adsCount", adsCount}}.dump();
}

// ---- UIChat

void UIChat::ShowChatPanel() {
    if (pf::GameObject* p = Panel_Chat.get()) p->setActive(true);
    if (ChatControl* hub = ChatControl::Instance) hub->ShowChat();
}

void UIChat::HideChatPanel() {
    if (pf::GameObject* p = Panel_Chat.get()) p->setActive(false);
}

void UIChat::PlayAction(std::string actionName) {
    pf::log::info("UIChat: action {}", actionName);
}

// ---- TalkButton

void TalkButton::start() {
    if (!button) button = gameObject().get<pf::ui::Button>();
    if (!manager) manager = world().findObjectOfType<AIManager>();
}

// Polls the button and acts only on a change, so a hold of many frames gives one StartRecoed and
// one EndRecord.
void TalkButton::update() {
    pf::ui::Button* b = button.get();
    bool pressed = b && b->isPressed();
    if (pressed == held_) return;
    // Stored before the calls below: if EndRecord hides this button, onDisable would otherwise
    // find held_ still true and end the recording a second time.
    held_ = pressed;
    if (AIManager* m = manager.get()) {
        if (pressed)
            m->StartRecoed();
        else
            m->EndRecord();
    }
}

void TalkButton::onDisable() {
    // The button hides itself once a recording is sent; that release was already handled, and
    // a hold cut short by the hiding ends the recording as a release would.
    if (held_) {
        held_ = false;
        if (AIManager* m = manager.get()) m->EndRecord();
    }
}

// ---- ChatInput

void ChatInput::SendTyped() {
    pf::ui::InputField* f = field.get();
    if (!f) return;
    // Spaces and line feeds are stripped from the end but only spaces from the front: "  hi \n"
    // becomes "hi". A text of spaces alone ends up empty and is not sent.
    std::string text = f->text();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    size_t lead = text.find_first_not_of(' ');
    text = lead == std::string::npos ? std::string() : text.substr(lead);
    if (text.empty()) return;
    ChatControl* hub = ChatControl::Instance;
    // With questions already waiting their turn the text stays in the field, to send later.
    if (AIManager* ai = hub ? hub->_AIManager.get() : nullptr; ai && !ai->canTakeQuestion()) return;
    f->setText("");
    if (hub) hub->SendMessageByPrompt(text);
}

void ChatInput::OnEndEdit(std::string) {
    // Leaving the field by a tap elsewhere keeps the text; Return sends it.
    if (pf::input().getKeyDown(pf::Key::Return)) SendTyped();
}

// ---- ChatViewAdaptMobileKeyBoard

void ChatViewAdaptMobileKeyBoard::start() {
    if (pf::ui::UIRect* panel = _inputPanel.get()) {
        startY_ = panel->anchoredPosition.y;
        // Keyboard heights come in screen pixels, while the panel moves in canvas units. A canvas
        // 1600 high on a screen of 2000 pixels gives 0.8, so a keyboard of 500 pixels raises the
        // panel by 400. Without a canvas or a screen height the factor stays 1.
        if (pf::ui::Canvas* c = panel->canvas(); c && pf::screen().height > 0)
            canvasPerPixel_ = c->size().y / static_cast<float>(pf::screen().height);
    }
}

void ChatViewAdaptMobileKeyBoard::place(float raise) {
    if (pf::ui::UIRect* panel = _inputPanel.get()) panel->anchoredPosition.y = startY_ + raise;
}

void ChatViewAdaptMobileKeyBoard::update() {
    pf::ui::InputField* field = _inputField.get();
    pf::ui::UIRect* panel = _inputPanel.get();
    if (!field || !panel) return;
    if (field->isFocused()) {
        switch (platform) {
            case Platform::Android: {
                float height = keyboardPixels * canvasPerPixel_;
                // Smaller changes are ignored. lastHeight_ starts at 0, so a focused field whose
                // keyboard has yet to open keeps its focus; only a fall back to 0 after a rise
                // reaches deactivate().
                if (std::abs(height - lastHeight_) >= 1.1f) {
                    lastHeight_ = height;
                    place(height);
                    if (height == 0) field->deactivate();
                }
                break;
            }
            case Platform::IPhone:
                panel->anchoredPosition.y = keyboardPixels * canvasPerPixel_;
                break;
            case Platform::Other:
                place(300);
                break;
            case Platform::None:
                break;
        }
    } else if (platform == Platform::Android && std::abs(panel->anchoredPosition.y - startY_) > 1) {
        place(0);
    }
}

void ChatViewAdaptMobileKeyBoard::OnEndEdit(std::string) {
    place(0);
    // Has to go back to 0 together with the panel: if it stayed at 400, a keyboard reopening at
    // 400 would count as no change and the panel would stay down.
    lastHeight_ = 0;
}

}  // namespace pet
