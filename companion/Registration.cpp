/*
 * Registers the companion's component classes under their names, then has the tables of methods
 * that can be bound by name set up.
 */
#include "companion/Registration.h"

#include "companion/AIManager.h"
#include "companion/ChatControl.h"
#include "companion/CircularDictionary.h"
#include "companion/GetOpenAIAudio.h"
#include "companion/GetOpenAIChat.h"
#include "companion/Message.h"
#include "companion/TextToSpeech.h"
#include "companion/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerCompanion() {
    // Each string repeats the name of the C++ class beside it; a renamed class needs both changed.
    pf::registerClass<AIManager>("AIManager");
    pf::registerClass<ChatControl>("ChatControl");
    pf::registerClass<UIChat>("UIChat");
    pf::registerClass<TalkButton>("TalkButton");
    pf::registerClass<ChatInput>("ChatInput");
    pf::registerClass<ChatViewAdaptMobileKeyBoard>("ChatViewAdaptMobileKeyBoard");
    pf::registerClass<CircularDictionary>("CircularDictionary");
    pf::registerClass<GetOpenAIAudio>("GetOpenAIAudio");
    pf::registerClass<GetOpenAIChat>("GetOpenAIChat");
    pf::registerClass<Message>("Message");
    pf::registerClass<TextToSpeech>("TextToSpeech");
    pf::registerClass<SpectrumVis>("SpectrumVis");
    // Message and TextToSpeech keep their tables in local statics, so a repeated call builds no
    // second one.
    registerAIManagerOperations();
    registerChatControlOperations();
    registerMessageOperations();
    registerTextToSpeechOperations();
}

}  // namespace pet
