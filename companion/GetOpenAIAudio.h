#pragma once
// The transcription client: uploads a WAV file to the service's recognise operation and hands
// the text, or the error, to the receiver (TranscriptReceiver, the conversation controller).
#include <filesystem>
#include <memory>
#include <string>

#include "companion/ChatReceiver.h"
#include "platform/core/component.h"
#include "platform/web/web.h"

namespace pet {

// The reply of the recognise operation.
struct TranscriptionResponse {
    std::string text;
};

class GetOpenAIAudio : public pf::Component {
public:
    pf::Ref<pf::Component> manager;  // the receiver; found at start when unset
    std::shared_ptr<pf::WebRequest> wwwRequest;
    // Our own: the upload's time limit in seconds, a setting so tests can shorten it.
    float timeLimit = 50;

    // Uploads the file at the app's data directory + fileName.
    void SendRequest(const std::string& fileName);
    void SendFile(const std::string& fileName) { SendRequest(fileName); }
    void CancelRequest();
    // The same upload of a file anywhere (a script's recording).
    void uploadFile(const std::filesystem::path& path);
    bool busy() const { return running_ > 0; }

private:
    void start() override;
    TranscriptReceiver* receiver();
    pf::Routine upload(std::filesystem::path path);

    int running_ = 0;
};

}  // namespace pet
