// The chat-completion client: the request it sends, the trimming of replies, both routes and
// every failure against the loopback fake.
#include "companion/GetOpenAIChat.h"
#include "tests/companion/companion_fixture.h"
#include "tests/support/scripted_server.h"

using namespace companion_test;
using pet::GetOpenAIChat;

namespace {

// Builds a chat-completion body around the given text. Only newlines and double quotes are
// escaped, so text holding a backslash or another control character would come out as invalid
// JSON. "\n\nHello" goes into the content as two two-character \n escapes followed by Hello.
std::string chatReply(const std::string& content) {
    std::string escaped;
    for (char c : content) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '"')
            escaped += "\\\"";
        else
            escaped += c;
    }
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":")" + escaped +
           R"("}}],"usage":{}})";
}

// Puts a GetOpenAIChat on the fixture's object and runs one frame before each test, so a question
// is never sent before the component has started.
class ChatTest : public CompanionTest {
protected:
    void SetUp() override {
        CompanionTest::SetUp();
        chat = &object->add<GetOpenAIChat>();
        game.frames(1);  // start: finds the receiver
    }
    // Sends and then settles, so the checks that follow can read the finished reply. A test that
    // must act while the request is still in flight calls SendQuestion itself.
    void ask(const std::string& message) {
        chat->SendQuestion(message);
        settle(*chat);
    }
    GetOpenAIChat* chat = nullptr;
};

TEST(GetTrimTextTest, CutsBackToTheLastSentenceEnd) {
    GetOpenAIChat chat;
    // The rows fix the precedence of the marks as well as the cut. In the fourth, 。 starts at byte
    // 6 and the period is at byte 10, yet the text ends after 。. A mark at position 0 cuts
    // nothing, and a decimal point counts as a sentence end when no other mark is present.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Hello. How are you? I am", "Hello. How are you?"},
        {"no sentence mark", "no sentence mark"},
        {"!only the first", "!only the first"},
        {"你好。3.5", "你好。"},
        {"Wow! Really", "Wow!"},
        {"真的吗？是的", "真的吗？"},
        {"好的！然后", "好的！"},
        {"Version 3.5 is out", "Version 3."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(chat.GetTrimText(c.in), c.out) << c.in;
    chat.GetTrimText("a。b.c！d？e!f?g");
    // The offsets are UTF-8 bytes, in the order 。 . ！ ？ ! ?. Each full-width mark takes three
    // bytes: a is byte 0, 。 fills 1 to 3, b is 4, so the period is at 5.
    EXPECT_EQ(chat.indexArray, (std::array<int32_t, 6>{1, 5, 7, 11, 15, 17}));
}

TEST_F(ChatTest, OpenAiRouteSendsExactlyOneMessageAndTrimsTheReply) {
    services.answer("/v1/chat/completions", {200, chatReply("\n\nHello. How are you? I am"), "application/json"});
    ask("Hi there.");
    ask("And again.");
    ASSERT_EQ(receiver->chat.size(), 2u);
    EXPECT_EQ(receiver->chat[0].sender, "Alpha");
    EXPECT_EQ(receiver->chat[0].text, "Hello. How are you?");
    EXPECT_FALSE(receiver->chat[0].isError);
    auto seen = services.seen();
    ASSERT_EQ(seen.size(), 2u);
    // The second body holds only the second question: neither the first question nor its answer is
    // sent along. The comparison is on the exact string, so key order and number format such as
    // 1.0 matter too.
    EXPECT_EQ(seen[1].body,
              R"({"model":"gpt-3.5-turbo","max_tokens":256,"temperature":0.7,"top_p":1.0,"presence_penalty":0.0,)"
              R"("frequency_penalty":0.0,"messages":[{"role":"user","content":"And again."}]})");
    EXPECT_EQ(seen[1].contentType, "application/json");
    EXPECT_EQ(seen[1].authorization, "Bearer test-key");
    EXPECT_FALSE(game.log().contains("test-key"));
}

TEST_F(ChatTest, OpenAiRouteFailuresBecomeASpokenErrorReply) {
    // Covers HTTP error statuses, bodies that are not JSON or are empty, a message without
    // content, and a size of 100u << 20, that is 104,857,600.
    struct Case {
        Answer answer;
        std::string errorHas;
    } cases[] = {
        {{500, "oops"}, "500"},
        {{401, "{}"}, "401"},
        {{200, "{not json"}, "DataProcessingError: "},
        {{200, ""}, "DataProcessingError: "},
        {{200, R"({"choices":[{"message":{"role":"assistant"}}]})"}, "DataProcessingError: "},
        {{200, "", "application/json", 0, 100u << 20}, "larger than the limit"},
    };
    for (const Case& c : cases) {
        // The receiver is shared by all rows, so without clearing it the size check would count
        // earlier replies.
        receiver->chat.clear();
        services.answer("/v1/chat/completions", c.answer);
        ask("Hello.");
        ASSERT_EQ(receiver->chat.size(), 1u) << c.answer.body;
        const auto& m = receiver->chat[0];
        EXPECT_TRUE(m.isError);
        EXPECT_TRUE(m.text.starts_with("Error: ")) << m.text;
        EXPECT_TRUE(m.text.ends_with(", \nPlease Try Again!")) << m.text;
        EXPECT_NE(m.text.find(c.errorHas), std::string::npos) << m.text;
    }
    // Nothing listens: a connection error.
    receiver->chat.clear();
    chat->m_GptUrl = "http://127.0.0.1:" + std::to_string(testing_support::FakeServer::closedPort()) + "/v1";
    ask("Hello.");
    ASSERT_EQ(receiver->chat.size(), 1u);
    EXPECT_TRUE(receiver->chat[0].isError);
    EXPECT_TRUE(game.log().contains("ConnectionError: "));
}

// A well-formed body with no choices is not an error: the receiver gets neither a reply nor an
// error message, unlike a choice whose message lacks content.
TEST_F(ChatTest, EmptyChoicesProduceNothing) {
    services.answer("/v1/chat/completions", {200, R"({"choices":[]})", "application/json"});
    ask("Hello.");
    EXPECT_TRUE(receiver->chat.empty());
}

TEST_F(ChatTest, CancelFinishesTheRequestAsAFailure) {
    services.answer("/v1/chat/completions", {200, chatReply("Late."), "application/json", 400});
    chat->SendQuestion("Hello.");
    // Cancelling comes before settling, while the answer is still outstanding. The receiver still
    // gets exactly one message, marked as an error.
    chat->CancelRequest();
    settle(*chat);
    ASSERT_EQ(receiver->chat.size(), 1u);
    EXPECT_TRUE(receiver->chat[0].isError);
    EXPECT_NE(receiver->chat[0].text.find("Request aborted"), std::string::npos);
}

TEST_F(ChatTest, ConfiguredRouteWaitsForTheEmotionAndTrims) {
    // Switches from the OpenAI route to the configured one, where the message is appended to a URL
    // prefix.
    chat->IsUseGPT = false;
    chat->AzureUrl = services.url() + "/reply?q=";
    chat->EmotionUrl = services.url() + "/emotion?say=";
    services.answer("/reply", {200, "\nSure! Here you go. And"});
    services.answer("/emotion", {200, "\n[joy: 0.93]"});
    ask("Tell me a joke.");
    ASSERT_EQ(receiver->chat.size(), 1u);
    EXPECT_EQ(receiver->chat[0].text, "Sure! Here you go.");
    EXPECT_FALSE(receiver->chat[0].isError);
    // The log keeps the untrimmed reply, with its newline written as a backslash and n, while the
    // receiver gets the trimmed text.
    EXPECT_TRUE(game.log().contains("reply: \\nSure! Here you go. And"));
    EXPECT_TRUE(game.log().contains("Emotion: \\n[joy: 0.93]"));
    EXPECT_EQ(game.log().count("Joy"), 1);
    auto seen = services.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(services.hits("/reply"), 1);
    // A mood the user chose: no emotion request.
    receiver->selectEmotion = true;
    ask("Again.");
    // The count stays at the one hit from the first question, while the receiver now holds both
    // replies.
    EXPECT_EQ(services.hits("/emotion"), 1);
    EXPECT_EQ(receiver->chat.size(), 2u);
}

// Unlike the OpenAI route, a failure here hands the receiver an empty text marked as an error; the
// reason appears only in the log.
TEST_F(ChatTest, ConfiguredRouteFailureReturnsAnEmptyErrorReply) {
    chat->IsUseGPT = false;
    chat->AzureUrl = services.url() + "/missing?q=";
    chat->EmotionUrl = services.url() + "/missing-too?say=";
    ask("Hello.");
    ASSERT_EQ(receiver->chat.size(), 1u);
    EXPECT_TRUE(receiver->chat[0].isError);
    EXPECT_EQ(receiver->chat[0].text, "");
    EXPECT_TRUE(game.log().contains("ProtocolError HTTP Error: "));
    // An unset prefix never turns the message into a local path: it fails at once.
    receiver->chat.clear();
    chat->AzureUrl = "";
    ask("/etc/passwd");
    ASSERT_EQ(receiver->chat.size(), 1u);
    EXPECT_TRUE(receiver->chat[0].isError);
}

TEST_F(ChatTest, PersonaPromptIsTranslatedIntoTheUsersLanguage) {
    chat->IsUseGPT = false;
    // With a persona set the question goes to ActUrl, so AzureUrl is not needed here.
    chat->ActUrl = services.url() + "/act?q=";
    receiver->selectEmotion = true;
    receiver->experts = pet::Experts{"Chef", "", "", "You are a chef. ", false};
    services.answer("/api/whichlang", {200, "zh-CN"});
    services.answer("/api/translate", {200, "你是厨师。"});
    services.answer("/act", {200, "好的！"});
    ask("怎么做饭？.");
    ASSERT_EQ(receiver->chat.size(), 1u);
    EXPECT_EQ(receiver->chat[0].text, "好的！");
    EXPECT_EQ(chat->ExpertsString, "你是厨师。");
    for (const Seen& s : services.seen()) {
        if (s.path == "/api/translate" && s.params.at("to") == "zh-CN") {
            EXPECT_EQ(s.params.at("text"), "You are a chef. ");
            EXPECT_EQ(s.params.at("to"), "zh-CN");
        }
        if (s.path == "/act") {
            // The translated prompt and the message are joined directly, with no separator added.
            EXPECT_EQ(s.params.at("q"), "你是厨师。怎么做饭？.");
        }
    }
    // The language service fails: the untranslated prompt goes first.
    services.answer("/api/whichlang", {503, "down"});
    ask("Hi.");
    EXPECT_EQ(chat->ExpertsString, "You are a chef. ");
    EXPECT_TRUE(game.log().contains("Get Language Error: "));
}

// The configured route's limit bounds all of it: a language, translation or emotion service
// that never answers ends within it, not at the transport's give-up. A hung emotion still lets
// the reply through; a hung step before the reply leaves it no time, so the route ends empty.
TEST(ChatRouteLimitTest, TheConfiguredRouteNeverWaitsLongerThanItsLimit) {
    using testing_support::ScriptedServer;
    // One row per service that hangs. An empty reply also means that the message must be marked as
    // an error.
    struct Case {
        const char* hung;
        bool persona;
        const char* logged;
        const char* reply;
    };
    const Case cases[] = {
        {"/emotion", false, "Request timeout", "Sure."},
        {"/api/whichlang", true, "Get Language Error: Request timeout", ""},
        {"/api/translate", true, "Translate Error: Request timeout", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hung);
        // Each row gets its own server and game, so log lines and settings from one row cannot
        // satisfy the next.
        ScriptedServer services;
        ASSERT_TRUE(services.start());
        services.setReply(ScriptedServer::http(404, ""));
        services.setReply("/reply", ScriptedServer::http(200, "Sure."));
        services.setReply("/act", ScriptedServer::http(200, "Sure."));
        services.setReply("/emotion", ScriptedServer::http(200, "[joy: 1]"));
        services.setReply("/api/whichlang", ScriptedServer::http(200, "zh-CN"));
        services.setReply("/api/translate", ScriptedServer::http(200, "translated"));
        ScriptedServer::Reply silence;
        silence.hang = true;
        // Must follow the normal replies, because it replaces the one set for the same path.
        services.setReply(c.hung, silence);
        testing_support::HeadlessOptions o;
        // Far above the 0.5 limit set below, so the log shows which of the two ended the wait.
        o.webGiveUpSeconds = 20;
        testing_support::Headless game(o);
        pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), services.url());
        pf::GameObject& go = game.world().create("ChatControl");
        auto& receiver = go.add<Receiver>();
        auto& chat = go.add<GetOpenAIChat>();
        game.frames(1);
        chat.IsUseGPT = false;
        chat.configuredTimeLimit = 0.5f;
        chat.AzureUrl = services.url() + "/reply?q=";
        chat.ActUrl = services.url() + "/act?q=";
        chat.EmotionUrl = services.url() + "/emotion?say=";
        if (c.persona) {
            // A chosen mood skips the emotion request, which leaves the language or translation
            // step as the only one that can hang.
            receiver.selectEmotion = true;
            receiver.experts = pet::Experts{"Chef", "", "", "You are a chef. ", false};
        }
        chat.SendQuestion("Hello.");
        ASSERT_TRUE(game.runUntil([&] { return !chat.busy(); }, 10));
        ASSERT_EQ(receiver.chat.size(), 1u);
        EXPECT_EQ(receiver.chat[0].text, c.reply);
        // !*c.reply is true when the expected text is empty, so "Sure." expects no error and ""
        // expects one.
        EXPECT_EQ(receiver.chat[0].isError, !*c.reply);
        EXPECT_TRUE(game.log().contains(c.logged));
        EXPECT_FALSE(game.log().contains("within 20.0 s"));
        EXPECT_FALSE(game.log().contains("20000 milliseconds"));
    }
}

}  // namespace
