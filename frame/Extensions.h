#pragma once
// List helpers shared by several screens.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/math/math.h"

namespace pet {

struct Extensions {
    // One random byte per call.
    using ByteSource = std::function<uint8_t()>;

    static uint8_t cryptoByte() {
        uint8_t b = 0;
        pf::cryptoRandomBytes(&b, 1);
        return b;
    }

    // Fisher–Yates from the end with cryptographic bytes. A byte at or above the largest
    // multiple of n that fits in 255 is drawn again, so that b mod n favours no position.
    // One byte cannot choose among more than 255 places: longer lists draw four bytes a
    // step, with the same rejection against 2^32 - 1.
    template <class T>
    static void Shuffle(std::vector<T>& list, const ByteSource& nextByte = cryptoByte) {
        for (size_t n = list.size(); n > 1; --n) {
            uint64_t b = 0;
            if (n <= 255) {
                const uint64_t limit = n * (255 / n);
                do {
                    b = nextByte();
                } while (b >= limit);
            } else {
                const uint64_t limit = n * (0xFFFFFFFFull / n);
                do {
                    b = 0;
                    for (int i = 0; i < 4; ++i) b = (b << 8) | nextByte();
                } while (b >= limit);
            }
            std::swap(list[static_cast<size_t>(b % n)], list[n - 1]);
        }
    }
};

}  // namespace pet
