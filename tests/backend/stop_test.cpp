// The petbackend program stopped by a signal while it works on an answer it cannot interrupt:
// it ends soon without that answer instead of finishing it first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "backend/recognizer.h"
#include "backend/speech.h"
#include "backend/wav.h"
#include "tests/backend/backend_support.h"

using namespace backend_support;
using namespace std::chrono_literals;

namespace {

// A petbackend child, killed and reaped on every path out of the test.
class Child {
public:
    Child() {
        int out[2], err[2];
        if (pipe(out) != 0) return;
        if (pipe(err) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
            execl(PETBACKEND_PATH, PETBACKEND_PATH, "--port", "0", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        reader_ = fdopen(out[0], "r");
        errors_ = fdopen(err[0], "r");
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_) fclose(reader_);
        if (errors_) fclose(errors_);
    }
    // What it wrote to standard error; read once it has ended.
    std::string errors() {
        std::string text;
        char buffer[512];
        while (errors_ && fgets(buffer, sizeof buffer, errors_)) text += buffer;
        return text;
    }
    // The port from the first line, 0 when there is none.
    int port() {
        char line[256] = {};
        if (!reader_ || !fgets(line, sizeof line, reader_)) return 0;
        std::smatch m;
        const std::string first = line;
        if (!std::regex_match(first, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)\n)"))) return 0;
        return std::stoi(m[1]);
    }
    pid_t pid() const { return pid_; }
    // Waits up to `limit` for the child to end; its wait status, or nullopt when it is still running.
    std::optional<int> waitFor(std::chrono::milliseconds limit) {
        for (auto waited = 0ms; waited <= limit; waited += 20ms) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return status;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    FILE* reader_ = nullptr;
    FILE* errors_ = nullptr;
    bool reaped_ = false;
};

// Almost the longest audio the service takes, of real speech: several seconds of decoding.
std::string nearlyAMinuteOfSpeech() {
    auto spoken = petbackend::synthesize("Please open the door and let the puppy come inside to play with me", "en-US",
                                         "neutral");
    EXPECT_TRUE(spoken.ok) << spoken.error;
    auto read = petbackend::readWav(spoken.wav);
    auto once = petbackend::toMono(read.audio, petbackend::kRecognitionRate);
    std::vector<int16_t> audio;
    while (!once.empty() && audio.size() + once.size() < 59u * petbackend::kRecognitionRate)
        audio.insert(audio.end(), once.begin(), once.end());
    return wavOf(audio, petbackend::kRecognitionRate, 1);
}

TEST(BackendStopTest, ASignalDuringALongRecognitionEndsTheProgramWithoutTheAnswer) {
    if (!petbackend::preloadRecognizer()) GTEST_SKIP() << "no recognition model";
    const std::string wav = nearlyAMinuteOfSpeech();
    Child child;
    ASSERT_GT(child.pid(), 0);
    const int port = child.port();
    ASSERT_GT(port, 0);
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(
        client.send("POST /api/recog HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: audio/wav\r\nContent-Length: " +
                    std::to_string(wav.size()) + "\r\n\r\n" + wav));
    // Time for the service to take the body in and start on it.
    EXPECT_FALSE(client.answeredWithin(500ms));
    ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
    const auto status = child.waitFor(20s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const auto answer = client.readAnswer(5s);
    EXPECT_EQ(answer.status, 0) << "answered: " << answer.text.substr(0, 200);
    // It did not wait for the recognition to finish.
    EXPECT_NE(child.errors().find("dropped the requests still being answered"), std::string::npos);
}

}  // namespace
