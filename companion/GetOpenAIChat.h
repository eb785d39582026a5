#pragma once
// The chat-completion client: one user message in, one reply text out to the receiver
// (ChatReceiver, the conversation controller), trimmed back to its last complete sentence.
// Two routes: the chat-completions API (IsUseGPT, the default) or the configured reply
// services with an emotion request beside them.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "companion/ChatReceiver.h"
#include "platform/core/component.h"
#include "platform/web/web.h"

namespace pet {

// The settings record of the chat-completions route.
struct DefaultAuthArgs {
    std::string PrivateApiKey;  // sent as the bearer token; never logged
    std::string Organization;   // not sent
};

class GetOpenAIChat : public pf::Component {
public:
    bool IsUseGPT = true;
    DefaultAuthArgs authArgs;  // empty key: the run's service key
    std::string m_GptUrl;      // empty: the run's service address + "/v1/chat/completions"
    std::string AzureUrl;      // prefix of the plain reply service
    std::string ActUrl;        // prefix of the persona reply service
    std::string EmotionUrl;    // prefix of the emotion service
    // Our own: the configured route's time limit (50 s), a setting so tests can shorten it. It
    // bounds the whole route, its language, translation and emotion requests included.
    float configuredTimeLimit = 50;
    // Our own: the chat-completions request's time limit, so a service that never answers
    // cannot hold the conversation (and a headless frame) for the transport's five minutes.
    float gptTimeLimit = 50;

    pf::Ref<pf::Component> manager;  // the receiver; found at start when unset
    std::shared_ptr<pf::WebRequest> wwwRequest;
    bool hasGetEmotion = false;
    std::string ExpertsString;
    std::array<int32_t, 6> indexArray{-1, -1, -1, -1, -1, -1};

    void SendQuestion(const std::string& message);
    void CancelRequest();
    // Cuts a reply back to its last sentence end.
    std::string GetTrimText(const std::string& text);
    // A reply or the language, translation or emotion step is still running.
    bool busy() const;

private:
    void start() override;
    ChatReceiver* receiver();
    void openAiRoute(const std::string& message);
    pf::Routine configuredRoute(std::string message);
    pf::Routine languageStep(std::string message, std::string prompt);
    pf::Routine translationStep(std::string prompt, std::string target);
    pf::Routine emotionRequest(std::string message);
    void reply(const std::string& text, bool isError);
    // Gives a request of the configured route what is left of its limit; false when nothing is.
    bool withinRouteLimit(pf::WebRequest& request) const;
    void sendWithinRouteLimit(const std::shared_ptr<pf::WebRequest>& request);

    int running_ = 0;                                  // routines and the OpenAI request in flight
    std::chrono::steady_clock::time_point routeSent_;  // the web's time limits are real time too
};

}  // namespace pet
