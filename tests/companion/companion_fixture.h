/*
 * Gives the client tests a scripted HTTP service on loopback, a component that records what the
 * clients report, and a gtest fixture joining both to a headless engine. A test stores an Answer
 * under a path; when a request arrives, the server's handler logs it as a Seen, looks the path up
 * and replies. The test then pumps frames until the client is idle and reads the receiver's lists
 * or the request log. Handler and test share the answers and the log under one mutex, since the
 * server answers on its own threads.
 */
#pragma once
// The companion clients' tests: a headless engine, a receiver standing in for the conversation
// controller, and a loopback fake of the services whose answers each test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companion/ChatReceiver.h"
#include "companion/ServiceSettings.h"
#include "platform/settings/settings.h"
#include "tests/support/fake_server.h"
#include "tests/support/headless.h"

namespace companion_test {

class Receiver : public pf::Component, public pet::ChatReceiver, public pet::TranscriptReceiver {
public:
    struct Message {
        std::string sender, text;
        bool isError;
    };
    std::vector<Message> chat;
    std::vector<Message> audio;
    bool selectEmotion = false;
    std::optional<pet::Experts> experts;

    void AddChatMessage(const std::string& sender, const std::string& msg, bool isError) override {
        chat.push_back({sender, msg, isError});
    }
    bool selectEmotionSet() const override { return selectEmotion; }
    // Points into this receiver's own optional, so the pointer goes stale once a test resets
    // `experts`. Null means no experts are in use.
    const pet::Experts* currentExpertsInUse() const override { return experts ? &*experts : nullptr; }
    void SendMessageByAudio(const std::string& msg, bool isError) override { audio.push_back({"ME", msg, isError}); }
};

// What the fake answers on a path, and what it was sent.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    int delayMs = 0;
    size_t hugeBytes = 0;  // instead of body: this many bytes, streamed
    // Instead of body: made from the request's body (an answer to each question).
    std::function<std::string(const std::string&)> bodyFor = nullptr;
};
struct Seen {
    std::string path, query, body;
    std::map<std::string, std::string> params;
    std::string contentType, authorization;
};

class FakeServices {
public:
    FakeServices() {
        auto handle = [this](const httplib::Request& q, httplib::Response& r) {
            Answer a;
            {
                std::lock_guard lock(mutex_);
                Seen s{q.path, "", q.body, {}, q.get_header_value("Content-Type"), q.get_header_value("Authorization")};
                // `q.params` can hold a key more than once; the map keeps the value that comes
                // last.
                for (const auto& [k, v] : q.params) s.params[k] = v;
                seen_.push_back(std::move(s));
                auto it = answers_.find(q.path);
                // The request was logged above, so `hits` also counts paths that have no answer
                // set.
                if (it == answers_.end()) {
                    r.status = 404;
                    return;
                }
                // Copied so that the delay and `bodyFor` run without the lock. A slow answer then
                // doesn't block other requests or a test calling `answer`.
                a = it->second;
            }
            if (a.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
            r.status = a.status;
            if (a.hugeBytes) {
                // The provider runs after this handler has returned, so the block it sends from is
                // kept alive by the shared pointer it captures.
                auto chunk = std::make_shared<std::string>(1u << 20, '{');
                r.set_content_provider(a.hugeBytes, a.contentType,
                                       [chunk](size_t, size_t length, httplib::DataSink& sink) {
                                           // Called again until `hugeBytes` are out, with `length`
                                           // being what is left: 2.5 MiB goes out as 1, 1 and 0.5
                                           // MiB.
                                           return sink.write(chunk->data(), std::min(length, chunk->size()));
                                       });
                return;
            }
            r.set_content(a.bodyFor ? a.bodyFor(q.body) : a.body, a.contentType);
        };
        server_.http().Get(".*", handle);
        server_.http().Post(".*", handle);
        server_.start();
    }
    std::string url() const { return server_.url(); }
    void answer(const std::string& path, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(a);
    }
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    int hits(const std::string& path) {
        int n = 0;
        // Walks a copy of the log, so the lock isn't held while counting.
        for (const Seen& s : seen())
            if (s.path == path) ++n;
        return n;
    }

private:
    testing_support::FakeServer server_;
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<Seen> seen_;
};

class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), services.url());
        pf::settings().set(std::string(pet::ServiceSettings::KeySetting), "test-key", true);
        pf::GameObject& go = game.world().create("ChatControl");
        receiver = &go.add<Receiver>();
        object = &go;
    }
    // Frames until the client is idle (a headless pump finishes each request in its frame).
    template <class Client>
    void settle(Client& client, float seconds = 10) {
        game.runUntil([&] { return !client.busy(); }, seconds);
        game.frames(1);
    }

    // Declared before `game`, so it is destroyed after it and the server outlives the engine whose
    // clients call it.
    FakeServices services;
    testing_support::Headless game;
    Receiver* receiver = nullptr;
    pf::GameObject* object = nullptr;
};

}  // namespace companion_test
