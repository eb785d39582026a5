#include "frame/AutoHide.h"

namespace pet {

static const pf::Methods<AutoHide> kMethods{"AutoHide", {{"Hide", &AutoHide::Hide}}};

void AutoHide::onEnable() {
    invoke("Hide", delayTime);
}

// Shown again before the delay ran out: the count starts over.
void AutoHide::onDisable() {
    cancelInvoke("Hide");
}

void AutoHide::Hide() {
    gameObject().setActive(false);
}

}  // namespace pet
