/*
 * Runs one thread that accepts connections and one worker per accepted connection, which reads a
 * single request, records it, picks a reply by path and writes it before closing. url() and port()
 * are meaningful only after start() has returned true, because the system picks the port. Threads
 * learn of stop() by polling stopping_ in short steps. mutex_ guards the replies, the recorded
 * requests and the worker list, and a worker lets go of it before sending, so a slow reply does
 * not block the others.
 */
#include "tests/support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd in short steps so a stop is seen; false on stop or the hold limit.
template <class StopFn>
bool waitFor(int fd, short events, Clock::time_point until, StopFn stopping) {
    while (!stopping() && Clock::now() < until) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, 20);
        // A result above zero can also mean an error or hang-up on the socket; the caller's next
        // recv, send or accept finds that out. Zero is just the 20 ms step running out.
        if (n > 0) return true;
        if (n < 0) return false;
    }
    return false;
}

}  // namespace

ScriptedServer::Reply ScriptedServer::http(int status, const std::string& body, const std::string& extraHeaders) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nConnection: close\r\n";
    if (extraHeaders.find("Content-Length") == std::string::npos &&
        extraHeaders.find("Transfer-Encoding") == std::string::npos)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // Each line in extraHeaders must bring its own CRLF, because the one added here is the blank
    // line that ends the head.
    return Reply{head + extraHeaders + "\r\n" + body};
}

ScriptedServer::ScriptedServer(std::string address, int maxConnections)
    : address_(std::move(address)), maxConnections_(maxConnections) {}

bool ScriptedServer::start() {
    if (!address_.starts_with("127.")) return false;  // loopback only
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1 ||
        bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // The port was left at 0, which asks the system for a free one; getsockname reads back which
    // it chose. This comes before the accept thread starts.
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void ScriptedServer::stop() {
    stopping_ = true;
    // The acceptor is joined first so that no worker can be added after the list is taken. The
    // workers are joined outside the lock, since serve() needs it to finish. A second call finds
    // nothing left to do.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

void ScriptedServer::setReply(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void ScriptedServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    byPath_[path] = std::move(reply);
}

std::vector<std::string> ScriptedServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedServer::acceptLoop() {
    auto stop = [this] { return stopping(); };
    while (!stopping()) {
        if (!waitFor(listenFd_, POLLIN, Clock::now() + std::chrono::seconds(1), stop)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Past the limit a connection is accepted and closed at once, so the client sees an end
        // instead of waiting in the backlog.
        if (accepted_ >= maxConnections_) {
            close(fd);
            continue;
        }
        ++accepted_;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void ScriptedServer::serve(int fd) {
    auto stop = [this] { return stopping(); };
    // One deadline covers both reading and answering.
    const auto until = Clock::now() + std::chrono::seconds(kMaxHoldSeconds);
    // The request: its head, then as much body as its Content-Length says.
    std::string in;
    size_t need = std::string::npos;
    char buf[65536];
    while (in.size() < need && waitFor(fd, POLLIN, until, stop)) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        if (need == std::string::npos) {
            size_t end = in.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            std::string head = in.substr(0, end);
            std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
            size_t at = head.find("content-length:");
            // For "POST / HTTP/1.1" and "Content-Length: 5" the head ends at 34, so need is 34 + 4
            // + 5 = 43 bytes. Until the head is complete need stays npos and reading goes on.
            need = end + 4 + (at == std::string::npos ? 0 : std::stoul(head.substr(at + 15)));
        }
    }
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(in);
        // "GET /path?query HTTP/1.1"
        size_t from = in.find(' ');
        // In "GET /a?x=1 HTTP/1.1" from is 3 and to is 6, which gives "/a". Without the npos test,
        // from + 1 would wrap to 0.
        size_t to = from == std::string::npos ? from : in.find_first_of(" ?", from + 1);
        std::string path = to == std::string::npos ? std::string() : in.substr(from + 1, to - from - 1);
        auto it = byPath_.find(path);
        reply = it != byPath_.end() ? it->second : reply_;
    }
    if (reply.hang) {
        while (!stopping() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
        size_t at = 0;
        while (at < reply.bytes.size() && !stopping() && Clock::now() < until) {
            size_t n = reply.trickleMs > 0 ? 1 : reply.bytes.size() - at;
            if (reply.trickleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMs));
            if (!waitFor(fd, POLLOUT, until, stop)) break;
            // send may take fewer bytes than offered, so the loop advances by what went out.
            // MSG_NOSIGNAL turns a closed peer into an error instead of a signal that ends the
            // process.
            ssize_t sent = send(fd, reply.bytes.data() + at, n, MSG_NOSIGNAL);
            if (sent <= 0) break;
            at += static_cast<size_t>(sent);
        }
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

}  // namespace testing_support
