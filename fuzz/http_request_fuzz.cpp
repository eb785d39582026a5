// libFuzzer target: raw bytes sent to the service as one connection's requests. The service runs
// in this process on the loopback interface; each input is written on a new connection whose
// sending side is then closed, and whatever comes back must be HTTP. A service that stops
// accepting, or holds a finished connection open, is a finding.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "backend/log.h"
#include "backend/server.h"

namespace {

std::unique_ptr<petbackend::Server> server;

constexpr int kAnswerMs = 10000;  // well past the service's own read limit

int connectToServer() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    petbackend::log::setSink([](petbackend::log::Level, std::string_view) {});
    server = std::make_unique<petbackend::Server>(petbackend::ServerOptions{});
    if (!server->start()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = connectToServer();
    if (fd < 0) __builtin_trap();
    // The service may answer and close before reading everything; what it did not read is
    // simply not sent.
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kAnswerMs) <= 0) __builtin_trap();  // held open after the request ended
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (answer.size() < 64) answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!answer.empty() && answer.compare(0, 9, "HTTP/1.1 ") != 0) __builtin_trap();
    return 0;
}
