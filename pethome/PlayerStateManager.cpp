/*
 * Lowers the pet's hunger, sleep and happiness values by the time passed since their stored
 * stamps, and turns the results into one status. UpdateState() runs Decay() for each enabled need,
 * sets the need flags from the values and picks a status by priority. When that differs from the
 * current one, ChangeState() passes it to the pet controller and the thought bubble. Values and
 * stamps live in the preferences, so time spent away counts as well.
 */
#include "pethome/PlayerStateManager.h"

#include "pethome/HideTittleBubble.h"
#include "pethome/PlayerAniController.h"
#include "pethome/registration_internal.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/follower.h"
#include "platform/ui/ui.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

void registerPlayerStateManagerOperations() {
    static const pf::Methods<PlayerStateManager> kMethods{
        "PlayerStateManager",
        {{"UpdateState", &PlayerStateManager::UpdateState}, {"ChangeState", &PlayerStateManager::ChangeState}}};
}

void PlayerStateManager::awake() {
    // On the first run all three needs are stamped with the present, so decay counts from here.
    // InitState then keeps later starts from resetting the stamps.
    if (pf::prefs().getInt(keys::InitState, keys::InitStateDefault) == 0) {
        pf::prefs().setInt(keys::InitState, 1);
        PlayerPrefsKey::writeTicksNow(keys::HappyTime);
        PlayerPrefsKey::writeTicksNow(keys::HungerEatTime);
        PlayerPrefsKey::writeTicksNow(keys::SleepTime);
    }
    if (!thinkBubble) {
        if (pf::GameObject* canvas = world().find("CanvasThink"); canvas && canvas->transform().childCount() > 0)
            thinkBubble = canvas->transform().child(0)->gameObject().get<HideTittleBubble>();
    }
    if (auto* bubble = thinkBubble.get()) {
        pf::GameObject& go = bubble->gameObject();
        // The follower may sit on the bubble or on its parent. A target that is already set is
        // kept.
        pf::ScreenFollower* follower = go.get<pf::ScreenFollower>();
        if (!follower && go.transform().parent())
            follower = go.transform().parent()->gameObject().get<pf::ScreenFollower>();
        if (follower && !follower->target) follower->target = thinkFollowObj;
    }
}

// Shared by the three needs: `read` caches one need's stamp and value, while `get` and `set` reach
// its stored value. passTime and reduceValue are overwritten by each call, so they describe only
// the last need handled.
int32_t PlayerStateManager::Decay(NeedRead& read, const char* stampKey, int32_t rate, int32_t (*get)(),
                                  void (*set)(int32_t), int64_t now) {
    pf::Prefs& store = pf::prefs();
    // The store is read again only when its version has changed. The cached stamp is not updated
    // after the write below, so the cache relies on that write changing the version; otherwise the
    // same minutes would be taken off twice.
    if (read.version != store.version()) {
        read.noStamp = !store.hasKey(stampKey);
        read.stamp = PlayerPrefsKey::readTicks(stampKey, now);  // a bad stamp is written over with now
        read.value = get();
        read.version = store.version();
    }
    const int64_t stamp = read.noStamp ? now : read.stamp;
    double seconds = static_cast<double>(now - stamp) / static_cast<double>(pf::kTicksPerSecond);
    // A stamp in the future, as after the clock is set back, counts as no time passed.
    passTime = static_cast<float>(seconds > 0 ? seconds : 0);
    // Whole seconds, then whole minutes; the remainder is dropped at every step.
    int64_t minutes = static_cast<int64_t>(passTime) / 60;
    int64_t reduce = static_cast<int64_t>(rate) * minutes;
    reduceValue = static_cast<int32_t>(std::min<int64_t>(reduce, INT32_MAX));
    int32_t value = read.value;
    // The stamp moves only when something is taken off, so shorter spans add up over calls. With
    // rate 2 and 150 seconds passed, minutes is 2 and a value of 50 drops to 46; the stamp becomes
    // now and the odd 30 seconds are lost.
    if (reduce >= 1) {
        pf::prefs().setString(stampKey, PlayerPrefsKey::tickText(now));
        // Clamped at 0 by the setter; the 64-bit difference cannot wrap after a long absence.
        int64_t next = static_cast<int64_t>(value) - reduce;
        set(static_cast<int32_t>(std::max<int64_t>(next, -1)));
        // Read back because the setter may have clamped the value.
        value = get();
    }
    return value;
}

void PlayerStateManager::UpdateState() {
    const int64_t now = PlayerPrefsKey::nowTicks();
    if (stateHunger) {
        // The same name is passed twice: the parameter types pick the getter overload first and
        // the setter second. A need that is switched off skips this block and keeps its last flag.
        int32_t v = Decay(hungerRead_, keys::HungerEatTime, hungerReduceValue, &PlayerPrefsKey::HungerValue,
                          &PlayerPrefsKey::HungerValue, now);
        HungerRange = v;
        isHunger = v <= 40;
    }
    if (stateSleep) {
        int32_t v = Decay(sleepRead_, keys::SleepTime, sleepReduceValue, &PlayerPrefsKey::SleepValue,
                          &PlayerPrefsKey::SleepValue, now);
        SleepRange = v;
        isSleep = v <= 40;
    }
    if (stateHappy) {
        int32_t v = Decay(happyRead_, keys::HappyTime, happyReduceValue, &PlayerPrefsKey::HappyValue,
                          &PlayerPrefsKey::HappyValue, now);
        isHappy = v >= 70;
        isNoHappy = v <= 40;
        HappyRange = v;
    }
    // Hunger outranks sleep unless Sleep is already the status and still applies, so the bubble
    // does not switch between them. With hunger 35 and sleep 30, Default becomes Hunger but Sleep
    // stays Sleep. Happiness counts only when neither need is low, and values from 41 to 69 give
    // Default.
    if (isHunger)
        newStatus = _CurrentStatus == EnumStatus::Sleep && isSleep ? EnumStatus::Sleep : EnumStatus::Hunger;
    else if (isSleep)
        newStatus = EnumStatus::Sleep;
    else if (isHappy)
        newStatus = EnumStatus::Happy;
    else if (isNoHappy)
        newStatus = EnumStatus::NoHappy;
    else
        newStatus = EnumStatus::Default;
    if (newStatus != _CurrentStatus) ChangeState();
}

void PlayerStateManager::ChangeState() {
    HideTittleBubble* bubble = thinkBubble.get();
    if (bubble) _CurrentStatus = newStatus;
    if (auto* p = playerController.get()) p->SetIntID(static_cast<int32_t>(_CurrentStatus));
    if (!bubble) return;
    switch (_CurrentStatus) {
        case EnumStatus::Default:
        case EnumStatus::Happy:
            bubble->HidePrompts();
            break;
        case EnumStatus::NoHappy:
            bubble->gameObject().setActive(true);
            bubble->ShowPrompts(2);
            break;
        case EnumStatus::Hunger:
            bubble->gameObject().setActive(true);
            bubble->ShowPrompts(0);
            break;
        case EnumStatus::Sleep:
            bubble->gameObject().setActive(true);
            bubble->ShowPrompts(1);
            break;
    }
    // Indexed by the status number, so the names must stay in the order of the EnumStatus values.
    static const char* const kNames[] = {"Default", "Happy", "NoHappy", "Hunger", "Sleep"};
    reportState(kNames[static_cast<int>(_CurrentStatus)]);
}

}  // namespace pet
