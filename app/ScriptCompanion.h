#pragma once
// What a headless script talks to the service clients through: one object kept across scene
// loads with the chat and transcription clients, the answer cache and a speaker, standing in for
// the conversation controller. Results are written as lines to the runner's output.
#include <memory>
#include <ostream>
#include <string>

#include "companion/ChatReceiver.h"
#include "platform/core/component.h"
#include "platform/web/web.h"

namespace petapp {

class ScriptCompanion : public pf::Component, public pet::ChatReceiver, public pet::TranscriptReceiver {
public:
    // The one in the world, made on first use.
    static ScriptCompanion& in(pf::World& world, std::ostream& out);

    void chat(const std::string& text);
    void recog(const std::string& path);
    void speech(const std::string& text);
    bool busy() const;

    void AddChatMessage(const std::string& sender, const std::string& msg, bool isError) override;
    bool selectEmotionSet() const override { return false; }
    const pet::Experts* currentExpertsInUse() const override { return nullptr; }
    void SendMessageByAudio(const std::string& msg, bool isError) override;

private:
    std::ostream* out_ = nullptr;
    std::string keyMessage_;
    std::shared_ptr<pf::WebRequest> speechRequest_;
    int speechSteps_ = 0;
};

}  // namespace petapp
