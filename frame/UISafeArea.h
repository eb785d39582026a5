#pragma once
// Keeps a screen-UI rect on the part of the screen a child can use: the safe area, less the
// banner while one is asked for at the top or the bottom. Controls anchored to its edges stay
// clear of a notch and of the banner on every screen shape. The rect's parent must fill the
// screen. Only the anchors follow that part: a rect that fills it keeps no offset or size delta
// of its own (UIRect::stretch).
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class UISafeArea : public pf::Component {
public:
    bool bannerAdapt = true;
    // Keep the rect's own size and offset and anchor it at the centre of that part instead of
    // stretching it over it (a dialog's box).
    bool centre = false;

    // The usable part of the screen in pixels, origin bottom-left; without the banner: the safe area.
    static pf::Rect usableArea(bool withBanner = true);
    void fit();

private:
    void awake() override { fit(); }
    void update() override { fit(); }
};

}  // namespace pet
