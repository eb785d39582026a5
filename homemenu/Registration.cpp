/*
 * Registers the home menu's component classes by name and then builds their operation tables, the
 * same two steps in the same order as the frame folder's registration.
 */
#include "homemenu/Registration.h"

#include "homemenu/ScreenShotControl.h"
#include "homemenu/UIMixer.h"
#include "homemenu/UIOutDoor.h"
#include "homemenu/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerHomemenu() {
    pf::registerClass<ScreenShotControl>("ScreenShotControl");
    pf::registerClass<UIMixer>("UIMixer");
    pf::registerClass<UIOutDoor>("UIOutDoor");
    registerScreenShotControlOperations();
    registerUIMixerOperations();
    registerUIOutDoorOperations();
}

}  // namespace pet
