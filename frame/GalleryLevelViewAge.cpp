/*
 * Each wheel update is reduced to one report per arrival: 0.4 or below reports, and above 0.6
 * rearms.
 */
#include "frame/GalleryLevelViewAge.h"

#include "frame/UIAge.h"

namespace pet {

void GalleryLevelViewAge::onWheelUpdate() {
    if (linearValue() > 0.6f) {
        isContentVisible = false;
    } else if (linearValue() <= 0.4f && !isContentVisible) {
        if (auto* age = AgeManager.get()) age->OnItemChange(DateType, gameObject().name);
        isContentVisible = true;
    }
}

}  // namespace pet
