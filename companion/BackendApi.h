#pragma once
// The speech-and-language service's five operations as requests ready to send: the fixed
// paths and query keys, text values percent-encoded as UTF-8. Nothing here retries.
#include <memory>
#include <string>
#include <string_view>

#include "platform/web/web.h"

namespace pet {

class BackendApi {
public:
    static constexpr double kRecogTimeLimit = 50;

    // "" (or an address that is not http(s)): every request fails at once as a connection error.
    explicit BackendApi(std::string baseUrl);
    // The address of the run's settings.
    static BackendApi fromSettings();
    const std::string& baseUrl() const { return base_; }

    // GET "/api/whichlang?text=" + the first 10 UTF-16 units of the text.
    std::shared_ptr<pf::WebRequest> whichlang(std::string_view text) const;
    std::shared_ptr<pf::WebRequest> translate(std::string_view text, std::string_view to) const;
    std::shared_ptr<pf::WebRequest> emotion(std::string_view say) const;
    // The body is decoded as WAV audio.
    std::shared_ptr<pf::WebRequest> speech(std::string_view text, std::string_view lang, std::string_view tone) const;
    // POST of the raw bytes of a WAV file, "Content-Type" "audio/wav", with a time limit.
    std::shared_ptr<pf::WebRequest> recog(std::string wavBytes, double timeLimit = kRecogTimeLimit) const;

    // The emotion label of an Emotion body: leading line feeds removed, the text from the second
    // character up to the first ":"; "" when there is no ":".
    static std::string emotionLabel(std::string_view body);
    // The first `units` UTF-16 code units of a UTF-8 text (all of it if shorter); a surrogate
    // pair that would be cut in half is left out whole.
    static std::string firstUtf16Units(std::string_view utf8, std::size_t units);

private:
    std::string base_;
};

}  // namespace pet
