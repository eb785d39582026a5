// The device speech program as a child: it gets what it needs of the game's environment and
// none of its secrets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/speech/speech.h"

namespace {

// Sets a variable for the test's life and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_.empty()) {
            unsetenv(name_);
        } else {
            setenv(name_, old_.c_str(), 1);
        }
    }

private:
    const char* name_;
    std::string old_;
};

TEST(SpeechChildTest, TheProgramGetsNoneOfTheGamesSecrets) {
    const auto dir = std::filesystem::temp_directory_path() / ("pet-speech-env-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // A speech program that writes its environment where the WAV would go (after -w).
    const auto program = dir / "fake-espeak";
    {
        std::ofstream f(program);
        f << "#!/bin/sh\nenv > \"$6\"\n";
    }
    chmod(program.c_str(), 0755);
    ScopedEnv key("PET_SERVICE_KEY", "sk-never-in-a-child-1");
    ScopedEnv upstream("PET_UPSTREAM_KEY", "sk-never-in-a-child-2");
    ScopedEnv other("PET_UNRELATED_SETTING", "not-needed-by-speech");
    ScopedEnv lang("LANG", "C.UTF-8");

    pf::SpeechSettings settings;
    settings.program = program.string();
    settings.headless = true;
    pf::SpeechEngine engine(settings);
    engine.initTextToSpeech();
    ASSERT_TRUE(engine.initialised());
    engine.startSynthesizeToFile("hello", (dir / "out").string(), "en");
    engine.pump();  // headless: waits for the program
    std::ifstream in(dir / "out" / std::string(pf::SpeechEngine::kFileName));
    std::stringstream env;
    env << in.rdbuf();
    const std::string text = env.str();
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(text.empty()) << "the program did not run";
    EXPECT_EQ(text.find("sk-never-in-a-child"), std::string::npos) << text;
    EXPECT_EQ(text.find("PET_"), std::string::npos) << text;
    EXPECT_NE(text.find("PATH="), std::string::npos) << text;
    EXPECT_NE(text.find("LANG=C.UTF-8"), std::string::npos) << text;
}

}  // namespace
