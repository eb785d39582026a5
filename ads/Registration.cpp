/*
 * Registers the ad manager's class under the name MobileAdsManager for lookup.
 */
#include "ads/Registration.h"

#include "ads/MobileAdsManager.h"
#include "platform/core/classes.h"

namespace pet {

void registerAds() {
    pf::registerClass<MobileAdsManager>("MobileAdsManager");
}

}  // namespace pet
