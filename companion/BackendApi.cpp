/*
 * Builds the requests for the speech-and-language service from one address held in base_ and hands
 * them back for the caller to send. Text travels percent-encoded in the query, while recorded
 * sound travels as a POST body. Two static helpers work on plain strings: one shortens the text
 * used for language detection, the other cuts the label out of an emotion reply.
 */
#include "companion/BackendApi.h"

#include "companion/ServiceSettings.h"

namespace pet {

// Trailing slashes are dropped because the paths added later begin with their own.
BackendApi::BackendApi(std::string baseUrl) : base_(std::move(baseUrl)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

BackendApi BackendApi::fromSettings() {
    return BackendApi(ServiceSettings::baseUrl());
}

std::shared_ptr<pf::WebRequest> BackendApi::whichlang(std::string_view text) const {
    // The text is cut before it is escaped, so the limit counts characters of the text and no
    // percent sequence is split.
    std::string q = "/api/whichlang?text=" + pf::escapeQueryValue(firstUtf16Units(text, 10));
    return pf::WebRequest::get(ServiceSettings::join(base_, q));
}

std::shared_ptr<pf::WebRequest> BackendApi::translate(std::string_view text, std::string_view to) const {
    std::string q = "/api/translate?text=" + pf::escapeQueryValue(text) + "&to=" + pf::escapeQueryValue(to);
    return pf::WebRequest::get(ServiceSettings::join(base_, q));
}

std::shared_ptr<pf::WebRequest> BackendApi::emotion(std::string_view say) const {
    return pf::WebRequest::get(ServiceSettings::join(base_, "/api/emotion?say=" + pf::escapeQueryValue(say)));
}

std::shared_ptr<pf::WebRequest> BackendApi::speech(std::string_view text, std::string_view lang,
                                                   std::string_view tone) const {
    // Escaping the values one by one keeps an '&' or '=' inside the text from starting another
    // query key.
    std::string q = "/api/speech?text=" + pf::escapeQueryValue(text) + "&lang=" + pf::escapeQueryValue(lang) +
                    "&tone=" + pf::escapeQueryValue(tone);
    return pf::WebRequest::getAudioClip(ServiceSettings::join(base_, q));
}

std::shared_ptr<pf::WebRequest> BackendApi::recog(std::string wavBytes, double timeLimit) const {
    auto r = pf::WebRequest::post(ServiceSettings::join(base_, "/api/recog"), std::move(wavBytes), "audio/wav");
    r->setTimeout(timeLimit);
    return r;
}

std::string BackendApi::emotionLabel(std::string_view body) {
    while (!body.empty() && body.front() == '\n') body.remove_prefix(1);
    if (body.empty()) return {};
    auto b = static_cast<unsigned char>(body[0]);
    // The lead byte gives the length of the first character, which is skipped whole. With
    // "[happy:0.9" first is 1 and colon is 6, so the label is "happy".
    size_t first = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    size_t colon = body.find(':');
    if (colon == std::string_view::npos || colon < first) return {};
    return std::string(body.substr(first, colon - first));
}

std::string BackendApi::firstUtf16Units(std::string_view s, std::size_t units) {
    size_t at = 0, used = 0;
    while (at < s.size()) {
        auto b = static_cast<unsigned char>(s[at]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off at the end of the input is clamped, so at cannot pass the end.
        if (at + len > s.size()) len = s.size() - at;
        size_t cost = len == 4 ? 2 : 1;  // beyond the BMP: a surrogate pair
        // Nine ASCII letters followed by an emoji, with a limit of 10, stop here: 9 + 2 exceeds
        // 10, and the nine letters are returned.
        if (used + cost > units) break;
        used += cost;
        at += len;
    }
    return std::string(s.substr(0, at));
}

}  // namespace pet
