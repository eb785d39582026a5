#pragma once
// A chat bubble: its text over a background of three parts (back, middle, front) and three
// optional buttons (replay the voice, post the question, play the action). Bubbles are built in
// code under a message list; the chat screen wires their buttons to its hub.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace pet {

class Message : public pf::Component {
public:
    pf::Ref<pf::ui::Text> text;
    pf::Ref<pf::ui::UIRect> back, middle, front;
    pf::Ref<pf::GameObject> ButtonVoice, ButtonPost, ButtonAction;
    float BgWidth = 280;
    float MaxTextWidth = 280;
    float AddWidth = 20;
    float AddHeight = 20;
    float FixedHeight = 0;
    std::string textMessage;
    std::string textQuestion;

    // type 2: with the replay button; 1: with the question button; 0: no button changes.
    void SetText(const std::string& newText, int32_t type, const std::string& question);
    // With the action button showing the two images; `action` is the action's name.
    void SetText(const std::string& newText, const std::string& sprite, const std::string& spritePress,
                 const std::string& action);

    // The bubble's buttons: to the chat hub.
    void ReplayVoice();
    void PostQuestion();
    void PlayAction();

    float height() const { return height_; }
    bool fromUser() const { return fromUser_; }
    std::string dumpState() const override;

    struct Style {
        bool user = false;       // the user's bubbles sit on the right
        std::string sprite;      // the bubble's background
        float listWidth = 1000;  // the list's width in canvas units
        int fontSize = 40;
    };
    // A bubble at the end of `list` (the scroll view's content), laid out by SetText later.
    static Message& create(pf::World& world, pf::GameObject& list, const Style& style);

private:
    void layout();
    float height_ = 0;
    bool fromUser_ = false;
};

}  // namespace pet
