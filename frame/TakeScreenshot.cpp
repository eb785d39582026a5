/*
 * On F9, searches for an unused file name and asks the renderer for a capture.
 */
#include "frame/TakeScreenshot.h"

#include <string>

#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace pet {

void TakeScreenshot::update() {
    if (!pf::input().getKeyDown(pf::Key::F9)) return;
    std::string name;
    do {
        // Kept between presses, so the search resumes after the last number: from 0 with
        // screenshot1.png present, it stops at 2.
        ++counter;
        name = "screenshot" + std::to_string(counter) + ".png";
    } while (pf::device().exists(name));
    const auto path = pf::device().resolve(name);
    if (path.empty()) return;  // the device logs why
    pf::renderer().requestCapture(path.string());
}

}  // namespace pet
