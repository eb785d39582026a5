#pragma once
// Shared by the network and the SDK stand-ins.
#include <string_view>

#include "platform/ads/ads.h"

namespace pf::ads {

// "ad KIND WORD" when tracing.
void traceAd(AdKind kind, std::string_view word);

}  // namespace pf::ads
