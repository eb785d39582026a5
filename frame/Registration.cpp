/*
 * Makes the frame components known to the platform's class registry under their class names, then
 * has the operation tables of some of them built. Both steps run inside registerFrame. Each name
 * is a string spelled like its class, so renaming a class in code leaves its registered name as it
 * was until the string is edited too.
 */
#include "frame/Registration.h"

#include "frame/AnimatorPlayer.h"
#include "frame/AutoHide.h"
#include "frame/BackToMainMenu.h"
#include "frame/ButtonAudio.h"
#include "frame/CameraAdjust.h"
#include "frame/LoadingSceneManager.h"
#include "frame/Logo.h"
#include "frame/PanelAnim.h"
#include "frame/PlayMusic.h"
#include "frame/StartScreen.h"
#include "frame/TakeScreenshot.h"
#include "frame/UIAge.h"
#include "frame/UILoading.h"
#include "frame/UIPosition.h"
#include "frame/UISafeArea.h"
#include "frame/registration_internal.h"
#include "platform/core/classes.h"

namespace pet {

void registerFrame() {
    pf::registerClass<AnimatorPlayer>("AnimatorPlayer");
    pf::registerClass<AutoHide>("AutoHide");
    pf::registerClass<BackToMainMenu>("BackToMainMenu");
    pf::registerClass<ButtonAudio>("ButtonAudio");
    pf::registerClass<CameraAdjust>("CameraAdjust");
    pf::registerClass<LoadingSceneManager>("LoadingSceneManager");
    pf::registerClass<Logo>("Logo");
    pf::registerClass<PanelAnim>("PanelAnim");
    pf::registerClass<PlayMusic>("PlayMusic");
    pf::registerClass<StartScreen>("StartScreen");
    pf::registerClass<TakeScreenshot>("TakeScreenshot");
    pf::registerClass<UIAge>("UIAge");
    pf::registerClass<UILoading>("UILoading");
    pf::registerClass<UIPosition>("UIPosition");
    pf::registerClass<UISafeArea>("UISafeArea");
    // Only the components with named operations have a builder to call here. UIAge's and
    // UIPosition's keep their table in a function-local static, so a second call builds nothing
    // new.
    registerAutoHideOperations();
    registerBackToMainMenuOperations();
    registerButtonAudioOperations();
    registerLoadingSceneManagerOperations();
    registerPanelAnimOperations();
    registerUIAgeOperations();
    registerUIPositionOperations();
}

}  // namespace pet
