/*
 * Prepares the device and first-run state in awake, then start either loads FirstLevel at once or
 * asks for the microphone. The answer only raises a flag, and the next update loads the scene.
 */
#include "frame/StartScreen.h"

#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

void StartScreen::awake() {
    pf::device().setKeepScreenAwake(true);
    PlayerPrefsKey::SaveArea = pf::screen().safeAreaRect();
    pf::Time::setTimeScale(1);
    // Writing 2 makes this test fail on later launches, so a CurrentDog stored since then is not
    // reset to 0.
    if (pf::prefs().getInt(keys::StateDog(0), keys::StateDogDefault) == 0) {
        pf::prefs().setInt(keys::StateDog(0), 2);
        pf::prefs().setInt(keys::CurrentDog, 0);
    }
}

void StartScreen::start() {
    if (pf::device().hasUserAuthorizedPermission(pf::kRecordAudioPermission)) {
        pf::sceneManager().loadScene(FirstLevel);
        return;
    }
    // The answer comes on a later tick; the screen may be gone by then.
    pf::Ref<StartScreen> self(this);
    pf::device().requestUserPermission(pf::kRecordAudioPermission, [self](bool granted) {
        if (granted)
            pf::log::info("RECORD_AUDIO permission granted!");
        else
            pf::log::warning("RECORD_AUDIO permission not granted.");
        if (StartScreen* s = self.get()) s->isRequestPermission = true;
    });
}

void StartScreen::update() {
    if (!isRequestPermission) return;
    // Cleared before the load, so that later updates do not request the same scene again.
    isRequestPermission = false;
    pf::sceneManager().loadScene(FirstLevel);
}

}  // namespace pet
