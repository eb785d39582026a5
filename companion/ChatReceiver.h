#pragma once
// What the service clients hand their results to: the conversation controller in the chat
// scene. The clients find the component that implements these at start unless the scene set one.
#include <string>

#include "companion/Experts.h"
#include "platform/core/world.h"

namespace pet {

class ChatReceiver {
public:
    virtual ~ChatReceiver() = default;
    virtual void AddChatMessage(const std::string& sender, const std::string& msg, bool isError) = 0;
    // The user picked a speaking mood, so the reply need not wait for emotion detection.
    virtual bool selectEmotionSet() const = 0;
    // The persona in use; null: the plain pet chat.
    virtual const Experts* currentExpertsInUse() const = 0;
};

class TranscriptReceiver {
public:
    virtual ~TranscriptReceiver() = default;
    virtual void SendMessageByAudio(const std::string& msg, bool isError) = 0;
};

// The first active component of the scene that implements I, in creation order.
template <class I>
pf::Component* findImplementing(const pf::World& world) {
    for (const auto& o : world.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            if (!c->isDestroyed() && dynamic_cast<I*>(c.get())) return c.get();
    }
    return nullptr;
}

}  // namespace pet
