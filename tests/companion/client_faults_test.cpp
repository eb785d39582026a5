// Every client of the services against every fault a loopback fake can make: refused, hung,
// trickling, 4xx, 5xx, garbage, cut short, huge, chunked and redirected answers. Each client
// either answers or takes its own fallback, within its limit, and never follows a redirect.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "companion/GetOpenAIAudio.h"
#include "companion/GetOpenAIChat.h"
#include "companion/ServiceSettings.h"
#include "companion/TextToSpeech.h"
#include "platform/audio/audio.h"
#include "platform/settings/settings.h"
#include "tests/companion/companion_fixture.h"
#include "tests/support/fake_server.h"
#include "tests/support/headless.h"
#include "tests/support/scripted_server.h"

namespace {

using testing_support::ScriptedServer;

// Runs each service client against each kind of faulty answer and sorts the result into answered,
// fell back or nothing. Every pair gets a new headless game and two loopback servers that hold
// good answers for all paths; the fault then replaces the answer on the one path the client is
// tested on. The client's run function sends a request and waits until it is no longer busy, and
// its outcome function reads the receiver or the log. The second server is the target of
// redirects, so a connection to it means that one was followed.
enum class Outcome { Answered, FellBack, Nothing };

const char* outcomeName(Outcome o) {
    return o == Outcome::Answered ? "answered" : o == Outcome::FellBack ? "fell back" : "nothing";
}

// Builds a real WAV so that the voice path has something to decode: 8000 samples at 16000 Hz are
// half a second, and 0.2 radians a sample gives a tone of about 509 Hz.
std::string toneWav() {
    std::vector<float> s(8000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.2f);
    auto bytes = pf::encodeWav(s.data(), static_cast<int64_t>(s.size()), 1, 16000);
    return std::string(bytes.begin(), bytes.end());
}

// The good answer of every path the clients use.
std::map<std::string, std::string> goodBodies() {
    // The nested braces make "choices" an array with one object that holds "message"; dropping a
    // pair would change the shape of the JSON.
    return {
        {"/v1/chat/completions",
         nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", "Dogs like bones."}}}}}}}.dump()},
        {"/reply", "Dogs like bones."},
        {"/api/recog", R"({"text":"hello there"})"},
        {"/emotion", "\n[joy: 0.9]"},
        {"/api/whichlang", "en-US"},
        {"/api/speech", toneWav()},
    };
}

// One client: the path whose answer is faulted, how to run it, and what came of it.
struct Client {
    const char* name;
    const char* path;
    // Must return only once the client has settled, because the outcome is read straight
    // afterwards.
    std::function<void(testing_support::Headless&, pf::GameObject&, const std::string& url)> run;
    std::function<Outcome(testing_support::Headless&, companion_test::Receiver&)> outcome;
    bool acceptsAnyText = false;  // a plain-text reply: garbage is still a reply
    bool sideStep = false;        // its failure never costs the answer
};

std::vector<Client> clients() {
    // Exactly one message must have arrived. None, a second one or an empty answer that is not
    // marked as an error counts as Nothing, which matches no expectation in the tables.
    auto chatOutcome = [](testing_support::Headless&, companion_test::Receiver& r) {
        if (r.chat.size() != 1) return Outcome::Nothing;
        if (!r.chat[0].isError) return r.chat[0].text.empty() ? Outcome::Nothing : Outcome::Answered;
        return Outcome::FellBack;
    };
    // The speaker is judged by its log lines, so rewording them breaks this check. The fallback
    // line is looked for first, so a run that logged both counts as FellBack.
    auto speakerOutcome = [](testing_support::Headless& game, companion_test::Receiver&) {
        if (game.log().contains("Trying to speak Android...")) return Outcome::FellBack;
        return game.log().contains("Start Speech...") ? Outcome::Answered : Outcome::Nothing;
    };
    // Shared by two entries: the same sentence passes through the language check and the voice
    // request, and the entry's path decides which of them is faulted.
    auto speak = [](testing_support::Headless& game, pf::GameObject& go, const std::string&) {
        auto& speaker = go.add<pet::TextToSpeech>();
        speaker._AudioSource = &go.add<pf::AudioSource>();
        game.frames(2);  // the device engine reports its start
        speaker.SpeakOut("Dogs like bones.");
        game.runUntil([&] { return !speaker.busy(); }, 30);
    };
    return {
        {"chat completions", "/v1/chat/completions",
         [](testing_support::Headless& game, pf::GameObject& go, const std::string&) {
             auto& chat = go.add<pet::GetOpenAIChat>();
             // One second lets the hung and trickling cases end quickly; the 30 passed to runUntil
             // below is just an outer bound.
             chat.gptTimeLimit = 1;
             game.frames(1);
             chat.SendQuestion("What do dogs like.");
             game.runUntil([&] { return !chat.busy(); }, 30);
         },
         [=](testing_support::Headless& g, companion_test::Receiver& r) {
             Outcome o = chatOutcome(g, r);
             return o == Outcome::FellBack && r.chat[0].text.find("Please Try Again") == std::string::npos
                        ? Outcome::Nothing
                        : o;
         }},
        {"configured reply", "/reply",
         [](testing_support::Headless& game, pf::GameObject& go, const std::string& url) {
             auto& chat = go.add<pet::GetOpenAIChat>();
             // The receiver must already be on the object, because the pointer is used at once;
             // the test adds it before calling run.
             go.get<companion_test::Receiver>()->selectEmotion = true;
             chat.IsUseGPT = false;
             chat.AzureUrl = url + "/reply?q=";
             chat.configuredTimeLimit = 1;
             game.frames(1);
             chat.SendQuestion("What do dogs like.");
             game.runUntil([&] { return !chat.busy(); }, 30);
         },
         chatOutcome, true},
        {"configured reply's emotion", "/emotion",
         [](testing_support::Headless& game, pf::GameObject& go, const std::string& url) {
             auto& chat = go.add<pet::GetOpenAIChat>();
             chat.IsUseGPT = false;
             // The reply itself stays good and only /emotion is faulted, so a failure there must
             // not turn the reply into an error.
             chat.AzureUrl = url + "/reply?q=";
             chat.EmotionUrl = url + "/emotion?say=";
             chat.configuredTimeLimit = 1;
             game.frames(1);
             chat.SendQuestion("What do dogs like.");
             game.runUntil([&] { return !chat.busy(); }, 30);
         },
         chatOutcome, true, true},
        {"transcription", "/api/recog",
         [](testing_support::Headless& game, pf::GameObject& go, const std::string&) {
             auto& audio = go.add<pet::GetOpenAIAudio>();
             audio.timeLimit = 1;
             game.frames(1);
             std::vector<float> v(16000, 0.1f);
             auto wav = pf::encodeWav(v.data(), 16000, 1, 16000);
             std::filesystem::create_directories(game.dataDir() / "Audio");
             // The unnamed stream is closed at the end of this statement, so the file is complete
             // before SendRequest reads it. The folder has to be made first, as opening a stream
             // does not create it.
             std::ofstream(game.dataDir() / "Audio/test.wav", std::ios::binary)
                 .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
             audio.SendRequest("/Audio/test.wav");
             game.runUntil([&] { return !audio.busy(); }, 30);
         },
         [](testing_support::Headless&, companion_test::Receiver& r) {
             if (r.audio.size() != 1) return Outcome::Nothing;
             if (r.audio[0].isError) return Outcome::FellBack;
             // The text must match exactly; any other text not marked as an error counts as
             // Nothing.
             return r.audio[0].text == "hello there" ? Outcome::Answered : Outcome::Nothing;
         }},
        {"speaker's language check", "/api/whichlang", speak, speakerOutcome},
        {"speaker's voice", "/api/speech", speak, speakerOutcome},
    };
}

// Writes HTTP chunked framing: each part has its length in hex before it, and a chunk of length 0
// ends the body. The 16 bytes of "Dogs like bones." in pieces of 7 become chunks of 7, 7 and 2.
// The piece size must be above zero, or the loop would not advance.
std::string chunked(const std::string& body, size_t piece) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        std::string part = body.substr(at, piece);
        out += fmt::format("{:x}\r\n", part.size()) + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

struct Fault {
    const char* name;
    // The reply on the faulted path; `good` is what the path would answer, `elsewhere` another
    // loopback server's address. Unset: the service's port refuses connections.
    std::function<ScriptedServer::Reply(const std::string& good, const std::string& elsewhere)> reply;
    Outcome expected;    // Answered: the client must answer despite the framing
    const char* logged;  // the failure kind logged, when it is one of the web's
};

std::vector<Fault> faults() {
    using R = ScriptedServer::Reply;
    return {
        {"refused", nullptr, Outcome::FellBack, "ConnectionError: "},
        {"hung",
         [](auto&, auto&) {
             // No bytes are sent, so only a time limit can end the wait.
             return R{"", 0, true};
         },
         Outcome::FellBack, "ConnectionError: Request timeout"},
        {"trickle",
         [](const std::string& good, auto&) {
             R r = ScriptedServer::http(200, good);
             // Data keeps arriving, so a limit that watched only for silence would not fire; it
             // has to cover the whole answer.
             r.trickleMs = 150;
             return r;
         },
         Outcome::FellBack, "ConnectionError: Request timeout"},
        {"4xx", [](auto&, auto&) { return ScriptedServer::http(404, "no such thing"); }, Outcome::FellBack,
         "ProtocolError HTTP Error: "},
        {"5xx", [](auto&, auto&) { return ScriptedServer::http(503, "busy"); }, Outcome::FellBack,
         "ProtocolError HTTP Error: "},
        {"garbage", [](auto&, auto&) { return ScriptedServer::http(200, std::string("\x01\x7f<html>?", 9)); },
         Outcome::FellBack, ""},
        {"truncated",
         [](const std::string& good, auto&) {
             // The header promises 500 bytes more than the good body and only half of that body
             // follows. For a 16-byte reply that means 516 promised and 8 sent, so the client must
             // notice the early end and not use the part it has.
             return R{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(good.size() + 500) +
                      "\r\n\r\n" + good.substr(0, good.size() / 2)};
         },
         Outcome::FellBack, "ConnectionError: "},
        {"huge",
         [](auto&, auto&) {
             // Streamed without a length, so only the reading itself can stop it.
             static const std::string body = chunked(std::string(33u << 20, '{'), 1u << 20);
             // 33u << 20 is 33 MiB, cut into chunks of 1 MiB. The body is static, so it is built
             // once and reused for all clients.
             return ScriptedServer::http(200, body, "Transfer-Encoding: chunked\r\n");
         },
         Outcome::FellBack, "DataProcessingError: "},
        {"chunked",
         [](const std::string& good, auto&) {
             // Pieces of 7 bytes cut through words, JSON and audio samples alike, so the client
             // gets a usable answer only if the parts are joined first.
             return ScriptedServer::http(200, chunked(good, 7), "Transfer-Encoding: chunked\r\n");
         },
         Outcome::Answered, ""},
        {"redirect",
         [](auto&, const std::string& elsewhere) {
             // The target holds a good answer for the same path, so a client that followed the
             // redirect would come out as Answered and fail the expectation.
             return ScriptedServer::http(307, "", "Location: " + elsewhere + "\r\n");
         },
         Outcome::FellBack, "ProtocolError HTTP Error: "},
    };
}

TEST(ClientFaultTest, EveryClientAnswersOrFallsBackOnEveryFault) {
    const auto good = goodBodies();
    for (const Client& client : clients()) {
        for (const Fault& fault : faults()) {
            SCOPED_TRACE(std::string(client.name) + " / " + fault.name);
            // A different loopback address from the service's, so a redirect to it really leads to
            // another host.
            ScriptedServer elsewhere("127.0.0.2");
            ASSERT_TRUE(elsewhere.start());
            ScriptedServer service;
            ASSERT_TRUE(service.start());
            // Both servers get the full set of good answers first. The faulted path is set
            // afterwards, because it has to replace the good one.
            for (const auto& [path, body] : good) {
                service.setReply(path, ScriptedServer::http(200, body));
                elsewhere.setReply(path, ScriptedServer::http(200, body));
            }
            std::string url = service.url();
            // An unset reply means a refused connection: the address then points at a closed port,
            // so all paths are refused and not just the client's own.
            if (fault.reply)
                service.setReply(client.path, fault.reply(good.at(client.path), elsewhere.url() + client.path));
            else
                url = "http://127.0.0.1:" + std::to_string(testing_support::FakeServer::closedPort());

            testing_support::HeadlessOptions o;
            o.webGiveUpSeconds = 1;  // the speaker's requests have no limit of their own
            testing_support::Headless game(o);
            // The address and key are set before the client component is added, so it finds them
            // however early it reads them.
            pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), url);
            pf::settings().set(std::string(pet::ServiceSettings::KeySetting), "test-key", true);
            pf::GameObject& go = game.world().create("ChatControl");
            auto& receiver = go.add<companion_test::Receiver>();
            client.run(game, go, url);

            Outcome expected = fault.expected;
            // Goes by the fault's name, so renaming the "garbage" entry would silently drop this
            // exception.
            if (client.acceptsAnyText && std::string(fault.name) == "garbage") expected = Outcome::Answered;
            // The emotion waits beside the reply; the reply comes whatever happens to it, but a
            // refused service refuses the reply too.
            if (client.sideStep && fault.reply) expected = Outcome::Answered;
            Outcome got = client.outcome(game, receiver);
            // EXPECT_EQ compares two const char* by address. That works because outcomeName
            // returns the same literal for the same outcome; text built on each call would not
            // compare equal.
            EXPECT_EQ(outcomeName(got), outcomeName(expected));
            // An empty logged string starts with the terminating zero, so faults that name no
            // failure kind skip the log check.
            if (got == Outcome::FellBack && *fault.logged) {
                EXPECT_TRUE(game.log().contains(fault.logged)) << fault.logged;
            }
            // Checked for all faults and not just the redirect: no client has a reason to contact
            // the second server by itself.
            EXPECT_EQ(elsewhere.connections(), 0);
        }
    }
}

}  // namespace
