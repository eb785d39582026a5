#pragma once
// Scales a background made for width × height so that it still fills a screen of another shape.
#include "platform/core/world.h"

namespace pet {

class CameraAdjust : public pf::Component {
public:
    float width = 480;
    float height = 800;
    bool IsSetBg = false;
    pf::Ref<pf::GameObject> BgTrans;
    pf::Vec3 BgScale{1, 1, 1};

private:
    void start() override;

    float rate1 = 0;
    float rate2 = 0;
};

}  // namespace pet
