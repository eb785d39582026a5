#pragma once
// The chat screen's long-lived hub: owns the conversation controller and the speaker, connects
// them to the pet each time the chat scene loads, suspends the conversation while another scene
// is shown, turns the bubbles' buttons into conversation steps and shows an interstitial on the
// third and fifth of them. Beside it: the chat panel, the talk button's press and hold, the
// typed-message entry and the text input kept above the on-screen keyboard.
#include <cstdint>
#include <string>
#include <vector>

#include "companion/AIManager.h"
#include "companion/TextToSpeech.h"
#include "platform/core/component.h"
#include "platform/ui/ui.h"

namespace pet {

class ChatControl : public pf::Component {
public:
    static inline ChatControl* Instance = nullptr;
    static constexpr const char* kChatScene = "ChatRoom";

    pf::Ref<AIManager> _AIManager;
    pf::Ref<TextToSpeech> Speech;
    pf::Ref<pf::Component> _Story, _Experts;  // the story reader and the expert panel, when present
    pf::Ref<pf::GameObject> Panel_Chat, Panel_Prompt, ButtonGroup;
    std::vector<pf::Ref<pf::GameObject>> AIObjects;
    int32_t adsCount = 0;
    std::string speakMessage;

    void SpeakByMessage(std::string msg);
    void SendMessageByPrompt(std::string msg);
    void SendMessageByPrompt();
    void PlayActionByPrompt(std::string actionName);
    void SelectPromptType(std::string type);
    void SetEmotion(std::string _emotion);
    void HideChat();
    void ShowChat();
    void BackGameScene();

    std::string dumpState() const override;

private:
    void awake() override;
    void start() override;
    void onDestroy() override;

    // True when this step is the third or the fifth (counted before adding).
    bool stepDue();
    bool interstitialReady() const;
    void onSceneLoaded(const std::string& name);
    void onActiveSceneChanged(const std::string& from, const std::string& to);
    void connectPet();
    void showWorkingObjects(bool on);

    bool duplicate_ = false;
    bool loadSeen_ = false;
    uint64_t loadedId_ = 0, changedId_ = 0, closedId_ = 0;
};

// The chat panel: the hub hands it its parts at start. Showing and hiding the list and playing
// an action chosen from a prompt have no visible effect of their own in this game.
class UIChat : public pf::Component {
public:
    pf::Ref<pf::GameObject> Panel_Chat, Panel_Prompt, ButtonGroup;

    void ShowChatPanel();
    void HideChatPanel();
    void PlayAction(std::string actionName);
};

// Press and hold: the talk button records while it is held.
class TalkButton : public pf::Component {
public:
    pf::Ref<pf::ui::Button> button;  // this object's when unset
    pf::Ref<AIManager> manager;

private:
    void start() override;
    void update() override;
    void onDisable() override;
    bool held_ = false;
};

// The typed message: Return in the field or the send button passes its text to the hub.
class ChatInput : public pf::Component {
public:
    pf::Ref<pf::ui::InputField> field;

    void SendTyped();
    void OnEndEdit(std::string text);
};

// Keeps the text input's panel above the on-screen keyboard while the field has the focus.
class ChatViewAdaptMobileKeyBoard : public pf::Component {
public:
    // None: no on-screen keyboard (the desktop, headless runs): the panel stays where it is.
    enum class Platform { Android, IPhone, Other, None };

    pf::Ref<pf::ui::InputField> _inputField;
    pf::Ref<pf::ui::UIRect> _inputPanel;
    Platform platform = Platform::Other;
    // The keyboard's height in screen pixels as the device reports it (Android's visible
    // frame, iOS's keyboard area); 0 when it is closed.
    float keyboardPixels = 0;

    void OnEndEdit(std::string text);

private:
    void start() override;
    void update() override;
    void place(float raise);

    float startY_ = 0;
    float lastHeight_ = 0;
    float canvasPerPixel_ = 1;
};

}  // namespace pet
