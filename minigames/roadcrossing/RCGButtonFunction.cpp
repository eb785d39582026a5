/*
 * Each frame update() casts a ray from the main camera through the pointer, and while it hits this
 * object ExecuteFunction() plays the click and sends the named message.
 */
#include "minigames/roadcrossing/RCGButtonFunction.h"

#include "minigames/roadcrossing/registration_internal.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace pet::RoadCrossing {

// The static table is built on the first call and stays for the life of the program.
void registerRCGButtonFunctionOperations() {
    static const pf::Methods<RCGButtonFunction> kMethods{"RCGButtonFunction",
                                                         {{"ExecuteFunction", &RCGButtonFunction::ExecuteFunction}}};
}

void RCGButtonFunction::update() {
    if (pf::Time::timeScale() <= 0 || !pf::input().getMouseButton(0)) return;
    if (pointerOnThis()) ExecuteFunction();
}

bool RCGButtonFunction::pointerOnThis() const {
    pf::Camera* cam = pf::Camera::main();
    if (!cam) return false;
    pf::RaycastHit hit;
    if (!pf::Physics::raycast(cam->screenPointToRay(pf::input().mousePosition()), hit)) return false;
    // The ray may strike the collider of a child, so the parents are climbed until this transform
    // is met.
    for (const pf::Transform* t = hit.transform(); t; t = t->parent())
        if (t == &transform()) return true;
    return false;
}

void RCGButtonFunction::ExecuteFunction() {
    if (pf::AudioSource* s = soundSource.get(); s && soundClick) s->playOneShot(soundClick);
    pf::GameObject* target = functionTarget.get();
    if (!target || functionName.empty()) return;
    pf::MethodName name = pf::MethodName::fromData(functionName);
    int receivers =
        functionParameter.empty() ? target->sendMessage(name) : target->sendMessage(name, functionParameter);
    // Zero receivers means no component took the name, which usually points to a misspelt
    // functionName in the data.
    if (receivers == 0) pf::log::warning("RCGButtonFunction: {} has no operation \"{}\"", target->name, functionName);
}

}  // namespace pet::RoadCrossing
