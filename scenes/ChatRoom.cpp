// The chat scene: the chosen pet in its outfit, in its living room, and the chat hub that
// keeps itself across scene loads with the conversation, its clients, the speaker and the chat
// screen: the scrolling bubbles, the talk button (press and hold), the text input, the prompt
// bubble over the pet and the way back.
#include "companion/ChatControl.h"
#include "companion/CircularDictionary.h"
#include "companion/GetOpenAIAudio.h"
#include "companion/GetOpenAIChat.h"
#include "platform/kits/lip_sync.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/Collection.h"
#include "scenes/prefabs/Pets.h"
#include "scenes/prefabs/Rooms.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {
namespace {

pet::PromptArray normalPrompts() {
    pet::PromptArray p;
    p.PromptType = "Normal";
    p.PromptTerm = {"Shall I tell you about the stars?", "Do you want to know why the sky is blue?",
                    "What did you eat today?", "Do you like dogs or cats more?", "Shall we talk about dinosaurs?"};
    p.QuestionTerm = {"Tell me about the stars.", "Why is the sky blue?", "What is good to eat?", "What do dogs like?",
                      "What is a dinosaur?"};
    return p;
}

}  // namespace

void buildChatRoom(pf::Scene& scene) {
    using pet::PlayerAniController;
    namespace w = widgets;

    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    // The pet in the upper half of the screen, above the chat.
    camera.transform().setPosition({0, 0.75f, -3.0f});
    camera.transform().lookAt({0, -0.35f, 0});
    auto& cam = camera.add<pf::Camera>();
    cam.fieldOfView = 60;
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = {0.88f, 0.79f, 0.7f, 1};
    prefabs::livingRoom(scene);

    pf::GameObject& idleSpot = scene.create("PlayerPos");
    idleSpot.transform().setRotation(pf::math::euler(0, 180, 0));
    auto pet = prefabs::husky(scene, {0, 0, 0}, PlayerAniController::SceneType::LivingRoom, &idleSpot);
    prefabs::chosenPet(scene, pet);
    // The reply plays on the voice player; the lip-sync opens the mouth with it.
    auto& lips = pet.root->add<pf::LipSync>();
    lips.source = pet.voice->AudioSouceSet;
    lips.face = pet.controller->BlendShapes;

    // ---- the hub and its working parts
    pf::GameObject& hubObj = scene.create("ChatControl");
    auto& ai = hubObj.add<pet::AIManager>();
    auto& chat = hubObj.add<pet::GetOpenAIChat>();
    auto& audio = hubObj.add<pet::GetOpenAIAudio>();
    auto& cache = hubObj.add<pet::CircularDictionary>();
    auto& speech = hubObj.add<pet::TextToSpeech>();
    auto& bars = hubObj.add<pet::SpectrumVis>();
    auto& panel = hubObj.add<pet::UIChat>();
    (void)panel;
    auto& hub = hubObj.add<pet::ChatControl>();
    chat.manager = ai;
    audio.manager = ai;
    speech.manager = ai;
    ai.AIChat = chat;
    ai.AIAudio = audio;
    ai.Speaker = speech;
    ai.Spectrum = bars;
    ai.ChatDictionary = cache;
    ai.Prompts.push_back(normalPrompts());
    hub._AIManager = ai;
    hub.Speech = speech;

    // ---- the chat screen
    pf::GameObject& chatCanvas = w::canvas(scene, "CanvasChat", 3);
    chatCanvas.transform().setParent(&hubObj.transform(), false);
    hub.AIObjects.push_back(chatCanvas);
    // Everything of the chat screen keeps clear of a notch and of the banner the home scene
    // leaves up.
    pf::GameObject& canvas = w::area(scene, chatCanvas);

    // The prompt bubble over the pet (while the list is closed).
    pf::GameObject& prompt = w::rect(scene, canvas, "Panel_Prompt", {0.5f, 1}, {220, -330}, {560, 200});
    prompt.add<pf::ui::Image>().sprite = "bubble";
    auto& promptText = w::label(scene, prompt, "TextPrompt", {0.5f, 0.5f}, {0, 0}, {560, 180}, "", 40);
    promptText.raycastTarget = false;
    prompt.setActive(false);
    ai.Panel_Prompt = prompt;
    ai.TextPrompt = promptText;
    hub.Panel_Prompt = prompt;

    // The chat list in the lower half.
    pf::GameObject& chatPanel = w::rect(scene, canvas, "Panel_Chat", {0.5f, 0}, {0, 800}, {1040, 760});
    chatPanel.add<pf::ui::Image>().sprite = "panel";
    pf::GameObject& view = w::rect(scene, chatPanel, "ChatScroll", {0.5f, 0.5f}, {0, 0}, {1000, 720});
    auto& scroll = view.add<pf::ui::ScrollRect>();
    scroll.horizontal = false;
    view.add<pf::ui::Image>().sprite = "panel_inner";
    pf::GameObject& content = scene.create("ChatList", &view);
    content.layer = view.layer;
    auto& contentRect = content.add<pf::ui::UIRect>();
    contentRect.anchorMin = {0, 1};
    contentRect.anchorMax = {1, 1};
    contentRect.pivot = {0.5f, 1};
    contentRect.sizeDelta = {0, 0};
    scroll.content = contentRect;
    ai.ChatList = content;
    ai.ChatScroll = scroll;
    ai.ChatListPanel = chatPanel;
    ai.UserBubble.listWidth = ai.PetBubble.listWidth = 1000;
    hub.Panel_Chat = chatPanel;

    // The talk button with its two icons and the three indicators above it.
    pf::GameObject& talk = w::rect(scene, canvas, "ButtonTalking", {0.5f, 0}, {0, 300}, {220, 220});
    auto& talkImage = talk.add<pf::ui::Image>();
    talkImage.sprite = "button";
    auto& talkButton = talk.add<pf::ui::Button>();
    talkButton.targetGraphic = talkImage;
    talk.add<pet::TalkButton>().manager = ai;
    w::label(scene, talk, "Mic", {0.5f, 0.5f}, {0, 0}, {200, 200}, "Hold to talk", 34).raycastTarget = false;
    pf::GameObject& voiceIcon =
        w::label(scene, talk, "Voice", {0.5f, 0.5f}, {0, 0}, {200, 200}, "Speaking", 34).gameObject();
    voiceIcon.get<pf::ui::Text>()->raycastTarget = false;
    voiceIcon.setActive(false);
    ai.ButtonTalking = talk;
    auto indicator = [&](const char* name, const char* text) -> pf::GameObject& {
        pf::GameObject& g = w::rect(scene, canvas, name, {0.5f, 0}, {0, 300}, {600, 160});
        g.add<pf::ui::Image>().sprite = "bubble";
        w::label(scene, g, "Label", {0.5f, 0.5f}, {0, 0}, {560, 140}, text, 40).raycastTarget = false;
        g.setActive(false);
        return g;
    };
    ai.Info_Thinking = indicator("Info_Thinking", "Thinking...");
    ai.Info_TalkingWating = indicator("Info_TalkingWating", "Listening...");
    pf::GameObject& running = w::rect(scene, canvas, "Info_TalkingRunning", {0.5f, 0}, {0, 440}, {400, 80});
    running.setActive(false);
    ai.Info_TalkingRunning = running;
    for (int i = 0; i < 5; ++i) {
        pf::GameObject& bar = w::rect(scene, running, "Bar" + std::to_string(i), {0.5f, 0.5f},
                                      {static_cast<float>(i - 2) * 60, 0}, {40, 60});
        bar.add<pf::ui::Image>().sprite = "button";
        bars.cubes.push_back(bar);
    }

    // The text input and its send button at the bottom.
    pf::GameObject& inputPanel = w::rect(scene, canvas, "InputPanel", {0.5f, 0}, {0, 100}, {1040, 140});
    inputPanel.add<pf::ui::Image>().sprite = "panel";
    pf::GameObject& fieldObj = w::rect(scene, inputPanel, "InputField", {0, 0.5f}, {400, 0}, {780, 110});
    fieldObj.add<pf::ui::Image>().sprite = "field";
    auto& field = fieldObj.add<pf::ui::InputField>();
    field.placeholder = "Type a message";
    field.fontSize = 40;
    field.characterLimit = 200;
    // Shown while the field refuses more: what does not fit is refused from a whole word.
    pf::GameObject& full = w::rect(scene, fieldObj, "LimitNotice", {1, 0.5f}, {-100, 0}, {180, 80});
    auto& fullImage = full.add<pf::ui::Image>();
    fullImage.sprite = "button";
    fullImage.color = {0.75f, 0.2f, 0.15f, 0.9f};
    fullImage.raycastTarget = false;
    auto& fullText = w::label(scene, full, "Label", {0.5f, 0.5f}, {0, 0}, {180, 80}, "Too long", 34);
    fullText.color = {1, 1, 1, 1};
    fullText.raycastTarget = false;
    full.setActive(false);
    field.limitNotice = full;
    auto& input = inputPanel.add<pet::ChatInput>();
    input.field = field;
    w::button(scene, inputPanel, "ButtonSend", {1, 0.5f}, {-120, 0}, {200, 110}, "Send")
        .onClick.bind(input, "SendTyped");
    auto& keyboard = inputPanel.add<pet::ChatViewAdaptMobileKeyBoard>();
    keyboard._inputField = field;
    keyboard._inputPanel = inputPanel.get<pf::ui::UIRect>();
    // This build runs with a physical keyboard: nothing to keep clear of.
    keyboard.platform = pet::ChatViewAdaptMobileKeyBoard::Platform::None;
    field.onEndEdit.bind(input, "OnEndEdit", std::string());
    field.onEndEdit.bind(keyboard, "OnEndEdit", std::string());

    // Back to the room, and the list's show and hide.
    pf::GameObject& group = w::rect(scene, canvas, "ButtonGroup", {0, 1}, {0, 0}, {10, 10});
    w::button(scene, canvas, "BackGameScene", {0, 1}, {110, -110}, {160, 120}, "Back")
        .onClick.bind(hub, "BackGameScene");
    w::button(scene, canvas, "HideChatPanel", {1, 1}, {-130, -110}, {200, 120}, "Hide")
        .onClick.bind(panel, "HideChatPanel");
    w::button(scene, canvas, "ShowChatPanel", {1, 1}, {-130, -250}, {200, 120}, "Chat")
        .onClick.bind(panel, "ShowChatPanel");
    hub.ButtonGroup = group;
}

}  // namespace scenes
