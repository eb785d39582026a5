#pragma once
// Web requests that run beside the frame: GET and POST with headers and a raw body, an
// optional time limit, abort, and bodies read as text, bytes, an audio clip (WAV) or a texture;
// a URL of "file://" or a plain path reads a local file. No threads of ours: the engine pumps
// the transfers once a frame, last, and every result is reported there, on the main loop.
// Nothing is retried.
//
// When a result is seen. On the desktop a request is reported at the first pump after it
// finished. Headless, a pump first waits until every request sent before it began has finished
// (each within its own time limit, or the transport's), so a request sent during frame N is
// always reported at the end of frame N whatever the machine's speed; one sent from a report
// callback is reported at the next frame's pump.
//
// Failures come in three kinds, logged with their prefixes: a connection error (refused,
// unresolved, timed out, aborted, the network switched off), a protocol error (any HTTP status
// of 400 or more) and a data-processing error (a body above the size limit, or one that does not
// decode as the audio or picture asked for). No redirect is followed: a 3xx answer fails as a
// protocol error and the log names the origin it pointed to. A time limit counts from the send,
// also for a request that waits for a free connection to its host.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class AudioClip;
class Object;
class Texture;

enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// "ConnectionError: ", "ProtocolError HTTP Error: ", "DataProcessingError: "; "" otherwise.
std::string_view webErrorPrefix(WebResult result);
// "InProgress", "Success", "ConnectionError", …
std::string_view webResultName(WebResult result);

// RFC 3986 percent-encoding of a UTF-8 query value: letters, digits and "-._~" stay, every
// other byte becomes %XX.
std::string escapeQueryValue(std::string_view utf8);
// The path of a URL without its scheme, host, query or fragment ("/api/recog"); a local file
// is "file:" and its name, so logs never carry query values.
std::string urlPathForLog(std::string_view url);

class WebRequest {
public:
    enum class Body { Bytes, AudioClip, Texture };

    static std::shared_ptr<WebRequest> get(std::string url);
    static std::shared_ptr<WebRequest> post(std::string url, std::string body, std::string contentType);
    // GET whose body is decoded as WAV audio / as a PNG or JPEG picture.
    static std::shared_ptr<WebRequest> getAudioClip(std::string url);
    static std::shared_ptr<WebRequest> getTexture(std::string url);

    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }
    Body bodyKind() const { return bodyKind_; }

    // Before sending. A header set twice keeps the last value.
    void setRequestHeader(std::string name, std::string value);
    const std::map<std::string, std::string>& requestHeaders() const { return headers_; }
    const std::string& uploadBody() const { return upload_; }
    // Seconds of real time from the send; 0 (the default) leaves it to the transport.
    void setTimeout(double seconds) { timeout_ = seconds > 0 ? seconds : 0; }
    double timeout() const { return timeout_; }

    bool isDone() const { return result_ != WebResult::InProgress; }
    WebResult result() const { return result_; }
    // The HTTP status when one came back (also with a protocol error), else 0.
    long responseCode() const { return status_; }
    // The transport's error text; empty on success.
    const std::string& error() const { return error_; }
    // webErrorPrefix(result()) + error().
    std::string errorLine() const;
    const std::string& text() const { return body_; }
    std::span<const uint8_t> bytes() const { return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()}; }
    const std::shared_ptr<AudioClip>& audioClip() const { return clip_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // Stops a request in flight; it finishes at once as a connection error "Request aborted"
    // and is reported at the next pump like any other. Nothing happens once it is done.
    void abort();

private:
    friend class Web;
    WebRequest(std::string method, std::string url, Body kind);
    void finish(WebResult result, long status, std::string error);

    std::string method_, url_;
    Body bodyKind_;
    std::map<std::string, std::string> headers_;
    std::string upload_;
    double timeout_ = 0;
    WebResult result_ = WebResult::InProgress;
    long status_ = 0;
    std::string error_, body_;
    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<Texture> texture_;
    class Web* web_ = nullptr;  // while it is in flight
    bool aborted_ = false;
};

struct WebSettings {
    bool headless = true;
    bool offline = false;  // no network at all: every request fails at once
    bool inert = false;    // the fallback service: every request fails at once, naming the missing service
    std::size_t maxBodyBytes = 32u << 20;
    // What "the transport gives up" means for a request with no limit of its own, so that a
    // server that never answers cannot hold a headless pump for ever.
    double transportGiveUpSeconds = 300;
    double connectTimeoutSeconds = 30;
    // Connections open at once to one host; further requests queue and reuse them, so a burst
    // does not overflow a small server's listen backlog (as a browser keeps to a few).
    long maxConnectionsPerHost = 8;
};

class Web {
public:
    using Done = std::function<void(WebRequest&)>;

    explicit Web(WebSettings settings = {});
    ~Web();  // drops every transfer unreported
    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    const WebSettings& settings() const { return settings_; }

    // Starts the request (once; a second send is refused with an error). With an owner, the
    // report is dropped and the transfer stopped once the owner is destroyed.
    void send(const std::shared_ptr<WebRequest>& request, Done done = {});
    void send(const std::shared_ptr<WebRequest>& request, const Object& owner, Done done = {});

    // The engine's call, last in the frame: moves the transfers on and reports finished ones.
    void pump();
    // Requests sent and not yet reported.
    std::size_t outstanding() const;
    // Real seconds the headless pumps have spent blocked on transfers, summed over the run. A
    // desktop pump never blocks, so what a frame costs on the desktop is its time less this.
    double blockedSeconds() const;

private:
    friend class WebRequest;
    struct Transfer;
    struct Impl;
    void start(const std::shared_ptr<WebRequest>& request, std::weak_ptr<const Object> owner, bool owned, Done done);
    void abortTransfer(WebRequest& request);

    WebSettings settings_;
    std::unique_ptr<Impl> impl_;
};

// The current world's web service (the runtime registers it with world.setService).
// Fallback (World::serviceOr): an inert one owned by the world; every request fails at once.
Web& web();

}  // namespace pf
