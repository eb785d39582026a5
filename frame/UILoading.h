#pragma once
// The simple loader: a widget-kit progress bar that follows a background load of
// "WalkScene", which activates as soon as it is ready.
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class UILoading : public pf::Component {
public:
    pf::Ref<pf::ui::ProgressBar> ProgressBar;

private:
    void start() override;
    pf::Routine loadScene();
};

}  // namespace pet
