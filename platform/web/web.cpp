/*
 * Carries web requests over libcurl's multi interface without threads of its own, and reads local
 * files through the same queue. A send wraps the request in a transfer and either hands it to
 * libcurl or finishes it on the spot with an error, but the callback waits for the pump. The pump
 * drops transfers whose owner is gone, reads local files, lets libcurl move on, ends what ran over
 * its time limit, then decodes bodies and calls back in send order. Headless, it also blocks until
 * the requests sent before it are done.
 */
#include "platform/web/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/core/file.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/material.h"

namespace pf {
namespace {

// Indexed by the numeric value of WebResult, so the order here must stay that of the enum; a new
// result needs its name at the same position.
constexpr const char* kResultNames[] = {"InProgress", "Success", "ConnectionError", "ProtocolError",
                                        "DataProcessingError"};

bool isLocal(std::string_view url) {
    if (url.starts_with("file://")) return true;
    return url.find("://") == std::string_view::npos;
}

std::string localPath(std::string_view url) {
    if (url.starts_with("file://")) url.remove_prefix(7);
    return std::string(url);
}

void initCurlOnce() {
    // libcurl's global state belongs to the process, not to one Web, so a second Web must not set
    // it up again.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header lines arrive with their line ending; without this cut, "HTTP/1.1 404 Not Found\r\n" would
// put a line break into the error text and the log.
std::string trimLine(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// "http://host:port" of an address, so a log never carries its path or query.
std::string originForLog(std::string_view url) {
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "an address that is not a web address";
    size_t end = url.find_first_of("/?#", scheme + 3);
    std::string_view origin = url.substr(0, end);
    if (size_t at = origin.rfind('@'); at != std::string_view::npos && at > scheme)
        return std::string(origin.substr(0, scheme + 3)) + std::string(origin.substr(at + 1));
    return std::string(origin);
}

}  // namespace

std::string_view webErrorPrefix(WebResult result) {
    switch (result) {
        case WebResult::ConnectionError:
            return "ConnectionError: ";
        case WebResult::ProtocolError:
            return "ProtocolError HTTP Error: ";
        case WebResult::DataProcessingError:
            return "DataProcessingError: ";
        default:
            return "";
    }
}

std::string_view webResultName(WebResult result) {
    // No range check: the value must be one of the enum's own.
    return kResultNames[static_cast<size_t>(result)];
}

std::string escapeQueryValue(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The worst case is three output characters for each input byte, so the string does not grow
    // while it is filled.
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        // Where char is signed, a byte above 127 would be negative, and the shift below would then
        // index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: a space is 0x20 and gives "%20", and the
            // two bytes of "é", 0xC3 0xA9, give "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string urlPathForLog(std::string_view url) {
    if (isLocal(url)) return "file:" + std::filesystem::path(localPath(url)).filename().string();
    size_t scheme = url.find("://");
    std::string_view rest = url.substr(scheme + 3);
    size_t slash = rest.find('/');
    size_t end = rest.find_first_of("?#");
    if (slash == std::string_view::npos || (end != std::string_view::npos && end < slash)) return "/";
    std::string_view path = rest.substr(slash, end == std::string_view::npos ? std::string_view::npos : end - slash);
    return std::string(path);
}

// ---- WebRequest

WebRequest::WebRequest(std::string method, std::string url, Body kind)
    : method_(std::move(method)), url_(std::move(url)), bodyKind_(kind) {}

std::shared_ptr<WebRequest> WebRequest::get(std::string url) {
    // The constructor is private, which std::make_shared cannot reach, so the factories use new
    // directly.
    return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url), Body::Bytes));
}

std::shared_ptr<WebRequest> WebRequest::post(std::string url, std::string body, std::string contentType) {
    auto r = std::shared_ptr<WebRequest>(new WebRequest("POST", std::move(url), Body::Bytes));
    r->upload_ = std::move(body);
    // With an empty type no header is set here, and libcurl then sends its own default for a POST,
    // the form type.
    if (!contentType.empty()) r->setRequestHeader("Content-Type", std::move(contentType));
    return r;
}

std::shared_ptr<WebRequest> WebRequest::getAudioClip(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url), Body::AudioClip));
}

std::shared_ptr<WebRequest> WebRequest::getTexture(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url), Body::Texture));
}

void WebRequest::setRequestHeader(std::string name, std::string value) {
    // Names are compared with case, so "Accept" and "accept" are two entries. start() copies the
    // headers into libcurl's list, so a change after the send does not reach the server.
    headers_[std::move(name)] = std::move(value);
}

std::string WebRequest::errorLine() const {
    // A 404 reads "ProtocolError HTTP Error: HTTP/1.1 404 Not Found"; on success both parts are
    // empty.
    return std::string(webErrorPrefix(result_)) + error_;
}

void WebRequest::abort() {
    if (isDone()) return;
    aborted_ = true;
    // This frees the libcurl side but leaves the transfer in the queue, where the pump finds it
    // done and reports it. Before a send there is no web_, and the request is only marked done,
    // which makes a later send refuse it.
    if (web_) web_->abortTransfer(*this);
    if (!isDone()) finish(WebResult::ConnectionError, 0, "Request aborted");
}

// May run twice on one request: the pump replaces a Success with a DataProcessingError when the
// body does not decode. Leaving InProgress is what makes isDone() true, so set the body before
// anyone looks.
void WebRequest::finish(WebResult result, long status, std::string error) {
    result_ = result;
    status_ = status;
    error_ = std::move(error);
}

// ---- Web

struct Web::Transfer {
    // Keeps the request alive even if the sender lets go of it; libcurl reads the upload straight
    // from the request's own string.
    std::shared_ptr<WebRequest> request;
    std::weak_ptr<const Object> owner;
    // An empty weak_ptr also counts as expired, so this flag tells "sent without an owner" from
    // "the owner was destroyed". Without it, requests with no owner would be dropped at the next
    // pump.
    bool owned = false;
    Done done;
    uint64_t sentBefore = 0;  // the pump serial when it was sent
    // The time limit counts from here: a request queued behind busy connections starts its
    // transfer late, and libcurl's own limit would only count from then.
    std::chrono::steady_clock::time_point sentAt;
    double limitSeconds = 0;
    // Null when libcurl has no part in the transfer: a local file, a failure at the send, or one
    // that has been released. The time limit check skips these.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string statusLine;
    std::string body;
    bool tooBig = false;
    std::size_t limit = 0;
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Transfers are held by unique_ptr because libcurl keeps raw pointers to them and to their error
// buffers; their addresses must not change when the vector grows or is erased from.
struct Web::Impl {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;  // in send order
    uint64_t pumpSerial = 0;
    double blockedSeconds = 0;

    // Can be called again on the same transfer, since the pointers are nulled. The handle leaves
    // the multi before it is cleaned up, and the header list is freed last because the handle
    // refers to it without a copy.
    void release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headers) {
            curl_slist_free_all(t.headers);
            t.headers = nullptr;
        }
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // A body of exactly the limit passes: with a limit of 100 and 90 bytes held, a chunk of 10
        // is taken and one of 11 is refused. The flag is needed because libcurl reports the
        // refusal only as a general write error.
        if (t->body.size() + n > t->limit) {
            t->tooBig = true;
            return 0;  // fails the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // The last status line wins: redirects and "100 Continue" come first.
        if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->statusLine = trimLine(std::string(data, n));
        // A return value other than the full size would make libcurl fail the transfer.
        return n;
    }
};

Web::Web(WebSettings settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
    // An offline or inert Web keeps a null multi, and the pump then leaves out all libcurl work.
    // Offline, local files can still be read.
    if (!settings_.offline && !settings_.inert) {
        initCurlOnce();
        impl_->multi = curl_multi_init();
        if (!impl_->multi)
            log::error("web: libcurl could not start; every request will fail");
        else
            curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, settings_.maxConnectionsPerHost);
    }
}

Web::~Web() {
    for (auto& t : impl_->transfers) {
        impl_->release(*t);
        // A caller may hold the request longer than this object lives; with web_ cleared, a later
        // abort() does not call into a destroyed Web.
        t->request->web_ = nullptr;
    }
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void Web::send(const std::shared_ptr<WebRequest>& request, Done done) {
    start(request, {}, false, std::move(done));
}

void Web::send(const std::shared_ptr<WebRequest>& request, const Object& owner, Done done) {
    start(request, owner.weak_from_this(), true, std::move(done));
}

std::size_t Web::outstanding() const {
    return impl_->transfers.size();
}

double Web::blockedSeconds() const {
    return impl_->blockedSeconds;
}

void Web::start(const std::shared_ptr<WebRequest>& request, std::weak_ptr<const Object> owner, bool owned, Done done) {
    if (!request) return;
    // web_ is set while a request is in flight, and isDone() covers one that was reported, or
    // aborted before it was sent.
    if (request->web_ || request->isDone()) {
        log::error("web: {} {} was sent or aborted already; a request is sent once", request->method(),
                   urlPathForLog(request->url()));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->owner = std::move(owner);
    t->owned = owned;
    t->done = std::move(done);
    t->sentBefore = impl_->pumpSerial;
    t->limit = settings_.maxBodyBytes;
    t->sentAt = std::chrono::steady_clock::now();
    // A timeout of 5 gives 5 seconds; the default 0 takes transportGiveUpSeconds, so the headless
    // wait has an end for each transfer.
    t->limitSeconds = request->timeout() > 0 ? request->timeout() : settings_.transportGiveUpSeconds;
    request->web_ = this;
    log::trace("web {} {} sent", request->method(), urlPathForLog(request->url()));

    // The order of these cases matters: inert refuses local files too, offline lets them through,
    // and the empty address must be caught before isLocal(), which would take it for a path.
    // Failures found here still join the queue below, so the callback never runs inside send().
    if (settings_.inert) {
        request->finish(WebResult::ConnectionError, 0, "no web service is registered with the world");
    } else if (settings_.offline && (request->url().empty() || !isLocal(request->url()))) {
        request->finish(WebResult::ConnectionError, 0, "the network is switched off (--service none)");
    } else if (request->url().empty()) {
        request->finish(WebResult::ConnectionError, 0, "the request has no address (no service is set)");
    } else if (isLocal(request->url())) {
        // Read at the pump, like any transfer that finishes.
    } else if (!impl_->multi) {
        request->finish(WebResult::ConnectionError, 0, "libcurl is not available");
    } else if (std::any_of(request->requestHeaders().begin(), request->requestHeaders().end(), [](const auto& h) {
                   // A colon in the name is refused as well, since it would end the name early and
                   // push the rest into the value.
                   return h.first.find_first_of("\r\n:") != std::string::npos ||
                          h.second.find_first_of("\r\n") != std::string::npos;
               })) {
        // A line break would start a header of its own (a key read from outside, say).
        request->finish(WebResult::ConnectionError, 0, "a request header holds a line break; not sent");
    } else if (CURL* e = curl_easy_init(); !e) {
        request->finish(WebResult::ConnectionError, 0, "libcurl could not make a transfer");
    } else {
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        // Only the web, and no redirect is followed: one would re-send the body (a recording,
        // the child's words) to whatever address the answer names.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutSeconds * 1000));
        // Rounded up: the limit from the send, checked in the pump, is always the one that ends it.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(t->limitSeconds * 1000)) + 1);
        if (request->method() == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // libcurl keeps this pointer and does not copy the data, so upload_ must stay
            // unchanged until the transfer is released.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, request->upload_.data());
            // The explicit size lets the body hold zero bytes; without it libcurl would measure it
            // as a C string.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->upload_.size()));
            // No "Expect: 100-continue" round trip before a large upload.
            t->headers = curl_slist_append(t->headers, "Expect:");
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        for (const auto& [name, value] : request->requestHeaders()) {
            std::string line = name + ": " + value;
            // libcurl copies the text into the list, so the temporary line may go.
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
            impl_->release(*t);
            request->finish(WebResult::ConnectionError, 0, "libcurl refused the request");
        }
    }
    impl_->transfers.push_back(std::move(t));
}

// Only frees the handle; the entry stays in the vector, so abort() can be reported in its turn.
void Web::abortTransfer(WebRequest& request) {
    for (auto& t : impl_->transfers)
        if (t->request.get() == &request) impl_->release(*t);
}

void Web::pump() {
    // Raised before anything else, so requests sent up to now carry a smaller number than this
    // pump.
    const uint64_t serial = ++impl_->pumpSerial;
    auto& transfers = impl_->transfers;

    // A destroyed owner hears nothing, and its transfer stops.
    std::erase_if(transfers, [&](std::unique_ptr<Transfer>& t) {
        if (!t->owned || !t->owner.expired()) return false;
        impl_->release(*t);
        // The request keeps the result it had, so a caller still holding it may see InProgress.
        t->request->web_ = nullptr;
        log::trace("web {} {} dropped", t->request->method(), urlPathForLog(t->request->url()));
        return true;
    });

    auto finishFromCurl = [&](Transfer& t, CURLcode code) {
        WebRequest& r = *t.request;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Moved before the result is judged, so the text a server sends with a 404 can be read
        // from the request.
        r.body_ = std::move(t.body);
        // Tested first, because a body refused by onBody also arrives with an error code and would
        // otherwise pass for a connection error.
        if (t.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
            r.body_.clear();
            r.body_.shrink_to_fit();
            r.finish(WebResult::DataProcessingError, status,
                     fmt::format("the response is larger than the limit of {} bytes", settings_.maxBodyBytes));
        } else if (code != CURLE_OK) {
            std::string text = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(code));
            if (code == CURLE_OPERATION_TIMEDOUT) text = "Request timeout: " + text;
            r.finish(WebResult::ConnectionError, status, std::move(text));
        } else if (status >= 300 && status < 400) {
            char* to = nullptr;
            // The address belongs to the handle, so it must be copied out before the release at
            // the end.
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &to);
            std::string where = to ? originForLog(to) : std::string("nowhere");
            log::warning("web: {} {} answered {} to {}; redirects are not followed", r.method(), urlPathForLog(r.url()),
                         status, where);
            r.finish(WebResult::ProtocolError, status,
                     fmt::format("{} (a redirect, not followed)",
                                 t.statusLine.empty() ? fmt::format("HTTP {}", status) : t.statusLine));
        } else if (status >= 400) {
            r.finish(WebResult::ProtocolError, status,
                     t.statusLine.empty() ? fmt::format("HTTP {}", status) : t.statusLine);
        } else {
            r.finish(WebResult::Success, status, "");
        }
        impl_->release(t);
    };

    auto readLocal = [&](Transfer& t) {
        WebRequest& r = *t.request;
        std::string why;
        auto data = readWholeFile(localPath(r.url()), settings_.maxBodyBytes, why);
        if (!data)
            r.finish(WebResult::ConnectionError, 0, "Cannot read the file " + urlPathForLog(r.url()) + ": " + why);
        else {
            // A local file succeeds with status 0, so success must be read from result() and not
            // from the status.
            r.body_ = std::move(*data);
            r.finish(WebResult::Success, 0, "");
        }
    };

    auto collect = [&] {
        if (!impl_->multi) return;
        int running = 0;
        curl_multi_perform(impl_->multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            // The result code is passed by value, because the message behind m does not outlive
            // the removal of its handle in finishFromCurl.
            if (t) finishFromCurl(*t, m->data.result);
        }
        const auto now = std::chrono::steady_clock::now();
        for (auto& t : transfers) {
            // Answers collected just above have released their handles, so one that arrived in
            // this round counts even if its limit has passed too.
            if (!t->easy || std::chrono::duration<double>(now - t->sentAt).count() < t->limitSeconds) continue;
            impl_->release(*t);
            t->body.clear();
            t->request->finish(WebResult::ConnectionError, 0,
                               fmt::format("Request timeout: no answer within {:.1f} s of sending", t->limitSeconds));
        }
    };
    // Until the nearest time limit, so a hung transfer is ended on time.
    auto pollMs = [&] {
        const auto now = std::chrono::steady_clock::now();
        double wait = 0.1;
        for (auto& t : transfers)
            if (t->easy)
                wait = std::min(wait, t->limitSeconds - std::chrono::duration<double>(now - t->sentAt).count());
        // With no limit near, the wait is 0.1 s and gives 101 ms; with 0.02 s left it gives 21 ms.
        // A limit already passed gives a negative number, which becomes 1 ms.
        return std::max(1, static_cast<int>(wait * 1000) + 1);
    };

    // A request sent after pump 5 carries 5 and is due in pump 6. One sent from a callback during
    // pump 6 carries 6 and waits for pump 7, so a chain of callbacks cannot hold one headless
    // frame. On the desktop everything is due.
    auto due = [&](const Transfer& t) { return !settings_.headless || t.sentBefore < serial; };

    for (auto& t : transfers)
        if (due(*t) && !t->request->isDone() && isLocal(t->request->url())) readLocal(*t);

    collect();
    if (settings_.headless) {
        // Wait for what was sent before this pump; the transfers' own time limits end the wait.
        auto waiting = [&] {
            return std::any_of(transfers.begin(), transfers.end(),
                               [&](auto& t) { return due(*t) && !t->request->isDone(); });
        };
        // Due local files were read above and failures were finished at the send, so what is
        // waited for here holds a handle with a time limit.
        while (impl_->multi && waiting()) {
            const auto t0 = std::chrono::steady_clock::now();
            // Returns early when a socket has something to do, but moves no data itself; collect()
            // does that.
            curl_multi_poll(impl_->multi, nullptr, 0, pollMs(), nullptr);
            impl_->blockedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            collect();
        }
    }

    // Decode what arrived, then report in send order; reports may send new requests.
    std::vector<std::unique_ptr<Transfer>> reported;
    // Finished transfers leave the queue before a callback runs: a callback may call send(), which
    // appends to this vector and would invalidate the iterators.
    for (auto it = transfers.begin(); it != transfers.end();) {
        if (due(**it) && (*it)->request->isDone()) {
            reported.push_back(std::move(*it));
            it = transfers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& t : reported) {
        WebRequest& r = *t->request;
        r.web_ = nullptr;
        // Decoding is a pass of its own, so by the first callback each request in this batch has
        // its final result.
        if (r.result() == WebResult::Success && r.bodyKind() != WebRequest::Body::Bytes) {
            std::string name = std::filesystem::path(urlPathForLog(r.url())).filename().string();
            if (r.bodyKind() == WebRequest::Body::AudioClip) {
                r.clip_ = decodeWav(r.bytes(), name);
                if (!r.clip_) r.finish(WebResult::DataProcessingError, r.status_, "the body is not WAV audio");
            } else {
                r.texture_ = Texture::decode(r.bytes(), name);
                if (!r.texture_) r.finish(WebResult::DataProcessingError, r.status_, "the body is not a picture");
            }
        }
        std::string path = urlPathForLog(r.url());
        log::trace("web {} {} {}", r.method(), path,
                   r.responseCode() > 0 ? std::to_string(r.responseCode()) : std::string(webResultName(r.result())));
        if (r.result() != WebResult::Success) log::warning("{} ({} {})", r.errorLine(), r.method(), path);
    }
    for (auto& t : reported) {
        // Checked again here, since an earlier callback in this loop may have destroyed the owner.
        if (t->owned && t->owner.expired()) continue;
        if (t->done) t->done(*t->request);
    }
}

Web& web() {
    return World::current().serviceOr<Web>(
        [] {
            WebSettings s;
            // An inert Web does not start libcurl, and callers get an ordinary failed request
            // instead of having to test for a service.
            s.inert = true;
            return std::make_unique<Web>(s);
        },
        "web: no web service is registered with the world; every request fails");
}

}  // namespace pf
