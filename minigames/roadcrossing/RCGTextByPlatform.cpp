/*
 * Picks one of three prompts at start and writes it into the text on the same object. Handhelds
 * are tested first, then consoles; any other kind gets the computer prompt.
 */
#include "minigames/roadcrossing/RCGTextByPlatform.h"

#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace pet::RoadCrossing {

void RCGTextByPlatform::start() {
    auto* text = getComponent<pf::ui::Text>();
    if (!text) {
        pf::log::warning("RCGTextByPlatform: {} has no text", gameObject().name);
        return;
    }
    const pf::Device& device = pf::device();
    if (device.isHandheld())
        text->text = mobileText;
    else if (device.kind() == pf::DeviceKind::Console)
        text->text = consoleText;
    else
        text->text = computerText;
}

}  // namespace pet::RoadCrossing
