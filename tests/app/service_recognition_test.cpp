// The game's embedded service loads its recognition model when the chat room opens, on a thread
// of its own, not at the child's first question and not in runs that never chat.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/service.h"
#include "backend/recognizer.h"
#include "companion/ServiceSettings.h"
#include "tests/support/headless.h"

namespace {

bool preparedWithin(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!petbackend::recognizerPrepared() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return petbackend::recognizerPrepared();
}

TEST(ServiceRecognitionTest, TheModelIsLoadedWhenTheChatRoomOpens) {
    // Nothing else in this process may have loaded it (each test runs in a process of its own
    // under ctest); then the other scenes must not load it.
    const bool loadedBefore = petbackend::recognizerPrepared();
    petapp::ServiceRuntime runtime;
    pf::EngineConfig unused;
    ASSERT_TRUE(runtime.apply({petapp::ServiceChoice::Kind::Embedded, ""}, "", unused));
    testing_support::Headless h;
    pf::settings().set(std::string(pet::ServiceSettings::UrlSetting), runtime.baseUrl());
    runtime.prepareRecognitionFor(h.engine().scenes());
    ASSERT_TRUE(h.engine().scenes().loadNow("StartScreen"));
    h.frames(3);
    if (!loadedBefore) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(petbackend::recognizerPrepared()) << "loaded without the chat room";
    }
    ASSERT_TRUE(h.engine().scenes().loadNow("ChatRoom"));
    h.frames(1);
    EXPECT_TRUE(preparedWithin(std::chrono::seconds(30)));
}

}  // namespace
