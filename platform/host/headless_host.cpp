// The headless host: no window, so nothing to pump and no picture to show.
#include "platform/host/backends.h"
#include "platform/log/log.h"

namespace pf {

std::unique_ptr<GraphicsContext> HeadlessHost::createGraphicsContext() {
    // Drawing off-screen (only when a screenshot is asked for) needs its own context; there is none yet.
    log::error("host: off-screen graphics contexts are not built yet; a headless run draws nothing");
    return nullptr;
}

}  // namespace pf
