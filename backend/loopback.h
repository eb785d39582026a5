#pragma once
// The service answers only programs on the same machine: it binds the loopback interface and
// also refuses any request whose peer address is not a loopback one.
#include <string_view>

namespace petbackend {

// 127.0.0.0/8, ::1 and IPv4-mapped loopback ("::ffff:127.x.y.z"), as the server reports peers.
bool isLoopbackAddress(std::string_view address);

}  // namespace petbackend
