// The desktop's drawn permission question: it opens while the device waits for a person,
// blocks the game behind it, and a click on either button answers and closes it.
#include "platform/runtime/permission_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

// Walks one microphone request through the drawn dialog, once for each button. The request waits
// in the device, dialog.update builds the question in the world, and the button's onClick sends
// the answer back to the callback. Each stage is followed by device.tick() and then
// dialog.update(), the order in which a request reaches the dialog.
TEST(PermissionDialogTest, OpensWhileAskedAndEitherButtonAnswersAndClosesIt) {
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "Allow" : "Don't allow");
        const auto dir = testing_support::makeTempDir("permission-dialog");
        pf::World world;
        pf::DeviceSettings s;
        s.desktop = true;
        s.microphone = pf::PermissionMode::Ask;
        s.dataDir = dir;
        s.productName = "Pet";
        pf::Device device(s);
        pf::PermissionDialog dialog;
        std::vector<bool> answers;

        dialog.update(world, device);
        EXPECT_FALSE(dialog.open()) << "nothing asked yet";
        // The callback holds answers by reference, so the vector has to live until the request is
        // answered.
        device.requestUserPermission(pf::kRecordAudioPermission, [&](bool granted) { answers.push_back(granted); });
        device.tick();
        dialog.update(world, device);
        ASSERT_TRUE(dialog.open());
        pf::GameObject* root = world.find("PermissionDialog");
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->get<pf::ui::Image>()->raycastTarget) << "the dim takes every click behind the question";
        pf::Transform* text = root->transform().find("Box/Question/Text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->gameObject().get<pf::ui::Text>()->text, "Allow Pet to record audio?");

        // Frames go on with the question open.
        for (int i = 0; i < 3; ++i) {
            device.tick();
            dialog.update(world, device);
        }
        EXPECT_TRUE(dialog.open());
        EXPECT_TRUE(answers.empty());

        pf::Transform* button = root->transform().find(allow ? "Box/Allow" : "Box/Don't allow");
        ASSERT_NE(button, nullptr);
        // Invokes the handler directly, so no pointer position or raycast is involved.
        button->gameObject().get<pf::ui::Button>()->onClick.invoke();
        device.tick();
        dialog.update(world, device);
        // Comparing the whole vector also checks that the callback ran exactly once.
        EXPECT_EQ(answers, std::vector<bool>{allow});
        EXPECT_FALSE(dialog.open());
        // The dialog reports closed before this, but its objects are looked for only after the
        // flush has removed those queued for destruction.
        world.flushDestroyed();
        EXPECT_EQ(world.find("PermissionDialog"), nullptr);
        std::filesystem::remove_all(dir);
    }
}
