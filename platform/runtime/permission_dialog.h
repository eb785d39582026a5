#pragma once
// The desktop's stand-in for the phone's permission dialog: while the device has an open
// question, a canvas above every scene canvas shows it with two buttons; a click answers it.
// It is plain UI, so the painter draws it, the event system routes the click, it blocks the
// game behind it, and scripts can click "Allow" or "Don't allow" by name.
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/object.h"

namespace pf {

class Device;
class GameObject;
class World;

class PermissionDialog {
public:
    static constexpr int kSortOrder = 32766;  // under an ad card, over every scene

    // Once a frame, after the device's tick: opens, keeps or closes the dialog.
    void update(World& world, Device& device);
    bool open() const { return static_cast<bool>(dialog_); }

private:
    void build(World& world, Device& device, const std::string& question);

    Ref<GameObject> dialog_;
};

}  // namespace pf
