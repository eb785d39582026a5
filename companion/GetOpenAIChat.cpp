/*
 * Sends one user message to a language service and hands the trimmed reply to the receiver.
 * SendQuestion either posts to the chat-completions route, whose answer comes back in a callback,
 * or starts coroutines: an emotion request beside a reply route that, for a persona, first finds
 * the message's language and has the persona's prompt translated into it. Those coroutines share
 * hasGetEmotion, ExpertsString and the start time routeSent_, so the emotion request is started
 * before the reply route and the time is stamped before both. running_ counts the work in flight
 * for busy().
 */
#include "companion/GetOpenAIChat.h"

#include <algorithm>
#include <cctype>

#include "companion/BackendApi.h"
#include "companion/Replies.h"
#include "companion/ServiceSettings.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pet {
namespace {

// Drops the line feeds before the first other character; a text of nothing but line feeds becomes
// empty.
std::string withoutLeadingLineFeeds(std::string s) {
    s.erase(0, s.find_first_not_of('\n') == std::string::npos ? s.size() : s.find_first_not_of('\n'));
    return s;
}

// A prefix of the configured route, or "" (the request fails at once) when it is no web address:
// the message must never become a local path.
std::string prefixed(const std::string& prefix, const std::string& rest) {
    return ServiceSettings::isWebUrl(prefix) ? prefix + rest : std::string();
}

}  // namespace

// A manager set beforehand is kept; otherwise the world is searched for a component that
// implements ChatReceiver.
void GetOpenAIChat::start() {
    if (!manager) manager = findImplementing<ChatReceiver>(world());
}

// The cast gives null both when manager is unset and when it is no ChatReceiver, so callers must
// test the result.
ChatReceiver* GetOpenAIChat::receiver() {
    return dynamic_cast<ChatReceiver*>(manager.get());
}

bool GetOpenAIChat::busy() const {
    return running_ > 0;
}

void GetOpenAIChat::reply(const std::string& text, bool isError) {
    if (ChatReceiver* r = receiver())
        r->AddChatMessage("Alpha", text, isError);
    else
        pf::log::warning("GetOpenAIChat: no receiver for the reply");
}

// The limit runs from routeSent_, not from this request: with 50 s allowed and 20 s spent on
// language and translation, the reply request gets 30 s. At exactly zero left the answer is
// already false.
bool GetOpenAIChat::withinRouteLimit(pf::WebRequest& request) const {
    if (configuredTimeLimit <= 0) return true;  // left to the transport
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - routeSent_).count();
    const double left = static_cast<double>(configuredTimeLimit) - spent;
    if (left <= 0) return false;
    request.setTimeout(left);
    return true;
}

void GetOpenAIChat::sendWithinRouteLimit(const std::shared_ptr<pf::WebRequest>& request) {
    if (withinRouteLimit(*request))
        pf::web().send(request, *this);
    else
        request->abort();  // no time left: it fails at once, the route goes on
}

void GetOpenAIChat::SendQuestion(const std::string& message) {
    if (IsUseGPT) {
        openAiRoute(message);
        return;
    }
    // Stamped before any request of the route is made, since withinRouteLimit measures all of them
    // from here.
    routeSent_ = std::chrono::steady_clock::now();
    // When the receiver picks the emotion itself, the flag is set at once and the reply has
    // nothing to wait for. Otherwise emotionRequest clears it and sets it again at its end.
    ChatReceiver* r = receiver();
    if (r && r->selectEmotionSet())
        hasGetEmotion = true;
    else
        startRoutine(emotionRequest(message));
    startRoutine(configuredRoute(message));
}

// Reaches only the request held in wwwRequest, which is the reply's; the language, translation and
// emotion requests are not stored there.
void GetOpenAIChat::CancelRequest() {
    if (wwwRequest && !wwwRequest->isDone()) wwwRequest->abort();
}

void GetOpenAIChat::openAiRoute(const std::string& message) {
    std::string url = m_GptUrl.empty()
                          ? ServiceSettings::join(ServiceSettings::baseUrl(), ServiceSettings::ChatCompletionsPath)
                          : prefixed(m_GptUrl, "");
    std::string key = authArgs.PrivateApiKey.empty() ? ServiceSettings::apiKey() : authArgs.PrivateApiKey;
    auto request = pf::WebRequest::post(url, DialogueRequestJson(message), "application/json");
    request->setRequestHeader("Authorization", "Bearer " + key);
    // Zero or less sets no limit here and leaves the transport's own in force.
    if (gptTimeLimit > 0) request->setTimeout(gptTimeLimit);
    wwwRequest = request;
    ++running_;
    pf::web().send(request, *this, [this](pf::WebRequest& r) {
        // Counted down before anything else, so the early returns below cannot leave busy() true.
        --running_;
        std::string error;
        if (r.result() == pf::WebResult::Success) {
            DialogueReply parsed = parseDialogueResponse(r.text());
            if (parsed.ok) {
                if (!parsed.hasMessage) {
                    pf::log::warning("GetOpenAIChat: the reply holds no choices");
                    return;
                }
                reply(GetTrimText(withoutLeadingLineFeeds(parsed.content)), false);
                return;
            }
            error = std::string(pf::webErrorPrefix(pf::WebResult::DataProcessingError)) + parsed.error;
        } else {
            error = r.error();
        }
        pf::log::error(error);
        reply("Error: " + error + ", \nPlease Try Again!", true);
    });
}

pf::Routine GetOpenAIChat::configuredRoute(std::string message) {
    ++running_;
    // The persona pointer is used only up to the first wait; languageStep takes the prompt by
    // value, so its copy lives through the later waits.
    const Experts* persona = receiver() ? receiver()->currentExpertsInUse() : nullptr;
    std::string url;
    if (persona && !persona->isDefault) {
        // Must finish before the address is built, because it leaves the instruction to send in
        // ExpertsString.
        co_await languageStep(message, persona->prompt);
        url = prefixed(ActUrl, pf::escapeQueryValue(ExpertsString) + pf::escapeQueryValue(message));
    } else {
        url = prefixed(AzureUrl, pf::escapeQueryValue(message));
    }
    auto request = pf::WebRequest::get(url);
    if (!withinRouteLimit(*request)) {
        // The steps before it used the whole limit: the reply is not asked for at all.
        pf::log::error("{}Request timeout: the chat's limit of {} s passed before the reply was asked",
                       pf::webErrorPrefix(pf::WebResult::ConnectionError), configuredTimeLimit);
        reply("", true);
        --running_;
        co_return;
    }
    wwwRequest = request;
    pf::web().send(request, *this);
    auto finished = [request] { return request->isDone(); };
    // The reply is held back until its own request is done and the emotion step has ended. The
    // flag is looked at once a second, so the text can come up to a second after the emotion.
    co_await pf::waitUntil(finished);
    while (!hasGetEmotion) co_await pf::waitSeconds(1);
    if (request->result() == pf::WebResult::Success) {
        pf::log::info("reply: " + request->text());
        reply(GetTrimText(withoutLeadingLineFeeds(request->text())), false);
    } else {
        pf::log::error(request->errorLine());
        reply("", true);
    }
    --running_;
}

// Asks which language the message is in and passes the answer on as the translation's target. If
// that fails, the prompt is used untranslated, so the persona still answers.
pf::Routine GetOpenAIChat::languageStep(std::string message, std::string prompt) {
    auto request = BackendApi::fromSettings().whichlang(message);
    sendWithinRouteLimit(request);
    auto finished = [request] { return request->isDone(); };
    co_await pf::waitUntil(finished);
    if (request->result() != pf::WebResult::Success) {
        pf::log::error("Get Language Error: " + request->error());
        ExpertsString = prompt;
        co_return;
    }
    pf::log::info("Get Language Result: " + request->text());
    co_await translationStep(prompt, request->text());
}

pf::Routine GetOpenAIChat::translationStep(std::string prompt, std::string target) {
    pf::log::info("====================TranslateExportContent==================");
    auto request = BackendApi::fromSettings().translate(prompt, target);
    sendWithinRouteLimit(request);
    auto finished = [request] { return request->isDone(); };
    co_await pf::waitUntil(finished);
    // As in languageStep, a failure falls back to the original prompt; ExpertsString is thus set
    // on each way out and never keeps the previous question's value.
    if (request->result() != pf::WebResult::Success) {
        pf::log::error("Translate Error: " + request->error());
        ExpertsString = prompt;
        co_return;
    }
    pf::log::info("Translate Result: " + request->text());
    ExpertsString = request->text();
}

pf::Routine GetOpenAIChat::emotionRequest(std::string message) {
    ++running_;
    hasGetEmotion = false;
    pf::log::info("====================GetEmotion==================");
    std::string base = EmotionUrl.empty() ? ServiceSettings::join(ServiceSettings::baseUrl(), "/api/emotion?say=")
                                          : prefixed(EmotionUrl, "");
    auto request = pf::WebRequest::get(base.empty() ? std::string() : base + pf::escapeQueryValue(message));
    // The reply waits for it: it may not take longer than the route itself.
    sendWithinRouteLimit(request);
    auto finished = [request] { return request->isDone(); };
    co_await pf::waitUntil(finished);
    if (request->result() == pf::WebResult::Success) {
        pf::log::info("Emotion: " + request->text());
        std::string label = BackendApi::emotionLabel(request->text());
        if (!label.empty()) {
            // toupper is undefined for negative values, so the character goes through unsigned
            // char first.
            label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
            pf::log::info(label);
        }
    } else {
        pf::log::error(request->errorLine());
    }
    // Set after a failure too: configuredRoute loops until this is true and would otherwise never
    // deliver its reply.
    hasGetEmotion = true;
    --running_;
}

// Finds the last place of each mark and cuts after the furthest one. "Hi there. How are" has its
// full stop at 8 and becomes "Hi there.", 9 bytes long. The positions are byte offsets, and the
// mark's own length is added so that a multi-byte mark is kept whole.
std::string GetOpenAIChat::GetTrimText(const std::string& text) {
    static constexpr const char* kMarks[6] = {"。", ".", "！", "？", "!", "?"};
    for (size_t i = 0; i < 6; ++i) {
        size_t at = text.rfind(kMarks[i]);
        indexArray[i] = at == std::string::npos ? -1 : static_cast<int32_t>(at);
    }
    auto greatest = std::max_element(indexArray.begin(), indexArray.end());
    const auto which = static_cast<size_t>(greatest - indexArray.begin());
    // An ASCII dot may belong to a number, so when it comes last an earlier "。" wins over it:
    // "好。v1.2" in UTF-8 has "。" at 3 and the dot at 8, and is cut to its first 6 bytes, "好。".
    if (which == 1 && indexArray[0] > 0)
        return text.substr(0, static_cast<size_t>(indexArray[0]) + std::char_traits<char>::length(kMarks[0]));
    // Covers both no mark at all (-1) and a mark only at the very start (0): the text is returned
    // whole instead of being cut to nothing or to a lone mark.
    if (*greatest <= 0) return text;
    return text.substr(0, static_cast<size_t>(*greatest) + std::char_traits<char>::length(kMarks[which]));
}

}  // namespace pet
