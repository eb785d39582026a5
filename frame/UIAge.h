#pragma once
// The age gate of manually started builds: year, month and day wheels. Only the year and
// the month count; the stored birthday is always the first of the chosen month.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/kits/wheel_list.h"
#include "platform/ui/ui.h"

namespace pet {

class GalleryLevelViewAge;

class UIAge : public pf::Component {
public:
    pf::Ref<pf::kits::WheelList> YearManager;
    pf::Ref<pf::kits::WheelList> MonthManager;
    pf::Ref<pf::kits::WheelList> DayManager;
    std::vector<pf::Ref<GalleryLevelViewAge>> dateItems;  // days 1 … 31 of the day wheel
    pf::Ref<pf::ui::Button> StartButton;
    pf::Ref<pf::AudioSource> AudioSet;
    std::shared_ptr<pf::AudioClip> ClickClip;
    std::shared_ptr<pf::AudioClip> StartClip;

    // Called by the wheel items when they come to the centre.
    void OnItemChange(const std::string& dateType, const std::string& levelName);
    void SaveBirthday();
    void PrivateUrl();
    void PlayClick();

    int32_t Year() const { return year; }
    int32_t Month() const { return month; }
    int32_t Day() const { return day; }

private:
    void updateDayWheel();
    static bool centerNumber(const pf::kits::WheelList* wheel, int32_t& out);
    void playClip(const std::shared_ptr<pf::AudioClip>& clip);

    int32_t year = 2023;
    int32_t month = 1;
    int32_t day = 1;
};

}  // namespace pet
