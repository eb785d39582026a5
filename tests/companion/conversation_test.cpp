// The conversation in the chat scene: a spoken question through the embedded service to the
// spoken reply, typed questions, the two voices, the lip-sync, and the failure paths with fake
// services.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/MobileAdsManager.h"
#include "backend/server.h"
#include "companion/ChatControl.h"
#include "companion/CircularDictionary.h"
#include "companion/GetOpenAIChat.h"
#include "companion/ServiceSettings.h"
#include "companion/TextToSpeech.h"
#include "pethome/PlayerAniController.h"
#include "platform/kits/lip_sync.h"
#include "platform/settings/settings.h"
#include "tests/companion/companion_fixture.h"
#include "tests/support/headless.h"

// Handed to posix_spawnp so that the child gets the test's own environment.
extern char** environ;

namespace {

using pet::AIState;

// Debian's espeak-ng speaks `text` into a WAV file (argv, no shell).
bool speakToWav(const std::string& text, const std::filesystem::path& out) {
    // The voice and pace of the service's own "normal" tone, which its recogniser follows best.
    std::vector<std::string> argv{"espeak-ng", "-v", "en-us+f2", "-s", "170", "-p", "62", "-w", out.string(), text};
    // posix_spawnp wants mutable char pointers ending in a null. These point into the strings of
    // `argv`, which therefore must stay unchanged until the call returns.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so anything but 0 means no child was started
    // and there is nothing to wait for.
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so WIFEXITED is asked first.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds the answer shape of the chat service,
// {"choices":[{"message":{"role":...,"content":...}}]}. The brace depth matters: nlohmann turns a
// list of string-led pairs into an object, and the extra level around it makes `choices` an array
// of one.
std::string chatReply(const std::string& content) {
    return nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}.dump();
}

// A mono 16 kHz sine at half amplitude. 0.5 s gives 8000 samples, and a step of 0.2 radians per
// sample is about 509 Hz.
std::string toneWav(float seconds) {
    std::vector<float> s(static_cast<size_t>(16000 * seconds));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.2f);
    auto bytes = pf::encodeWav(s.data(), static_cast<int64_t>(s.size()), 1, 16000);
    return std::string(bytes.begin(), bytes.end());
}

// The chat scene with the hub, and what the conversation did.
class Chat {
public:
    explicit Chat(testing_support::HeadlessOptions o = chatScene()) : game(std::move(o)) {}
    static testing_support::HeadlessOptions chatScene() {
        testing_support::HeadlessOptions o;
        o.scene = "ChatRoom";
        return o;
    }
    // Must run before any other helper that uses `ai`, which is null until then. State changes
    // from the first two frames aren't recorded, as the listener is added after them. A failed
    // ASSERT returns from this method but doesn't by itself stop the caller.
    void begin() {
        game.frames(2);
        ai = game.find<pet::AIManager>();
        ASSERT_TRUE(ai);
        ai->StateChanged.add([this](AIState s) {
            // Repeats of the same state in a row are stored once, so the trail shows transitions
            // and not notifications.
            if (states.empty() || states.back() != s) states.push_back(s);
        });
    }
    std::vector<std::pair<std::string, std::string>> bubbles() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const pet::Message* m : ai->bubbles()) out.emplace_back(m->fromUser() ? "ME" : "Alpha", m->textMessage);
        return out;
    }
    // Until the conversation is idle again; false after `seconds` of game time.
    bool settle(float seconds = 20) {
        return game.runUntil([&] { return !ai->busy(); }, seconds);
    }
    void hold(const std::string& name, float seconds) {
        // The position is taken once, so press and release land on the same point even if the
        // element moves or hides while held.
        auto c = pf::ui::elementCenter(game.world(), name);
        ASSERT_TRUE(c) << name;
        game.press(c->x, c->y);
        game.seconds(seconds);
        game.release(c->x, c->y);
    }
    void typeAndSend(const std::string& text) {
        game.clickUi("InputField");
        game.engine().input().typeText(text);
        game.frames(1);
        game.key(pf::Key::Return);
    }
    bool saw(std::initializer_list<AIState> sequence) const {
        // The states in this order, others allowed between them.
        auto it = states.begin();
        // Each match moves `it` past the state found, so one entry can't serve twice: with Record,
        // Null, Speaking recorded, asking for Null, Null fails.
        for (AIState s : sequence) {
            it = std::find(it, states.end(), s);
            if (it == states.end()) return false;
            ++it;
        }
        return true;
    }
    std::string trail() const {
        std::string t;
        for (AIState s : states) t += std::string(pet::aiStateName(s)) + " ";
        return t;
    }
    // The source the lip-sync listens to, so tests of the pet's voice and of its mouth look at the
    // same sound. The scene must hold a LipSync, as the result of `find` is used unchecked.
    pf::AudioSource* petVoice() { return game.find<pf::LipSync>()->source.get(); }

    testing_support::Headless game;
    pet::AIManager* ai = nullptr;
    std::vector<AIState> states;
};

// The fixtures call this before `begin`, so the address is in place before the chat scene's first
// frames. It can also be called later to move a running chat to another address.
void useService(const std::string& url) {
    pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), url);
    pf::settings().set(std::string(pet::ServiceSettings::KeySetting), "test-key", true);
}

}  // namespace

// ---- through the embedded service

class EmbeddedConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to be started before its address is read and stored for the clients.
        ASSERT_TRUE(server.start());
        useService(server.baseUrl());
        chat.begin();
    }
    // Declared before `chat`, so the service is still there while the chat scene is torn down.
    petbackend::Server server{petbackend::ServerOptions{}};
    Chat chat;
};

// Takes the whole route with real parts: espeak-ng makes the question, the simulated microphone
// plays it while the talk button is held, and the embedded service recognises, answers and voices
// it.
TEST_F(EmbeddedConversationTest, SpokenQuestionBecomesBubblesAndASpokenReply) {
    auto wav = chat.game.dataDir() / "question.wav";
    ASSERT_TRUE(speakToWav("what is your name", wav));
    ASSERT_TRUE(chat.game.mic().queueWav(wav.string()));
    chat.hold("ButtonTalking", 3);
    ASSERT_TRUE(chat.settle());

    // Null shows up between recording and recognition and again between the answer and its voice.
    // A check for Null alone would therefore not prove the end of a turn, which is why `settle`
    // waits on `busy` instead.
    EXPECT_TRUE(chat.saw({AIState::Record, AIState::Null, AIState::WatingAudioToText, AIState::WatingText,
                          AIState::Null, AIState::Speaking, AIState::Null}))
        << chat.trail();
    auto b = chat.bubbles();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], (std::pair<std::string, std::string>{"ME", "what is your name"}));
    EXPECT_EQ(b[1].first, "Alpha");
    // The answer's wording is the service's own, so the test asks only that there is some.
    EXPECT_FALSE(b[1].second.empty());
    EXPECT_TRUE(std::filesystem::exists(chat.game.dataDir() / "Audio/test.wav"));
    EXPECT_TRUE(chat.game.log().contains("Get Language Result: en-US"));
    EXPECT_TRUE(chat.game.log().contains("Start Speech..."));
    // The pair is cached: the same question typed is answered without the service.
    EXPECT_EQ(chat.ai->ChatDictionary->HasFuzzyString("what is your name"), b[1].second);
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
    EXPECT_TRUE(chat.game.find<pet::AIManager>()->ButtonTalking->activeSelf());
}

// Runs the application as a separate process and judges it by its exit status, its trace output
// and the picture it leaves behind.
TEST(ChatScriptTest, ScriptedConversationShowsItsBubbles) {
    // The script reads its question from out/ under the directory it runs in.
    auto dir = testing_support::makeTempDir("pet-chat-script");
    std::filesystem::create_directories(dir / "out");
    ASSERT_TRUE(speakToWav("what is your name", dir / "out/chat-question.wav"));
    // The cd makes the script's relative paths and the `data` directory land in the temporary
    // folder. Stderr is merged into stdout so that the one pipe carries everything printed.
    std::string cmd = "cd '" + dir.string() + "' && " + PETAPP_PATH +
                      " --headless --scene ChatRoom --trace --data-dir data --script " + PET_SOURCE_DIR +
                      "/scripts/chat.script 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // pclose gives the shell's wait status, which is 0 when the command exited normally with 0.
    // The output is attached to the failure message because the process leaves no other record in
    // the test.
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_NE(out.find("[trace] chat user what is your name"), std::string::npos) << out;
    EXPECT_NE(out.find("[trace] chat pet "), std::string::npos) << out;
    EXPECT_NE(out.find("[trace] speech en-US play"), std::string::npos) << out;
    // The match stops right after the sender of the pet's bubble, as the text of the reply isn't
    // fixed here.
    EXPECT_NE(out.find("bubbles: [{\"sender\":\"ME\",\"text\":\"what is your name\"},{\"sender\":\"Alpha\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("{\"sender\":\"ME\",\"text\":\"Why is the sky blue\"},{\"sender\":\"Alpha\""), std::string::npos)
        << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/chat-2.png"));
    // Failed EXPECTs still reach this line; a failed ASSERT above returns first and leaves the
    // directory in place.
    std::filesystem::remove_all(dir);
}

// ---- with fake services

class ConversationTest : public ::testing::Test {
protected:
    // A default answer for each step after recognition. Tests replace single ones, since a later
    // `answer` on the same path overwrites the earlier. `/api/recog` has none, so a test that gets
    // as far as recognition must set it or receive a 404.
    void SetUp() override {
        useService(services.url());
        services.answer("/api/whichlang", {200, "en-US"});
        services.answer("/api/speech", {200, toneWav(0.5f), "audio/wav"});
        services.answer("/v1/chat/completions", {200, chatReply("Dogs like bones."), "application/json"});
        chat.begin();
    }
    // Declared before `chat` so that the fake outlives the clients that send to it.
    companion_test::FakeServices services;
    Chat chat;
};

TEST_F(ConversationTest, TypedQuestionIsAnsweredFromTheCacheWithoutARequest) {
    // Stored with a capital and a question mark but typed below without either, so the hit depends
    // on the fuzzy lookup and not on equal strings.
    chat.ai->ChatDictionary->Add("What do dogs like?", "They like long walks.");
    chat.typeAndSend("what do dogs like");
    ASSERT_TRUE(chat.settle());
    EXPECT_EQ(services.hits("/v1/chat/completions"), 0);
    auto b = chat.bubbles();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].second, "what do dogs like");
    EXPECT_EQ(b[1].second, "They like long walks.");
    // A question the cache does not know goes to the service.
    chat.typeAndSend("Why is the sky blue");
    ASSERT_TRUE(chat.settle());
    // Still a total over the whole test: the first question added nothing and the second added
    // one.
    EXPECT_EQ(services.hits("/v1/chat/completions"), 1);
    EXPECT_EQ(chat.bubbles().back().second, "Dogs like bones.");
}

TEST_F(ConversationTest, ChineseAndEnglishAreVoicedByTheServiceOtherLanguagesByTheDevice) {
    struct Case {
        std::string language;
        bool byService;
    };
    // The device has no voice for every language ("rw"): its default voice says the text then.
    for (const Case& c :
         {Case{"zh-CN", true}, Case{"en-US", true}, Case{"fr-FR", false}, Case{"de", false}, Case{"rw", false}}) {
        SCOPED_TRACE(c.language);
        services.answer("/api/whichlang", {200, c.language});
        // The request log grows over all the cases, so each one compares against the count it
        // started with.
        int before = services.hits("/api/speech");
        chat.states.clear();
        // A file left by an earlier device case would make the existence check below pass or fail
        // for the wrong case.
        std::filesystem::remove(chat.game.dataDir() / "speech.wav");
        chat.ai->SpeakOut("Bonjour mon ami, comment vas-tu");
        ASSERT_TRUE(chat.settle());
        EXPECT_EQ(services.hits("/api/speech") - before, c.byService ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(chat.game.dataDir() / "speech.wav"), !c.byService);
        // WatingTextToAudio is what tells the two voices apart: the device passes through it
        // before Speaking, while the service's voice must not show that sequence.
        EXPECT_EQ(chat.saw({AIState::WatingTextToAudio, AIState::Speaking, AIState::Null}), !c.byService);
        EXPECT_TRUE(chat.saw({AIState::Speaking, AIState::Null}));
        EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
        if (c.byService) {
            auto seen = services.seen();
            // Searched from the back to get this case's request, as the log also holds those of
            // earlier cases. `seen` is a local copy, so the iterator stays valid whatever the
            // server logs meanwhile.
            auto last = std::find_if(seen.rbegin(), seen.rend(), [](auto& s) { return s.path == "/api/speech"; });
            EXPECT_EQ(last->params["lang"], c.language);
            EXPECT_EQ(last->params["tone"], "normal");
        }
    }
}

TEST_F(ConversationTest, StopDuringDeviceSynthesisReturnsToNull) {
    services.answer("/api/whichlang", {200, "fr-FR"});
    auto* speaker = chat.game.find<pet::TextToSpeech>();
    // A long text keeps the program busy past the frame it started in on the desktop; headless
    // the report comes in the same frame, so stop between the language step and the report.
    speaker->onSynthesisBeginCallBack.add([&] { speaker->Stop(); });
    chat.ai->SpeakOut("Bonjour");
    ASSERT_TRUE(chat.settle());
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
    EXPECT_FALSE(pf::speechEngine().synthesising());
    // With a single state, `saw` tells whether it was ever entered, so this rules out even a brief
    // Speaking.
    EXPECT_FALSE(chat.saw({AIState::Speaking}));
}

TEST_F(ConversationTest, LipSyncFollowsTheReplysLevel) {
    // The expected 0.4 fits a peak over every second value starting at the first, 0.1 and 0.4,
    // with the 0.9 between them left out.
    EXPECT_EQ(pet::TextToSpeech::CalcSimpleMaxPeakValue(2, std::vector<float>{0.1f, 0.9f, 0.4f, 0.2f}), 0.4f);
    // Negative samples don't count by their size: the peak of -0.5 and -0.2 is 0, not 0.5.
    EXPECT_EQ(pet::TextToSpeech::CalcSimpleMaxPeakValue(1, std::vector<float>{-0.5f, -0.2f}), 0.0f);
    // Half a second loud, half a second silent.
    std::vector<float> s(16000);
    // Fills the first 8000 of 16000 samples; the rest keep the zero they were created with and
    // form the silent half.
    for (size_t i = 0; i < 8000; ++i) s[i] = 0.6f * std::sin(static_cast<float>(i) * 0.3f);
    auto* lips = chat.game.find<pf::LipSync>();
    pf::AudioSource* voice = chat.petVoice();
    ASSERT_TRUE(voice);
    voice->clip = pf::AudioClip::fromSamples("reply", s, 1, 16000);
    voice->play();
    // Reads at 0.35 s, well inside the loud half, and then at 0.85 s, far enough past the change
    // at 0.5 s for the mouth to have closed.
    chat.game.seconds(0.35f);
    float loud = lips->weight();
    chat.game.seconds(0.5f);
    float quiet = lips->weight();
    EXPECT_GT(loud, 50.0f);
    EXPECT_LT(quiet, 5.0f);
}

TEST_F(ConversationTest, ShortPressSendsNothing) {
    chat.game.mic().queueTone(300, 0.5f, 2);
    // Half a second of holding counts as a slip: the recording is dropped before recognition, so
    // no request goes out and no bubble appears.
    chat.hold("ButtonTalking", 0.5f);
    chat.game.frames(5);
    EXPECT_EQ(services.hits("/api/recog"), 0);
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
    EXPECT_TRUE(chat.ai->ButtonTalking->activeSelf());
    EXPECT_TRUE(chat.bubbles().empty());
}

TEST_F(ConversationTest, HoldingStopsByItselfAfterNineSeconds) {
    services.answer("/api/recog", {200, R"({"text":"hello there"})", "application/json"});
    chat.game.mic().queueTone(300, 0.5f, 12);
    auto c = pf::ui::elementCenter(chat.game.world(), "ButtonTalking");
    // There is no matching release in this test, so the end of the recording can come only from
    // the client's own limit.
    chat.game.press(c->x, c->y);
    chat.game.seconds(9.5f);
    // The one request proves that the recording was sent on at the limit and not thrown away as a
    // short press is.
    EXPECT_EQ(services.hits("/api/recog"), 1);
    EXPECT_NE(chat.ai->CurrentState(), AIState::Record);
}

TEST_F(ConversationTest, TalkingWhileThePetSpeaksStopsTheSpeech) {
    chat.typeAndSend("hello");
    // Waits for the voice to have really started; the next test covers the time before that. The
    // fake's reply sounds for half a second, which leaves it playing when recording begins.
    ASSERT_TRUE(chat.game.runUntil([&] { return chat.ai->CurrentState() == AIState::Speaking; }, 5));
    // Called directly instead of through the button, so the check comes right after the call with
    // no frame in between.
    chat.ai->StartRecoed();
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Record);
    EXPECT_FALSE(chat.petVoice()->isPlaying());
}

// Pressing talk while the answer's voice is still on its way stops it: nothing plays over
// the new recording, and the voice is never fetched.
TEST_F(ConversationTest, TalkingWhileTheReplyIsPreparedDropsIt) {
    chat.ai->SendMessageByPrompt("hello");
    chat.game.frames(1);  // the answer is in; its language is asked at the next pump
    // Both ASSERTs pin down the moment the test is about: the answer is already shown, but the
    // speaker is still working on its voice. Without them the later checks could pass because
    // nothing was under way.
    ASSERT_EQ(chat.bubbles().size(), 2u);
    ASSERT_TRUE(chat.game.find<pet::TextToSpeech>()->busy());
    chat.game.mic().queueTone(300, 0.5f, 3);
    chat.ai->StartRecoed();
    // Gives the dropped language request time to come back, so a speaker that still acted on it
    // would be caught by the checks below.
    chat.game.frames(5);
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Record) << chat.trail();
    EXPECT_FALSE(chat.petVoice()->isPlaying());
    EXPECT_FALSE(chat.saw({AIState::Speaking})) << chat.trail();
    EXPECT_EQ(services.hits("/api/speech"), 0);
    EXPECT_FALSE(chat.game.find<pet::TextToSpeech>()->busy());
}

// A question typed while another is answered gets its own answer, shown and cached under it;
// beyond a few waiting the field keeps the text.
TEST_F(ConversationTest, QuestionsTypedWhileOneIsAnsweredWaitTheirTurn) {
    // The two zeros are the delay and `hugeBytes`. The latter must stay 0, as the fake would
    // otherwise stream filler and not call `bodyFor`.
    services.answer("/v1/chat/completions", {200, "", "application/json", 0, 0, [](const std::string& body) {
                                                 // The fake reads the first message, so this test
                                                 // also relies on the client putting the question
                                                 // there.
                                                 auto q = nlohmann::json::parse(body)["messages"][0]["content"];
                                                 return chatReply("You asked " + q.get<std::string>());
                                             }});
    const std::vector<std::string> asked{"Why is grass green", "Can dogs swim", "Do cats dream", "Who made stars"};
    // In one frame: the first is still on its way while the others are typed.
    for (const std::string& q : asked) chat.ai->SendMessageByPrompt(q);
    // Four were asked: one is being answered and three wait, which fills the queue. The fifth is
    // refused, logged and, by the counts below, not sent later either.
    EXPECT_EQ(chat.ai->waitingQuestions().size(), 3u);
    EXPECT_FALSE(chat.ai->canTakeQuestion());
    chat.ai->SendMessageByPrompt("One too many");
    EXPECT_TRUE(chat.game.log().contains("questions wait already"));
    auto* input = chat.game.find<pet::ChatInput>();
    ASSERT_TRUE(input && input->field);
    input->field->setText("Kept for later");
    input->SendTyped();
    // The field is not cleared when the question can't be taken, so the child doesn't lose what
    // was typed.
    EXPECT_EQ(input->field->text(), "Kept for later");

    // Allows more time than usual, because four replies are spoken one after the other.
    ASSERT_TRUE(chat.settle(60));
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& q : asked) expected.emplace_back("ME", q);
    // Questions become bubbles at once when asked, so all four come before the first answer. The
    // full stop isn't in the fake's reply: "You asked Can dogs swim" is shown, and cached, with
    // one added.
    for (const std::string& q : asked) expected.emplace_back("Alpha", "You asked " + q + ".");
    EXPECT_EQ(chat.bubbles(), expected);
    EXPECT_EQ(services.hits("/v1/chat/completions"), 4);
    EXPECT_EQ(chat.game.log().count("Trying to speak..."), 4);
    for (const std::string& q : asked) EXPECT_EQ(chat.ai->ChatDictionary->HasFuzzyString(q), "You asked " + q + ".");
    EXPECT_TRUE(chat.ai->canTakeQuestion());
}

// A new utterance aborts what the one before it still waits for, so a child who keeps
// replaying bubbles cannot pile requests onto the service.
TEST_F(ConversationTest, ANewUtteranceAbortsTheOldOnesRequests) {
    auto* speaker = chat.game.find<pet::TextToSpeech>();
    speaker->SpeakOut("First words.");
    // Sent in the same frame as the first, so the first is still waiting for its language when it
    // is replaced.
    speaker->SpeakOut("Second words.");
    ASSERT_TRUE(chat.settle());
    EXPECT_TRUE(chat.game.log().contains("Request aborted (GET /api/whichlang)"));
    // One language result and one speech request for two utterances: the first got no further than
    // its aborted language request.
    EXPECT_EQ(chat.game.log().count("Get Language Result"), 1);
    EXPECT_EQ(services.hits("/api/speech"), 1);
}

// The service's audio must be something a voice can be; a header claiming 1 Hz or hours of
// sound is refused, and the device says the reply instead.
TEST_F(ConversationTest, SpeechAudioNoVoiceCouldBeIsRefusedAndTheDeviceSpeaks) {
    struct Case {
        const char* name;
        int rate;
        int frames;
        const char* why;
    };
    // The same 16000 samples claim 16000 s at 1 Hz and about 0.08 s at 192 kHz, so those two test
    // the limits on the rate. The last has an ordinary rate and real samples, 3,840,000 of them,
    // and fails on its length.
    const Case cases[] = {
        {"1 Hz", 1, 16000, "sample rate of 1 Hz"},
        {"192 kHz", 192000, 16000, "sample rate of 192000 Hz"},
        {"four minutes", 16000, 16000 * 240, "lasts 240 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> samples(static_cast<size_t>(c.frames), 0.25f);
        auto bytes = pf::encodeWav(samples.data(), c.frames, 1, c.rate);
        services.answer("/api/speech", {200, std::string(bytes.begin(), bytes.end()), "audio/wav"});
        // The states are cleared for each case, but the log isn't: the general message may stem
        // from an earlier case, and the line with `c.why` is what ties the refusal to this one.
        chat.states.clear();
        std::filesystem::remove(chat.game.dataDir() / "speech.wav");
        chat.ai->SpeakOut("I am hurt");
        ASSERT_TRUE(chat.settle());
        EXPECT_TRUE(chat.game.log().contains(std::string("Failed to request audio: ") + "the audio")) << c.why;
        EXPECT_TRUE(chat.game.log().contains(c.why));
        // The order of states the device voice produces, here reached after the service's audio
        // was turned down.
        EXPECT_TRUE(chat.saw({AIState::WatingTextToAudio, AIState::Speaking, AIState::Null})) << chat.trail();
        EXPECT_TRUE(std::filesystem::exists(chat.game.dataDir() / "speech.wav"));
        // Shows that the refused clip was not left on the voice: it would last 240 s in the
        // four-minute case and 16000 s in the 1 Hz one.
        EXPECT_LT(chat.petVoice()->clip->length(), 10.0f);
    }
}

// Each fault ends with the pet idle, the talk button back and nothing waiting.
TEST(ConversationFaultTest, FaultsReturnThePetToNull) {
    // `bubbles` tells how far a turn got: 0 if the question was never understood, 1 if it was
    // shown but not answered, 2 if the answer appeared and only its voice had trouble. An empty
    // `logLine` skips the log check.
    struct Case {
        const char* name;
        std::function<void(companion_test::FakeServices&)> arrange;
        std::function<void(Chat&)> act;
        size_t bubbles;
        const char* logLine;
    };
    // Holds for 2 s, long enough not to be dropped as a short press, so that the recognition
    // request is really sent.
    auto spoken = [](Chat& c) {
        c.game.mic().queueTone(300, 0.5f, 2);
        c.hold("ButtonTalking", 2);
    };
    const Case cases[] = {
        {"recognition returns empty text",
         [](auto& s) {
             s.answer("/api/recog", {200, R"({"text":""})", "application/json"});
         },
         spoken, 0, ""},
        {"recognition fails",
         [](auto& s) {
             s.answer("/api/recog", {500, "down"});
         },
         spoken, 0, "HTTP Error"},
        {"chat reply has no choices",
         [](auto& s) {
             s.answer("/v1/chat/completions", {200, R"({"choices":[]})", "application/json"});
         },
         [](Chat& c) { c.typeAndSend("hello"); }, 1, "the chat gave no reply"},
        {"chat fails",
         [](auto& s) {
             s.answer("/v1/chat/completions", {503, "busy"});
         },
         [](Chat& c) { c.typeAndSend("hello"); }, 1, "Please Try Again"},
        {"speech returns garbage audio",
         [](auto& s) {
             // Starts with the RIFF tag of a WAV file but holds nothing valid after it, so a check
             // of the first bytes alone would let it through.
             s.answer("/api/speech", {200, "RIFFnot really", "audio/wav"});
         },
         [](Chat& c) { c.typeAndSend("hello"); }, 2, "Failed to request audio"},
        {"language check fails: the device speaks",
         [](auto& s) {
             s.answer("/api/whichlang", {500, ""});
         },
         [](Chat& c) { c.typeAndSend("hello"); }, 2, "Get Language Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Services and chat are new for each case, so neither log lines nor cached answers carry
        // over. The services are declared first and so outlive the chat.
        companion_test::FakeServices services;
        services.answer("/api/whichlang", {200, "en-US"});
        services.answer("/api/speech", {200, toneWav(0.5f), "audio/wav"});
        services.answer("/v1/chat/completions", {200, chatReply("Dogs like bones."), "application/json"});
        // Runs after the defaults, because the fault replaces one of them and would be overwritten
        // if set earlier.
        c.arrange(services);
        Chat fresh;
        useService(services.url());
        fresh.begin();
        c.act(fresh);
        ASSERT_TRUE(fresh.settle(15));
        EXPECT_EQ(fresh.ai->CurrentState(), AIState::Null);
        EXPECT_EQ(fresh.bubbles().size(), c.bubbles);
        EXPECT_TRUE(fresh.ai->ButtonTalking->activeSelf());
        // The thinking sign is checked apart from the state, as it is an object of its own that a
        // failed turn could leave showing.
        EXPECT_FALSE(fresh.ai->Info_Thinking->activeSelf());
        if (*c.logLine) {
            EXPECT_TRUE(fresh.game.log().contains(c.logLine));
        }
    }
}

TEST_F(ConversationTest, ChatTimeOutIsSpokenAsTheErrorReply) {
    // The answer itself is valid but comes after 1500 ms, three times the limit of 0.5 s set
    // below, so the limit alone makes this turn fail.
    services.answer("/v1/chat/completions", {200, chatReply("late"), "application/json", 1500});
    chat.game.find<pet::GetOpenAIChat>()->gptTimeLimit = 0.5f;
    chat.typeAndSend("hello");
    ASSERT_TRUE(chat.settle());
    // Just the question: neither the late answer nor the error text becomes a bubble.
    EXPECT_EQ(chat.bubbles().size(), 1u);
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
    EXPECT_TRUE(chat.game.log().contains("Please Try Again"));
}

TEST_F(ConversationTest, UnreachableServiceLeavesThePetIdle) {
    // Replaces the address after the chat has begun, so the test also depends on the client
    // reading the setting when it sends and not once at the start.
    useService("http://127.0.0.1:" + std::to_string(testing_support::FakeServer::closedPort()));
    chat.typeAndSend("hello");
    ASSERT_TRUE(chat.settle());
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
    EXPECT_EQ(chat.bubbles().size(), 1u);
    EXPECT_TRUE(chat.game.log().contains("ConnectionError"));
}

TEST_F(ConversationTest, LeavingTheSceneMidRequestDropsTheReplyAndComingBackWakesTheChat) {
    services.answer("/v1/chat/completions", {200, chatReply("Too late."), "application/json", 300});
    // Headless, a request is answered in the frame it was sent in: leave in that same frame.
    chat.ai->SendMessageByPrompt("hello");
    // Confirms that the request is under way before the scene changes; with nothing pending the
    // test would prove nothing.
    EXPECT_EQ(chat.ai->CurrentState(), AIState::WatingText);
    chat.game.engine().scenes().loadScene("LivingRoom_Scene");
    chat.game.frames(3);
    // Leaving puts the conversation in Stop, not Null. The second below outlasts the fake's 300
    // ms, and neither state nor bubbles may change when the answer arrives.
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Stop);
    chat.game.seconds(1);
    EXPECT_EQ(chat.bubbles().size(), 1u);
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Stop);
    chat.game.engine().scenes().loadScene("ChatRoom");
    chat.game.frames(3);
    // The hub of the first visit stays; the scene's new one went.
    EXPECT_EQ(chat.game.world().findObjectsOfType<pet::ChatControl>().size(), 1u);
    // The hub outlives the scene change, so the pointer taken in `begin` stays usable, along with
    // its bubbles and the listener that fills `states`.
    EXPECT_EQ(chat.game.find<pet::AIManager>(), chat.ai);
    EXPECT_EQ(chat.ai->CurrentState(), AIState::Null);
    // The reference to the pet's animation must be set again after the return, as the hub is older
    // than the scene it now works with.
    EXPECT_TRUE(chat.ai->PlayerAni);
    chat.typeAndSend("what now");
    ASSERT_TRUE(chat.settle());
    // The fake still gives this text to every question. It is the reply to "what now"; the one to
    // "hello" was dropped, as the count above showed.
    EXPECT_EQ(chat.bubbles().back().second, "Too late.");
}

TEST_F(ConversationTest, AnswersAfterTheHubIsGoneTouchNothing) {
    services.answer("/v1/chat/completions", {200, chatReply("Nobody hears this."), "application/json", 200});
    // Answers in French so that an utterance that survived the hub would go on to the device,
    // where the last check would see it synthesising.
    services.answer("/api/whichlang", {200, "fr-FR", "text/plain", 200});
    chat.typeAndSend("hello");
    chat.game.find<pet::TextToSpeech>()->SpeakOut("Bonjour");
    // Destroyed with a chat answer and a language answer both pending. Nothing below uses
    // `chat.ai`, and new checks shouldn't either, since it may have gone with the hub.
    chat.game.world().destroy(chat.game.find<pet::ChatControl>()->gameObject());
    chat.game.frames(10);
    EXPECT_EQ(pet::ChatControl::Instance, nullptr);
    EXPECT_FALSE(pf::speechEngine().synthesising());
}

TEST(DeviceSpeechTest, AMissingProgramNeverInitialisesAndThePetActsTheReplyOut) {
    companion_test::FakeServices services;
    services.answer("/api/whichlang", {200, "fr-FR"});
    auto o = Chat::chatScene();
    // Has to be set before the Chat is built, because the engine receives its options in the
    // constructor.
    o.speechProgram = "/nonexistent/espeak-ng";
    Chat chat(o);
    useService(services.url());
    chat.begin();
    EXPECT_TRUE(chat.game.log().contains("TTS ==== Init Error"));
    chat.ai->SpeakOut("Bonjour");
    ASSERT_TRUE(chat.settle(10));
    // The same states as with a working device voice, so whatever follows the conversation needs
    // no special case for a silent device. The absent file shows that nothing was synthesised.
    EXPECT_TRUE(chat.saw({AIState::WatingTextToAudio, AIState::Speaking, AIState::Null}));
    EXPECT_FALSE(std::filesystem::exists(chat.game.dataDir() / "speech.wav"));
}

TEST(DeviceSpeechTest, VoiceNamesArePlain) {
    struct Case {
        const char* tag;
        const char* voice;
    };
    // The language part is kept in lower case and the region after "-" or "_" is dropped, so
    // "pt_BR" gives "pt". Tags that don't start with a plain language code give an empty name, so
    // that text such as "-w", an option of espeak-ng itself, can't pass as a voice.
    for (const Case& c : {Case{"fr-FR", "fr"}, Case{"DE", "de"}, Case{"pt_BR", "pt"}, Case{"", ""},
                          Case{"en; rm -rf /", ""}, Case{"../../etc", ""}, Case{"-w", ""}})
        EXPECT_EQ(pf::SpeechEngine::voiceFor(c.tag), c.voice) << c.tag;
}

// The third and the fifth bubble step show an interstitial when one is ready; a replay due
// with one waits for the ad's close before it speaks.
TEST_F(ConversationTest, ThirdAndFifthBubbleStepsShowAnInterstitial) {
    auto& ads = chat.game.world().create("AdsManager").add<pet::MobileAdsManager>();
    // An interstitial isn't ready at once; without this wait the third step could pass with no ad
    // to show.
    chat.game.seconds(1);
    ASSERT_TRUE(ads.IsInterstitialReady());
    auto* hub = pet::ChatControl::Instance;
    ASSERT_TRUE(hub);
    std::vector<bool> shown;
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        // Taken before the step acts, so that the growth of the log count shows whether this
        // step's speech has begun.
        int spokenBefore = chat.game.log().count("Trying to speak...");
        // Odd steps replay a bubble and even ones ask a question, so both entry points must feed
        // the same counter for the ads to fall on 3 and 5.
        if (step % 2 == 1)
            hub->SpeakByMessage("Hello again.");
        else
            hub->SendMessageByPrompt("What do dogs like?");
        chat.game.frames(2);
        bool up = chat.game.engine().adNetwork().showing().has_value();
        shown.push_back(up);
        // Two frames after the replay the ad is up, and the speech must not have been tried yet.
        // The check after `settle` then shows it was put off and not lost.
        if (step == 3) {
            EXPECT_EQ(chat.game.log().count("Trying to speak..."), spokenBefore) << "not before the close";
        }
        chat.game.seconds(4);  // the simulated user closes the ad
        ASSERT_TRUE(chat.settle());
        EXPECT_GT(chat.game.log().count("Trying to speak..."), spokenBefore);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, true, false}));
    EXPECT_EQ(hub->adsCount, 6);
}

// The input panel follows the keyboard on a phone, by a fixed 300 units elsewhere, and comes
// back when the edit ends.
TEST_F(ConversationTest, InputPanelStaysAboveTheKeyboard) {
    using Kb = pet::ChatViewAdaptMobileKeyBoard;
    auto* kb = chat.game.find<Kb>();
    ASSERT_TRUE(kb);
    pf::ui::UIRect* panel = kb->_inputPanel.get();
    // Heights are compared with this starting value, so the test doesn't depend on where the scene
    // places the panel.
    const float start = panel->anchoredPosition.y;
    const float perPixel = 1080.0f / 1080.0f;  // the canvas matches the screen's width
    struct Case {
        Kb::Platform platform;
        float keyboardPixels;
        float raised;
    };
    // Android rises by the keyboard's height, 600 pixels giving 600 units; Other rises by 300 with
    // no keyboard reported; None stays put although 600 pixels are reported, so the platform
    // decides before the height does.
    for (const Case& c : {Case{Kb::Platform::Android, 600, 600 * perPixel}, Case{Kb::Platform::Other, 0, 300},
                          Case{Kb::Platform::None, 600, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        kb->platform = c.platform;
        kb->keyboardPixels = c.keyboardPixels;
        chat.game.clickUi("InputField");
        chat.game.frames(1);
        EXPECT_NEAR(panel->anchoredPosition.y, start + c.raised, 0.5f);
        chat.game.key(pf::Key::Return);  // ends the edit
        chat.game.frames(1);
        // Each case ends back at the start, which the next one needs for its own measurement.
        EXPECT_NEAR(panel->anchoredPosition.y, start, 0.5f);
    }
    // A phone's keyboard closing drops the focus.
    kb->platform = Kb::Platform::Android;
    kb->keyboardPixels = 500;
    chat.game.clickUi("InputField");
    chat.game.frames(1);
    // Going from 500 to 0 while the field is focused stands for the user closing the keyboard
    // without ending the edit.
    kb->keyboardPixels = 0;
    chat.game.frames(1);
    EXPECT_FALSE(kb->_inputField->isFocused());
}

// An idle pet offers a prompt every 20 s: as a bubble with a question while the list is open,
// over the pet for 10 s while it is closed; never the same prompt twice in a row.
TEST_F(ConversationTest, IdlePetOffersPrompts) {
    // With a prompt every 20 s, 50 s covers those at about 20 and 40 s, the two needed to compare
    // neighbours.
    chat.game.seconds(50);
    auto b = chat.bubbles();
    ASSERT_GE(b.size(), 2u);
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NE(b[i].second, b[i - 1].second);
    const pet::Message* first = chat.ai->bubbles().front();
    EXPECT_TRUE(first->ButtonPost->activeSelf());
    EXPECT_FALSE(first->textQuestion.empty());
    // While the list is open the prompt goes there as a bubble, so the panel over the pet must
    // stay hidden; closing the list below swaps the two.
    EXPECT_FALSE(chat.ai->Panel_Prompt->activeSelf());

    chat.game.clickUi("HideChatPanel");
    size_t before = chat.bubbles().size();
    // 30 s leaves room for one full interval of 20 s after the list is closed.
    ASSERT_TRUE(chat.game.runUntil([&] { return chat.ai->Panel_Prompt->activeSelf(); }, 30));
    EXPECT_EQ(chat.bubbles().size(), before);
    EXPECT_FALSE(chat.ai->TextPrompt->text.empty());
    // Just past the 10 s the prompt stays up, and well before the next one is due.
    chat.game.seconds(10.5f);
    EXPECT_FALSE(chat.ai->Panel_Prompt->activeSelf());
}

// The microphone bars grow with the level on their axis, between 1 and 1.8 times their size.
TEST_F(ConversationTest, MicrophoneBarsStayWithinTheirRange) {
    auto* bars = chat.game.find<pet::SpectrumVis>();
    ASSERT_TRUE(bars && !bars->cubes.empty());
    pf::GameObject* cube = bars->cubes[0].get();
    // One axis is chosen so that the x scale can serve as the control: it must stay at 1 while y
    // moves.
    bars->stretchAxis = pet::SpectrumVis::axisStrech::dy;
    for (float level : {1.0f, -1.0f}) {
        // Set once per level and not refreshed, so the bars must move towards a standing value
        // over the 3 s. A level of 1 ends at the upper bound 1.8, and -1 is held at 1 and doesn't
        // shrink the bar.
        bars->Spects.fill(level);
        chat.game.seconds(3);
        float y = cube->transform().localScale().y;
        EXPECT_FLOAT_EQ(y, level > 0 ? 1.8f : 1.0f);
        EXPECT_FLOAT_EQ(cube->transform().localScale().x, 1.0f);
    }
}
