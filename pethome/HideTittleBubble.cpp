/*
 * Shows one numbered prompt in the bubble and turns a tap on it into a button code for the pet.
 * ShowPrompts stores the number that ThinkClick later translates. HidePrompts only starts the
 * closing animation; the objects go off in CloseCall, after a delay that a new ShowPrompts
 * cancels.
 */
#include "pethome/HideTittleBubble.h"

#include "pethome/PlayerAniController.h"
#include "pethome/registration_internal.h"
#include "platform/log/log.h"

namespace pet {

void registerHideTittleBubbleOperations() {
    static const pf::Methods<HideTittleBubble> kMethods{"HideTittleBubble",
                                                        {{"ShowPrompts", &HideTittleBubble::ShowPrompts},
                                                         {"HidePrompts", &HideTittleBubble::HidePrompts},
                                                         {"CloseCall", &HideTittleBubble::CloseCall},
                                                         {"ThinkClick", &HideTittleBubble::ThinkClick}}};
}

static const auto kCloseCall = pf::MethodName::of<HideTittleBubble>("CloseCall");

void HideTittleBubble::start() {
    if (!playerSet) playerSet = world().findObjectOfType<PlayerAniController>();
}

void HideTittleBubble::ShowPrompts(int32_t state) {
    // A hide still waiting for its delay would otherwise switch off the bubble just opened.
    cancelInvoke(kCloseCall);
    if (auto* t = Think.get()) t->setActive(true);
    if (auto* a = TittleAni.get()) a->setTrigger("Open");
    CurrentState = state;
    for (size_t i = 0; i < States.size(); ++i) {
        auto* prompt = States[i].get();
        if (!prompt) continue;
        // A number outside the list lights no prompt, yet CurrentState keeps it and ThinkClick
        // still answers it.
        if (static_cast<int32_t>(i) == state)
            prompt->setActive(true);
        else if (prompt->activeSelf())
            prompt->setActive(false);
    }
}

void HideTittleBubble::HidePrompts() {
    if (auto* a = TittleAni.get()) a->setTrigger("Close");
    // The objects stay active for this long so that the "Close" animation can be seen.
    invoke(kCloseCall, 0.35f);
}

void HideTittleBubble::CloseCall() {
    if (auto* t = Think.get()) t->setActive(false);
    gameObject().setActive(false);
}

void HideTittleBubble::ThinkClick() {
    std::string str;
    if (CurrentState == 1) {
        str = "14";
    } else if (CurrentState == 2) {
        auto* p = playerSet.get();
        str = p && p->CurrentPlayerType == PlayerAniController::PlayerType::Raccoon ? "-2" : "11";
    } else {
        // State 0 lands here, and so does a number without a branch of its own.
        str = "13";
    }
    pf::log::info(" ------CurrentState = " + std::to_string(CurrentState) + "           -------------str = " + str);
    if (auto* p = playerSet.get()) p->ClickAniButton(str);
}

}  // namespace pet
