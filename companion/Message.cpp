/*
 * Builds chat bubbles as trees of UI objects, sizes them to their text and stacks them in their
 * list. create makes the parts and hidden buttons but leaves the bubble without a height; SetText
 * then stores the text, chooses the buttons and calls layout, which measures the text, sizes the
 * parts and restacks the whole list. A button press reaches the bubble by method name and is
 * passed on to the chat hub with the stored text or question.
 */
#include "companion/Message.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "companion/ChatControl.h"
#include "companion/registration_internal.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"

namespace pet {

// The names here are the ones the constants below look up and the buttons bind to, so a renamed
// method must change in both places. The table is a local static: built on the first call and kept
// until the program ends.
void registerMessageOperations() {
    static const pf::Methods<Message> kMethods{"Message",
                                               {{"ReplayVoice", &Message::ReplayVoice},
                                                {"PostQuestion", &Message::PostQuestion},
                                                {"PlayAction", &Message::PlayAction}}};
}

// Bound by code when a bubble is made; declared so a misspelling is found without making one.
static const auto kReplayVoice = pf::MethodName::of<Message>("ReplayVoice");
static const auto kPostQuestion = pf::MethodName::of<Message>("PostQuestion");
static const auto kPlayAction = pf::MethodName::of<Message>("PlayAction");

namespace {

constexpr float kGap = 24;         // between bubbles
constexpr float kButtonSize = 80;  // the replay, question and action buttons

// Does nothing for an unset or vanished object, and calls setActive only on a real change.
void show(const pf::Ref<pf::GameObject>& go, bool on) {
    if (pf::GameObject* g = go.get(); g && g->activeSelf() != on) g->setActive(on);
}

// The list's content grows downwards from its top; its bubbles stack in creation order.
void restack(pf::GameObject& list) {
    // y is the distance from the list's top to the next free place. Bubbles 100 and 140 high land
    // at -24 and -148, and the content becomes 312 high, with a gap at both ends.
    float y = kGap;
    for (pf::Transform* ch : list.transform().children()) {
        pf::GameObject& go = ch->gameObject();
        Message* m = go.get<Message>();
        auto* r = go.get<pf::ui::UIRect>();
        // Children that are no bubbles, or are already being destroyed, take up no room.
        if (!m || !r || go.isDestroyed()) continue;
        r->anchoredPosition.y = -y;
        y += m->height() + kGap;
    }
    if (auto* content = list.get<pf::ui::UIRect>()) content->sizeDelta.y = y;
}

}  // namespace

// The side decides anchors, pivots and offsets alike: x is 1 for the user's right-hand bubbles and
// 0 for the pet's. The caller gets a bubble of height 0 and has to call SetText before it takes
// its proper place.
Message& Message::create(pf::World& world, pf::GameObject& list, const Style& style) {
    pf::GameObject& go = world.create(style.user ? "BubbleMe" : "BubblePet", &list);
    go.layer = list.layer;
    auto& rect = go.add<pf::ui::UIRect>();
    // Pinned to the list's top, on the user's side or the pet's.
    rect.anchorMin = rect.anchorMax = {style.user ? 1.0f : 0.0f, 1};
    rect.pivot = {style.user ? 1.0f : 0.0f, 1};
    rect.anchoredPosition = {style.user ? -30.0f : 30.0f, 0};
    Message& m = go.add<Message>();
    m.fromUser_ = style.user;
    // For a list 1000 wide the bubble is 700 and its text at most 620; with AddWidth the body
    // reaches 668 and so stays inside the bubble.
    m.BgWidth = style.listWidth * 0.7f;
    m.MaxTextWidth = style.listWidth * 0.62f;
    m.AddWidth = 48;
    m.AddHeight = 40;

    auto part = [&](const char* name, pf::Vec2 pivot) -> pf::ui::UIRect& {
        pf::GameObject& p = world.create(name, &go);
        p.layer = go.layer;
        auto& r = p.add<pf::ui::UIRect>();
        r.anchorMin = r.anchorMax = {style.user ? 1.0f : 0.0f, 1};
        r.pivot = pivot;
        return r;
    };
    // The back part is the bubble's hit area, the middle and front its visible body.
    m.back = part("Back", {style.user ? 1.0f : 0.0f, 1});
    pf::ui::UIRect& middle = part("Middle", {style.user ? 1.0f : 0.0f, 1});
    auto& bg = middle.gameObject().add<pf::ui::Image>();
    bg.sprite = style.sprite;
    // Only visible, so it takes no pointer hits; the text below is set the same way.
    bg.raycastTarget = false;
    m.middle = middle;
    m.front = part("Front", {style.user ? 1.0f : 0.0f, 1});

    pf::GameObject& textObj = world.create("Text", &m.front->gameObject());
    textObj.layer = go.layer;
    auto& tr = textObj.add<pf::ui::UIRect>();
    tr.stretch();
    auto& text = textObj.add<pf::ui::Text>();
    text.fontSize = style.fontSize;
    text.alignment = pf::ui::Text::Alignment::MiddleLeft;
    text.raycastTarget = false;
    m.text = text;

    auto button = [&](const char* name, const char* sprite, const pf::MethodName& op,
                      const char* caption) -> pf::GameObject& {
        pf::GameObject& b = world.create(name, &go);
        b.layer = go.layer;
        auto& r = b.add<pf::ui::UIRect>();
        // Anchored to the bubble's bottom edge, so the button stays there when layout changes the
        // height. All three buttons get the same place.
        r.anchorMin = r.anchorMax = {style.user ? 1.0f : 0.0f, 0};
        r.pivot = {style.user ? 1.0f : 0.0f, 0};
        r.anchoredPosition = {style.user ? -20.0f : 20.0f, 10};
        r.sizeDelta = {kButtonSize * 2, kButtonSize};
        auto& img = b.add<pf::ui::Image>();
        img.sprite = sprite;
        auto& btn = b.add<pf::ui::Button>();
        btn.targetGraphic = img;
        // Bound by name to this bubble, so the press arrives at the Message that owns the button.
        btn.onClick.bind(m, op.str());
        pf::GameObject& label = world.create("Label", &b);
        label.layer = b.layer;
        // Right of the button's symbol.
        auto& lr = label.add<pf::ui::UIRect>();
        lr.stretch();
        // The label is 48 narrower than the button and moved 24 to the right, which leaves the
        // left side to the symbol.
        lr.sizeDelta.x = -kButtonSize * 0.6f;
        lr.anchoredPosition.x = kButtonSize * 0.3f;
        auto& t = label.add<pf::ui::Text>();
        t.text = caption;
        t.fontSize = 30;
        t.alignment = pf::ui::Text::Alignment::MiddleCenter;
        t.raycastTarget = false;
        // Hidden until SetText asks for it.
        b.setActive(false);
        return b;
    };
    m.ButtonVoice = button("ButtonVoice", "voice", kReplayVoice, "Replay");
    m.ButtonPost = button("ButtonPost", "question", kPostQuestion, "Ask");
    m.ButtonAction = button("ButtonAction", "action", kPlayAction, "Do it");
    return m;
}

// Types 1 and 2 each show one button and hide the other, since both sit in the same place, and
// reserve 100 units below the text: enough for a button 80 high standing 10 above the edge. Type 0
// keeps the buttons and the reserved height as they are.
void Message::SetText(const std::string& newText, int32_t type, const std::string& question) {
    if (type == 2) {
        show(ButtonVoice, true);
        show(ButtonPost, false);
        FixedHeight = 100;
    } else if (type == 1) {
        show(ButtonPost, true);
        show(ButtonVoice, false);
        FixedHeight = 100;
    }
    textMessage = newText;
    textQuestion = question;
    layout();
}

void Message::SetText(const std::string& newText, const std::string& sprite, const std::string& spritePress,
                      const std::string& action) {
    if (pf::GameObject* b = ButtonAction.get()) {
        if (auto* img = b->get<pf::ui::Image>()) img->sprite = sprite;
        // The pressed look is the second image; the kit shows it while the button is held.
        (void)spritePress;
        b->setActive(true);
    }
    // Raised before the call below, whose layout needs it; type 0 there leaves it alone. The
    // action's name travels in textQuestion, where PlayAction picks it up.
    FixedHeight = std::max(FixedHeight, 100.0f);
    SetText(newText, 0, action);
}

// Takes the text's natural width up to MaxTextWidth, then its height when wrapped at that width.
// Text 900 wide is wrapped at 620; if that makes it 90 high, with AddHeight 40 and FixedHeight 100
// the bubble is 230 high and its body 668 wide.
void Message::layout() {
    pf::ui::Text* t = text.get();
    if (!t) return;
    t->text = textMessage;
    float width = std::min(MaxTextWidth, t->preferredWidth());
    float textHeight = t->preferredHeight(width);
    height_ = textHeight + AddHeight + FixedHeight;
    if (auto* r = back.get()) r->sizeDelta = {BgWidth, height_};
    for (auto* r : {middle.get(), front.get()})
        if (r) r->sizeDelta = {width + AddWidth, height_};
    // The text sits in the body above the buttons' row.
    if (auto* f = front.get()) {
        if (auto* tr = t->gameObject().get<pf::ui::UIRect>()) {
            tr->anchorMin = {0, 0};
            tr->anchorMax = {1, 1};
            // The negative sizes shrink the stretched text by the margins and the button row;
            // moving it up by half of FixedHeight puts all of that row's space below it.
            tr->sizeDelta = {-AddWidth, -AddHeight - FixedHeight};
            tr->anchoredPosition = {0, FixedHeight / 2};
        }
        (void)f;
    }
    if (auto* r = gameObject().get<pf::ui::UIRect>()) r->sizeDelta = {BgWidth, height_};
    // A new height moves the bubbles after this one, so the whole list is stacked again.
    if (pf::Transform* parent = transform().parent()) restack(parent->gameObject());
}

// Like the two handlers below, this does nothing while there is no chat hub.
void Message::ReplayVoice() {
    if (ChatControl* hub = ChatControl::Instance) hub->SpeakByMessage(textMessage);
}

void Message::PostQuestion() {
    if (ChatControl* hub = ChatControl::Instance) hub->SendMessageByPrompt(textQuestion);
}

void Message::PlayAction() {
    if (ChatControl* hub = ChatControl::Instance) hub->PlayActionByPrompt(textQuestion);
}

std::string Message::dumpState() const {
    return nlohmann::json{{"sender", fromUser_ ? "ME" : "Alpha"}, {"text", textMessage}}.dump();
}

}  // namespace pet
