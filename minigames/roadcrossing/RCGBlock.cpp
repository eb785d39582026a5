/*
 * Answers a tagged object entering the block's trigger: it counts the touch, sends the configured
 * messages, plays animation and sound, and may then remove the block. Removal comes last because
 * the earlier steps still use the block.
 */
#include "minigames/roadcrossing/RCGBlock.h"

#include <utility>

#include "minigames/roadcrossing/RCGGameController.h"
#include "platform/physics/physics.h"

namespace pet::RoadCrossing {

void RCGBlock::start() {
    // Fixed once from the starting count, so a block that starts with 0 stays however often it is
    // touched.
    isRemovable = removeAfterTouches > 0;
    if (hitAnimation && !getComponent<pf::Animation>()) gameObject().add<pf::Animation>();
}

void RCGBlock::onTriggerEnter(pf::Collider& other) {
    pf::GameObject& toucher = other.gameObject();
    if (!toucher.compareTag(touchTargetTag)) return;
    ++touches_;
    for (const Types::TouchFunction& f : touchFunctions) {
        if (f.functionName.empty()) continue;
        pf::MethodName name = pf::MethodName::fromData(f.functionName);
        // "TouchTarget" is a keyword for the toucher, which receives this block as the argument; a
        // receiver found by tag gets functionParameter.
        if (f.targetTag == "TouchTarget") {
            toucher.sendMessage(name, &gameObject());
        } else if (!f.targetTag.empty()) {
            if (pf::GameObject* target = world().findWithTag(f.targetTag))
                target->sendMessage(name, f.functionParameter);
        }
    }
    if (hitAnimation)
        if (auto* anim = getComponent<pf::Animation>()) {
            if (!std::as_const(*anim).state(hitAnimation->name)) anim->addClip(hitAnimation);
            anim->rewind(hitAnimation->name);
            anim->play(hitAnimation->name);
        }
    if (!soundSourceTag.empty() && soundHit)
        if (pf::GameObject* src = world().findWithTag(soundSourceTag))
            if (auto* s = src->get<pf::AudioSource>()) s->playOneShot(soundHit);
    // With removeAfterTouches at 2, the first touch leaves 1 and the second leaves 0, which
    // removes the block.
    if (isRemovable && --removeAfterTouches < 1) {
        if (pf::GameObject* fx = deathEffect.get())
            world().instantiate(*fx, transform().position(), transform().rotation()).setActive(true);
        // A pooled item goes back to the pool; anything else is destroyed.
        if (auto* gc = RCGGameController::instance())
            gc->removeObject(gameObject());
        else
            world().destroy(gameObject());
    }
}

}  // namespace pet::RoadCrossing
