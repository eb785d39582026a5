// The chat's typed field at its limit: a long question keeps its whole words and the field
// shows that it takes no more.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/gameobject.h"
#include "platform/ui/ui.h"
#include "tests/support/headless.h"

namespace {

TEST(ChatFieldTest, ALongQuestionIsCutAtAWordAndTheFieldSaysItIsFull) {
    testing_support::HeadlessOptions o;
    o.scene = "ChatRoom";
    testing_support::Headless h(o);
    h.frames(2);
    auto* field = h.find<pf::ui::InputField>();
    ASSERT_NE(field, nullptr);
    std::string question;
    while (question.size() < 230) question += "why is the sky so blue ";
    h.clickUi("InputField");
    h.engine().input().typeText(question);
    h.frames(1);
    const std::string& kept = field->text();
    EXPECT_LE(kept.size(), 200u);
    EXPECT_GE(kept.size(), 190u);
    EXPECT_EQ(question.compare(0, kept.size(), kept), 0) << kept;
    EXPECT_EQ(question[kept.size()], ' ') << "cut inside a word: " << kept;
    pf::GameObject* notice = h.world().find("LimitNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeInHierarchy());
}

}  // namespace
