#pragma once
// Shared by the network and the SDK stand-ins.
#include <string_view>

#include "platform/ads/ads.h"

namespace pf::ads {

// "ad KIND WORD" when tracing.
void traceAd(AdKind kind, std::string_view word);

// The height a full-width adaptive banner takes on a screen of this many pixels at this dpi:
// 32, 50 or 90 density-independent units by the screen's height, as the game's layout expects.
float adaptiveBannerHeightPx(int screenHeightPx, float dpi);

}  // namespace pf::ads
