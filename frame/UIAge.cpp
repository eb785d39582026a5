/*
 * Turns the reports of the year and month wheels into a stored birthday. OnItemChange parses the
 * reported item's name, reads the other wheel's centred item as well, and then has the day wheel
 * cut to the length of that month. SaveBirthday writes whatever year and month hold at that
 * moment, so it depends on the wheels having reported first; until then the defaults from the
 * header count.
 */
#include "frame/UIAge.h"

#include <charconv>

#include "frame/FrameSettings.h"
#include "frame/GalleryLevelViewAge.h"
#include "frame/registration_internal.h"
#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/time/time.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {
namespace {

// `out` is left alone unless the whole text is a number.
bool parseNumber(const std::string& text, int32_t& out) {
    int32_t v = 0;
    // from_chars stops at the first character that is no digit, so "12a" parses as 12 but ends
    // early and is refused; empty text and values beyond int32_t come back as an error.
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

}  // namespace

void registerUIAgeOperations() {
    static const pf::Methods<UIAge> kMethods{
        "UIAge",
        {{"SaveBirthday", &UIAge::SaveBirthday}, {"PrivateUrl", &UIAge::PrivateUrl}, {"PlayClick", &UIAge::PlayClick}}};
}

// A missing wheel, no centred item or a name that is no number gives false and leaves `out` as it
// was, so callers may ignore the result and keep their old value.
bool UIAge::centerNumber(const pf::kits::WheelList* wheel, int32_t& out) {
    const pf::kits::WheelItem* item = wheel ? wheel->centerItem() : nullptr;
    return item && parseNumber(item->gameObject().name, out);
}

void UIAge::OnItemChange(const std::string& dateType, const std::string& levelName) {
    if (dateType == "Day") return;  // the stored day stays 1
    int32_t number = 0;
    if (!parseNumber(levelName, number)) {
        pf::log::warning("UIAge: wheel item \"{}\" is not a number", levelName);
        return;
    }
    if (dateType == "Year") {
        year = number;
        // The month is read from its wheel instead of trusting the last report, so the day count
        // below fits what both wheels show.
        centerNumber(MonthManager.get(), month);
        if (auto* b = StartButton.get()) b->interactable = year > 1;
    } else if (dateType == "Month") {
        centerNumber(YearManager.get(), year);
        month = number;
    } else {
        pf::log::warning("UIAge: unknown date type \"{}\"", dateType);
        return;
    }
    updateDayWheel();
}

void UIAge::updateDayWheel() {
    int n = pf::DateTime::daysInMonth(year, month);
    std::vector<pf::kits::WheelItem*> shown;
    // Index i stands for day i + 1: for February 2023 n is 28, so indexes 0 to 27 stay active and
    // 28 to 30 are switched off. The wheel is then given just the active items, so it cannot stop
    // on a hidden day.
    for (size_t i = 0; i < dateItems.size(); ++i) {
        GalleryLevelViewAge* item = dateItems[i].get();
        if (!item) continue;
        bool inMonth = static_cast<int>(i) < n;
        item->gameObject().setActive(inMonth);
        if (inMonth) shown.push_back(item);
    }
    if (auto* wheel = DayManager.get()) {
        wheel->setItems(shown);
        wheel->restart();
    }
}

void UIAge::SaveBirthday() {
    pf::prefs().setString(keys::PlayerBirthday, PlayerPrefsKey::birthdayText(year, month, day));
}

void UIAge::PrivateUrl() {
    playClip(StartClip);
    pf::device().openURL(FrameSettings::PrivacyPolicyUrl);
}

void UIAge::PlayClick() {
    playClip(ClickClip);
}

// Both sounds go through the one AudioSource, whose clip is replaced before each play; without a
// source or a clip nothing happens.
void UIAge::playClip(const std::shared_ptr<pf::AudioClip>& clip) {
    auto* player = AudioSet.get();
    if (!player || !clip) return;
    player->clip = clip;
    player->play();
}

}  // namespace pet
