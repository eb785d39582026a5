/*
 * Reads a recording, uploads it for transcription and passes the outcome to the receiver as text
 * plus an error flag. The work runs in a routine that waits for the request, so callers return
 * without the result. A transport failure and an unreadable reply reach the receiver through the
 * same call.
 */
#include "companion/GetOpenAIAudio.h"

#include "companion/BackendApi.h"
#include "companion/Replies.h"
#include "platform/audio/audio.h"
#include "platform/core/file.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/log/log.h"

namespace pet {

void GetOpenAIAudio::start() {
    if (!manager) manager = findImplementing<TranscriptReceiver>(world());
}

TranscriptReceiver* GetOpenAIAudio::receiver() {
    return dynamic_cast<TranscriptReceiver*>(manager.get());
}

// The two strings are joined as they are, with no separator added here.
void GetOpenAIAudio::SendRequest(const std::string& fileName) {
    uploadFile(std::filesystem::path(pf::device().dataPath() + fileName));
}

void GetOpenAIAudio::uploadFile(const std::filesystem::path& path) {
    startRoutine(upload(path));
}

void GetOpenAIAudio::CancelRequest() {
    if (wwwRequest && !wwwRequest->isDone()) wwwRequest->abort();
}

pf::Routine GetOpenAIAudio::upload(std::filesystem::path path) {
    std::string why;
    // The service takes what one request may carry; a bigger file could not be answered.
    auto bytes = pf::readWholeFile(path, pf::kMaxWavFileBytes, why);
    // Leaves before running_ is raised, so busy() does not count a file that could not be read.
    if (!bytes) {
        pf::log::error("GetOpenAIAudio: cannot read {}: {}", path.string(), why);
        co_return;
    }
    ++running_;
    auto request = BackendApi::fromSettings().recog(std::move(*bytes), timeLimit);
    // The member serves CancelRequest; the routine waits on its own copy, so a later upload that
    // replaces the member does not change what this one waits for.
    wwwRequest = request;
    pf::web().send(request, *this);
    auto finished = [request] { return request->isDone(); };
    co_await pf::waitUntil(finished);
    --running_;
    // Looked up after the wait, and null when the component does not implement the interface; the
    // result is then only logged.
    TranscriptReceiver* to = receiver();
    if (request->result() == pf::WebResult::Success) {
        pf::log::info(request->text());
        std::string parseError;
        if (auto text = parseTranscription(request->text(), parseError)) {
            TranscriptionResponse response{std::move(*text)};
            if (to) to->SendMessageByAudio(response.text, false);
            co_return;
        }
        // The transfer succeeded but its body could not be parsed, so it is reported as a data
        // processing error.
        std::string error = std::string(pf::webErrorPrefix(pf::WebResult::DataProcessingError)) + parseError;
        pf::log::error(error);
        if (to) to->SendMessageByAudio(error, true);
        co_return;
    }
    pf::log::error(request->error());
    if (to) to->SendMessageByAudio(request->error(), true);
}

}  // namespace pet
