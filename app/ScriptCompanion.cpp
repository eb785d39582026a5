/*
 * Lets a script ask for chat replies, transcriptions and speech, and prints each outcome as a line
 * of text. The service clients sit on the same game object and report back through their manager
 * pointer, while speech runs here as two chained web requests. Calls return before their results
 * arrive, and busy() tells whether any are outstanding.
 */
#include "app/ScriptCompanion.h"

#include "companion/BackendApi.h"
#include "companion/CircularDictionary.h"
#include "companion/GetOpenAIAudio.h"
#include "companion/GetOpenAIChat.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/world.h"

namespace petapp {

ScriptCompanion& ScriptCompanion::in(pf::World& world, std::ostream& out) {
    ScriptCompanion* found = world.findObjectOfType<ScriptCompanion>();
    if (!found) {
        pf::GameObject& go = world.create("ScriptCompanion");
        world.dontDestroyOnLoad(go);
        found = &go.add<ScriptCompanion>();
        go.add<pet::GetOpenAIChat>().manager = found;
        go.add<pet::GetOpenAIAudio>().manager = found;
        go.add<pet::CircularDictionary>().load();
        go.add<pf::AudioSource>();
    }
    // Set on every call, so results go to the stream given last, which must outlive the requests
    // still running.
    found->out_ = &out;
    return *found;
}

bool ScriptCompanion::busy() const {
    auto* chat = gameObject().get<pet::GetOpenAIChat>();
    auto* audio = gameObject().get<pet::GetOpenAIAudio>();
    return speechSteps_ > 0 || (chat && chat->busy()) || (audio && audio->busy());
}

void ScriptCompanion::chat(const std::string& text) {
    auto* cache = gameObject().get<pet::CircularDictionary>();
    std::string hit = cache ? cache->HasFuzzyString(text) : std::string();
    if (!hit.empty()) {
        *out_ << "chat reply (cached): " << hit << std::endl;
        return;
    }
    // Remembered without the added full stop, as the key under which AddChatMessage caches the
    // reply. There is one such key, so a script should wait for the reply before it asks again.
    keyMessage_ = text;
    gameObject().get<pet::GetOpenAIChat>()->SendQuestion(text + ".");
}

void ScriptCompanion::AddChatMessage(const std::string& sender, const std::string& msg, bool isError) {
    if (sender != "Alpha") return;
    if (isError) {
        *out_ << "chat error: " << msg << std::endl;
    } else {
        *out_ << "chat reply: " << msg << std::endl;
        auto* cache = gameObject().get<pet::CircularDictionary>();
        if (cache && !keyMessage_.empty() && !msg.empty()) cache->Add(keyMessage_, msg);
    }
    // Cleared after an error as well, so that a later reply is not cached under this question.
    keyMessage_.clear();
}

void ScriptCompanion::recog(const std::string& path) {
    gameObject().get<pet::GetOpenAIAudio>()->uploadFile(path);
}

void ScriptCompanion::SendMessageByAudio(const std::string& msg, bool isError) {
    *out_ << (isError ? "recog error: " : "recog: ") << msg << std::endl;
}

void ScriptCompanion::speech(const std::string& text) {
    // As the speaker does: the language first; Chinese and English are voiced by the service.
    pet::BackendApi api = pet::BackendApi::fromSettings();
    auto lang = api.whichlang(text);
    // Counts the whole chain as one step: it drops at once if the language is refused or its
    // request fails, otherwise when the second request ends.
    ++speechSteps_;
    pf::web().send(lang, *this, [this, api, text](pf::WebRequest& r) {
        if (r.result() != pf::WebResult::Success || (r.text() != "zh-CN" && r.text() != "en-US")) {
            *out_ << "speech error: "
                  << (r.result() == pf::WebResult::Success ? "the service does not voice " + r.text() : r.errorLine())
                  << std::endl;
            --speechSteps_;
            return;
        }
        speechRequest_ = api.speech(text, r.text(), "normal");
        // The language is copied into the callback, which runs after the first request's own
        // callback has returned.
        pf::web().send(speechRequest_, *this, [this, lang = r.text()](pf::WebRequest& s) {
            --speechSteps_;
            if (s.result() != pf::WebResult::Success) {
                *out_ << "speech error: " << s.errorLine() << std::endl;
                return;
            }
            auto clip = s.audioClip();
            *out_ << "speech: " << lang << ", " << clip->samples() << " samples at " << clip->frequency() << " Hz"
                  << std::endl;
            auto* source = gameObject().get<pf::AudioSource>();
            source->clip = clip;
            source->play();
        });
    });
}

}  // namespace petapp
