#pragma once
// One item of an age wheel; its object's name is its number. It reports itself to the age
// gate when it arrives in the centre, with hysteresis so that it reports once per arrival.
#include <string>

#include "platform/kits/wheel_list.h"

namespace pet {

class UIAge;

class GalleryLevelViewAge : public pf::kits::WheelItem {
public:
    pf::Ref<UIAge> AgeManager;
    std::string DateType;  // "Year", "Month" or "Day"

private:
    void onWheelUpdate() override;

    bool isContentVisible = false;
};

}  // namespace pet
