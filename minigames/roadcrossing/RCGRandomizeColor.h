#pragma once
// Gives a copy one colour of a list, so that a lane's trees, flowers or cars differ.
#include <vector>

#include "platform/core/world.h"
#include "platform/math/math.h"

namespace pet::RoadCrossing {

class RCGRandomizeColor : public pf::Component {
public:
    std::vector<pf::Color> colorList;

private:
    void start() override;
};

// One colour of `colors` picked with the game's random source, given to every renderer of `go`
// and its children (each gets a material of its own, so the template and other copies keep
// theirs). Nothing is picked from an empty list.
void paintRandomColor(pf::GameObject& go, const std::vector<pf::Color>& colors);

}  // namespace pet::RoadCrossing
