#include "frame/AutoHide.h"

#include "frame/registration_internal.h"

namespace pet {

void registerAutoHideOperations() {
    static const pf::Methods<AutoHide> kMethods{"AutoHide", {{"Hide", &AutoHide::Hide}}};
}

static const auto kHide = pf::MethodName::of<AutoHide>("Hide");

void AutoHide::onEnable() {
    invoke(kHide, delayTime);
}

// Shown again before the delay ran out: the count starts over.
void AutoHide::onDisable() {
    cancelInvoke(kHide);
}

void AutoHide::Hide() {
    gameObject().setActive(false);
}

}  // namespace pet
