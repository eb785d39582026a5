// libFuzzer target: raw bytes sent to the service as one connection's requests. The service runs
// in this process on the loopback interface; each input is written on a new connection whose
// sending side is then closed, and whatever comes back must be HTTP. A service that stops
// accepting or stops answering a plain request is a finding; one slow answer (a long recognition
// under the sanitizers on a loaded machine) is not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "backend/log.h"
#include "backend/server.h"

namespace {

std::unique_ptr<petbackend::Server> server;

constexpr int kAnswerMs = 10000;   // well past the service's own read limit
constexpr int kServingMs = 60000;  // for a plain request after a slow answer

int connectToServer() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // Each connection from its own loopback address (127.1.0.1 up): tens of thousands a minute
    // from 127.0.0.1 alone would run into the ports still held by closed ones.
    static uint32_t next = 0;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F010001u + (next++ % 0xFFFE));
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc;
    do rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` on a new connection and reads until the service closes it or `waitMs` passes
// without a byte; the first bytes of the answer, and whether it ended.
bool exchange(const uint8_t* data, size_t size, int waitMs, std::string& answer) {
    const int fd = connectToServer();
    if (fd < 0) __builtin_trap();
    // The service may answer and close before reading everything; what it did not read is
    // simply not sent.
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char buffer[16384];
    bool ended = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // libFuzzer's timer interrupts waits now and then; only a quiet wait counts.
        const int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        if (answer.size() < 64) answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ended;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    petbackend::log::setSink([](petbackend::log::Level, std::string_view) {});
    server = std::make_unique<petbackend::Server>(petbackend::ServerOptions{});
    if (!server->start()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string answer;
    if (!exchange(data, size, kAnswerMs, answer)) {
        static const std::string plain = "GET /api/whichlang?text=hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::string check;
        exchange(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), kServingMs, check);
        if (check.compare(0, 12, "HTTP/1.1 200") != 0) __builtin_trap();  // the service stopped serving
    }
    if (!answer.empty() && answer.compare(0, 9, "HTTP/1.1 ") != 0) __builtin_trap();
    return 0;
}
