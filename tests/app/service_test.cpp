// The service a run talks to: the choice of --service and PET_SERVICE_URL, the five operations
// and the chat through the service started in-process, and scripts that use them offline.
#include "app/service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backend/server.h"
#include "companion/BackendApi.h"
#include "companion/GetOpenAIChat.h"
#include "companion/Replies.h"
#include "platform/audio/audio.h"
#include "tests/companion/companion_fixture.h"
#include "tests/support/child.h"
#include "tests/support/headless.h"

using petapp::chooseService;
using petapp::ServiceChoice;

namespace {

TEST(ServiceChoiceTest, OptionThenEnvironmentThenEmbedded) {
    struct Case {
        const char *option, *env;
        std::optional<ServiceChoice::Kind> kind;
        const char* url;
    } cases[] = {
        {"", "", ServiceChoice::Kind::Embedded, ""},
        {"embedded", "http://remote:1", ServiceChoice::Kind::Embedded, ""},
        {"none", "", ServiceChoice::Kind::None, ""},
        {"", "https://pets.example/api", ServiceChoice::Kind::Remote, "https://pets.example/api"},
        {"http://10.0.0.2:8080", "https://other", ServiceChoice::Kind::Remote, "http://10.0.0.2:8080"},
        {"ftp://host", "", std::nullopt, ""},
        {"", "/etc/passwd", std::nullopt, ""},
        {"Embedded", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::string why;
        auto choice = chooseService(c.option, c.env, why);
        ASSERT_EQ(choice.has_value(), c.kind.has_value()) << c.option << " " << c.env;
        if (!choice) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(choice->kind, *c.kind);
        EXPECT_EQ(choice->url, c.url);
    }
}

// The operations end to end through the service the app starts in-process.
class EmbeddedServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), server.baseUrl());
    }
    std::shared_ptr<pf::WebRequest> run(std::shared_ptr<pf::WebRequest> r) {
        pf::web().send(r);
        game.frames(1);
        EXPECT_EQ(r->result(), pf::WebResult::Success) << r->errorLine();
        return r;
    }
    petbackend::Server server{petbackend::ServerOptions{}};
    testing_support::Headless game;
};

TEST_F(EmbeddedServiceTest, FiveOperationsAndSpeechRecognisedBack) {
    pet::BackendApi api = pet::BackendApi::fromSettings();
    EXPECT_EQ(run(api.whichlang("Hello, how are you today?"))->text(), "en-US");
    EXPECT_EQ(run(api.whichlang("你好，今天天气怎么样？"))->text(), "zh-CN");
    EXPECT_FALSE(run(api.translate("Hello", "en-US"))->text().empty());
    auto emotion = run(api.emotion("I am so happy and glad today!"));
    static const std::string kLabels[] = {"joy", "sadness", "anger", "surprise", "fear", "neutral", "disgust"};
    EXPECT_NE(std::find(std::begin(kLabels), std::end(kLabels), pet::BackendApi::emotionLabel(emotion->text())),
              std::end(kLabels))
        << emotion->text();
    auto speech = run(api.speech("what is your name", "en-US", "normal"));
    ASSERT_TRUE(speech->audioClip());
    EXPECT_GT(speech->audioClip()->length(), 0.5f);
    auto wav = pf::encodeWav(*speech->audioClip());
    auto recog = run(api.recog(std::string(wav.begin(), wav.end())));
    std::string why;
    auto text = pet::parseTranscription(recog->text(), why);
    ASSERT_TRUE(text) << why;
    EXPECT_EQ(*text, "what is your name");
}

TEST_F(EmbeddedServiceTest, ChatIsAnsweredAndTrimmed) {
    pf::GameObject& go = game.world().create("ChatControl");
    auto& receiver = go.add<companion_test::Receiver>();
    auto& chat = go.add<pet::GetOpenAIChat>();
    game.frames(1);
    chat.SendQuestion("Hello, who are you?.");
    game.runUntil([&] { return !chat.busy(); }, 5);
    ASSERT_EQ(receiver.chat.size(), 1u);
    EXPECT_FALSE(receiver.chat[0].isError) << receiver.chat[0].text;
    EXPECT_FALSE(receiver.chat[0].text.empty());
    EXPECT_EQ(chat.GetTrimText(receiver.chat[0].text), receiver.chat[0].text);
}

std::string runScript(const std::string& script, const std::string& args, int& status) {
    auto dir = testing_support::makeTempDir("pet-service");
    std::ofstream(dir / "s.script") << script;
    std::string out = testing_support::runPetapp("--headless --trace --data-dir " + (dir / "data").string() +
                                                     " --script " + (dir / "s.script").string() + " " + args,
                                                 status);
    std::filesystem::remove_all(dir);
    return out;
}

TEST(ServiceScriptTest, OfflineAScriptTalksSpeaksAndIsHeard) {
    setenv("PET_SERVICE_KEY", "sk-never-shown-123", 1);
    auto wavDir = testing_support::makeTempDir("pet-service-wav");
    int status = 0;
    // Speech from the service, kept as a file, then sent back to be recognised.
    std::string out = runScript(
        "chat Hello there\nwait web\nchat hello there\nwait web\nspeech hello how are you\nwait web\ndump time\n", "",
        status);
    unsetenv("PET_SERVICE_KEY");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("service: embedded on 127.0.0.1, key set"), std::string::npos) << out;
    EXPECT_NE(out.find("key set"), std::string::npos);
    EXPECT_EQ(out.find("sk-never-shown-123"), std::string::npos);
    EXPECT_NE(out.find("[trace] web POST /v1/chat/completions 200"), std::string::npos) << out;
    EXPECT_NE(out.find("chat reply: "), std::string::npos);
    EXPECT_NE(out.find("chat reply (cached): "), std::string::npos);
    EXPECT_NE(out.find("speech: en-US, "), std::string::npos) << out;
    EXPECT_EQ(out.find("?text="), std::string::npos);

    std::vector<float> silence(16000, 0.0f);
    pf::saveWav(silence.data(), 16000, 1, 16000, (wavDir / "quiet.wav").string());
    out = runScript("recog " + (wavDir / "quiet.wav").string() + "\nwait web\n", "", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[trace] web POST /api/recog 200"), std::string::npos) << out;
    EXPECT_NE(out.find("recog: "), std::string::npos) << out;
    std::filesystem::remove_all(wavDir);
}

TEST(ServiceScriptTest, TheVoiceRepeatNeverTouchesTheNetwork) {
    int status = 0;
    std::string out = runScript("wait 6\nmic noise 0.3 1.5\nmic silence 4\nwait 8\n", "", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("audio Husky play Microphone"), std::string::npos) << out;
    EXPECT_EQ(out.find("[trace] web "), std::string::npos) << out;
}

TEST(ServiceScriptTest, NoneMeansNoNetworkAtAll) {
    int status = 0;
    std::string out = runScript("chat Hello\nwait web\nspeech hello\nwait web\n", "--service none", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("service: none (no network)"), std::string::npos) << out;
    EXPECT_NE(out.find("chat error: Error: the network is switched off"), std::string::npos) << out;
    EXPECT_NE(out.find("speech error: ConnectionError: "), std::string::npos) << out;
    // A remote address is logged without the user and password it may carry.
    out = runScript("wait 0\n", "--service http://kid:pw123@127.0.0.1:9/x?token=t0k", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("service: remote at http://***@127.0.0.1:9, key not set"), std::string::npos) << out;
    EXPECT_EQ(out.find("pw123"), std::string::npos);
    EXPECT_EQ(out.find("t0k"), std::string::npos);
    out = runScript("wait 0\n", "--service gopher://x", status);
    EXPECT_EQ(testing_support::exitCode(status), 2);
    EXPECT_NE(out.find("--service: expected embedded, none or an http"), std::string::npos) << out;
}

}  // namespace
