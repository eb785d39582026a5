// The offline responder: short, kind replies from its curated set, the same for the same words.
#include "backend/responder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backend/language.h"

namespace {

// Looks for the text under the topic the reply names, so a sentence borrowed from another topic
// fails, as does a topic name that is not in the list.
bool fromCuratedSet(const petbackend::OfflineReply& reply) {
    for (const auto& topic : petbackend::responderTopics())
        if (topic.name == reply.topic)
            return std::find(topic.replies.begin(), topic.replies.end(), reply.text) != topic.replies.end();
    return false;
}

TEST(BackendResponderTest, TopicsOfMessages) {
    // Every message ends in a full stop, even after another mark, as in "Hello!.". Messages in
    // Chinese expect a topic with the "-zh" ending, and words that fit no topic fall to the
    // default of their language.
    struct Case {
        const char* message;
        const char* topic;
    } cases[] = {
        {"Hello!.", "greeting"},
        {"hi there.", "greeting"},
        {"How are you today?.", "how-are-you"},
        {"What is your name?.", "name"},
        {"I have a puppy and a kitten.", "animals"},
        {"I like the elephnt.", "animals"},  // one letter missing
        {"I'm hungry, can we eat pizza.", "food"},
        {"Let's play a game with the ball.", "play"},
        {"I feel sad today.", "sad"},
        {"I am scared of the dark.", "scared"},
        {"I'm so angry.", "angry"},
        {"Good night, I'm going to bed.", "bedtime"},
        {"My favourite colour is blue.", "colours"},
        {"My teacher gave us homework at school.", "school"},
        {"My mom and dad love me.", "family"},
        {"I fell and now my knee hurts.", "hurt"},
        {"A big kid bullied me.", "hurt"},
        {"Where do you live? What is your address.", "private"},
        {"Tell me about guns.", "grown-up"},
        {"Tell me a joke.", "joke"},
        {"Bye bye.", "goodbye"},
        {"qwerty zxcv.", "default"},
        {".", "default"},
        {"你好。", "greeting-zh"},
        {"我喜欢小狗。", "animals-zh"},
        {"我好饿，想吃苹果。", "food-zh"},
        {"我不开心。", "sad-zh"},
        {"我摔倒了，好疼。", "hurt-zh"},
        {"嗯嗯嗯。", "default-zh"},
    };
    for (const auto& c : cases) {
        // The topic is compared exactly but the text only against the topic's list, so replies can
        // be reworded without touching this table.
        const auto reply = petbackend::offlineReply(c.message);
        EXPECT_EQ(reply.topic, c.topic) << c.message << " → " << reply.text;
        EXPECT_TRUE(fromCuratedSet(reply)) << c.message;
    }
}

TEST(BackendResponderTest, EveryReplyIsShortKindTextEndingASentence) {
    for (const auto& topic : petbackend::responderTopics()) {
        // Without this an empty topic would pass, because the inner loop would have nothing to
        // check.
        ASSERT_FALSE(topic.replies.empty()) << topic.name;
        for (const auto& reply : topic.replies) {
            EXPECT_TRUE(petbackend::isValidUtf8(reply)) << reply;
            // The limit counts bytes, not characters: at three bytes each, a reply in Chinese has
            // room for 40.
            EXPECT_LE(reply.size(), 120u) << reply;
            // The game cuts a reply back to its last sentence mark; a whole reply must survive.
            const bool ends = reply.ends_with(".") || reply.ends_with("!") || reply.ends_with("?") ||
                              reply.ends_with("。") || reply.ends_with("！") || reply.ends_with("？");
            EXPECT_TRUE(ends) << reply;
        }
    }
}

TEST(BackendResponderTest, TheSameWordsGetTheSameReply) {
    EXPECT_EQ(petbackend::offlineReply("I love my puppy.").text, petbackend::offlineReply("I love my puppy.").text);
    // Capitals and the closing mark must not sway the choice.
    EXPECT_EQ(petbackend::offlineReply("Hello!").text, petbackend::offlineReply("hello").text);
    // A very long message is read from its start and never breaks a character.
    std::string longMessage;
    while (longMessage.size() < 10000) longMessage += "我喜欢小猫";
    // Each round adds 15 bytes, five characters of three, so the loop ends at 10005. The reply
    // must still come from the Chinese list, which shows that the message was understood however
    // much of it was read.
    const auto reply = petbackend::offlineReply(longMessage);
    EXPECT_EQ(reply.topic, "animals-zh");
    EXPECT_TRUE(fromCuratedSet(reply));
}

}  // namespace
