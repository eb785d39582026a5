/*
 * Turns the device's open permission question into a canvas of ordinary UI objects and passes the
 * clicked answer back. Each update compares the question with the dialog held: a question without
 * a dialog builds one, a dialog without a question is taken down. The buttons only answer the
 * device and close nothing themselves, so the dialog goes at the first update that finds no
 * question open.
 */
#include "platform/runtime/permission_dialog.h"

#include <algorithm>
#include <string>

#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace pf {
namespace {

GameObject& rect(World& world, GameObject& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax) {
    GameObject& go = world.create(name, &parent);
    go.layer = Layers::kUI;
    auto& r = go.add<ui::UIRect>();
    r.setAnchors(anchorMin, anchorMax);
    // A zero sizeDelta leaves the rectangle exactly the span between its anchors, which are
    // fractions of the parent.
    r.sizeDelta = {0, 0};
    return go;
}

void label(World& world, GameObject& parent, const std::string& text, float size, Color color) {
    GameObject& go = rect(world, parent, "Text", {0.06f, 0.06f}, {0.94f, 0.94f});
    auto& t = go.add<ui::Text>();
    t.text = text;
    t.fontSize = static_cast<int>(size);
    t.color = color;
    t.alignment = ui::Text::Alignment::MiddleCenter;
    // The text lies over its button, so it must let the click through to the button's image.
    t.raycastTarget = false;
}

}  // namespace

void PermissionDialog::update(World& world, Device& device) {
    std::optional<std::string> question = device.openQuestion();
    if (question && !dialog_) build(world, device, *question);
    if (!question && dialog_) {
        // Destruction waits for the destroy queue, which runs after rendering, so switching the
        // dialog off first hides it at once.
        dialog_->setActive(false);
        world.destroy(*dialog_);
        dialog_.reset();
    }
}

void PermissionDialog::build(World& world, Device& device, const std::string& question) {
    GameObject& root = world.create("PermissionDialog");
    root.layer = Layers::kUI;
    auto& canvas = root.add<ui::Canvas>();
    canvas.scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
    canvas.sortOrder = kSortOrder;
    root.add<ui::UIRect>().stretch();
    auto& dim = root.add<ui::Image>();
    dim.sprite = "dim";
    dim.color = {0, 0, 0, 0.55f};
    dim.raycastTarget = true;  // nothing behind the question takes a click
    // Without this a scene load would take the dialog away while its question is still open.
    world.dontDestroyOnLoad(root);

    // Sizes follow the screen so the dialog reads the same on any (the canvas counts pixels).
    const Screen& screen = screenOf(world);
    // A twentieth of the shorter side: 1080 x 1920 gives 54, so the question's font size is 45
    // (45.9 cut) and the buttons' is 43.
    const float unit = static_cast<float>(std::max(1, std::min(screen.width, screen.height))) / 20.0f;
    GameObject& box = rect(world, root, "Box", {0.08f, 0.36f}, {0.92f, 0.64f});
    auto& boxImage = box.add<ui::Image>();
    boxImage.sprite = "panel";
    GameObject& text = rect(world, box, "Question", {0, 0.42f}, {1, 1});
    label(world, text, question, unit * 0.85f, {0.15f, 0.15f, 0.2f, 1});

    // The click handlers keep this pointer after build returns, so the device must outlive the
    // buttons.
    Device* answering = &device;
    struct Choice {
        const char* name;
        Vec2 min, max;
        bool grant;
        Color color;
    };
    // The name is both the button's label and its object name, so changing the wording also
    // changes what scripts look up.
    for (const Choice& c : {Choice{"Don't allow", {0.06f, 0.08f}, {0.47f, 0.36f}, false, {0.9f, 0.9f, 0.92f, 1}},
                            Choice{"Allow", {0.53f, 0.08f}, {0.94f, 0.36f}, true, {0.45f, 0.78f, 0.45f, 1}}}) {
        GameObject& b = rect(world, box, c.name, c.min, c.max);
        auto& image = b.add<ui::Image>();
        image.sprite = "button";
        image.color = c.color;
        auto& button = b.add<ui::Button>();
        button.targetGraphic = image;
        const bool grant = c.grant;
        button.onClick.add([answering, grant] { answering->answerQuestion(grant); });
        label(world, b, c.name, unit * 0.8f, {0.15f, 0.15f, 0.2f, 1});
    }
    dialog_ = root;
}

}  // namespace pf
