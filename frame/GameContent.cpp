/*
 * Hands the game's constant tables to the engine and fills in identity settings that were left
 * blank.
 */
#include "frame/GameContent.h"

#include "frame/VoicePresets.h"
#include "platform/audio/voice_effects.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"

namespace pet {

void registerGameContent() {
    bool ok = true;
    // The call stands before "&& ok", so a refused layer clears the flag but does not stop the
    // later layers from being registered.
    for (const GameLayers::Entry& e : GameLayers::Table) ok = pf::Layers::registerLayer(e.layer, e.name) && ok;
    ok = pf::Tags::registerTags(GameTags) && ok;
    ok = pf::voice::registerPresets(VoicePresets()) && ok;
    if (!ok) pf::log::error("GameContent: the engine refused part of the game's content; see above");
}

void applyGameIdentity(pf::EngineConfig& config) {
    if (config.applicationIdentifier.empty()) config.applicationIdentifier = ApplicationIdentifier;
    if (config.productName.empty()) config.productName = ProductName;
    if (config.microphoneQuestion.empty()) config.microphoneQuestion = MicrophoneQuestion;
}

}  // namespace pet
