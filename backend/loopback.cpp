/*
 * Parses the textual address as IPv4 first, then as IPv6, and accepts loopback forms; text that is
 * neither gives false.
 */
#include "backend/loopback.h"

#include <arpa/inet.h>

#include <string>

namespace petbackend {

bool isLoopbackAddress(std::string_view address) {
    const std::string text(address);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // Byte 12 holds the first IPv4 octet.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

}  // namespace petbackend
