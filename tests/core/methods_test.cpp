/*
 * Runs tables of float and string arguments through pf::argTo and checks both the returned success
 * flag and the number written, with rows on either side of each limit.
 */
#include "platform/core/methods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

TEST(MethodArgsTest, NumbersConvertOnlyWhereTheParameterCanHoldThem) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        pf::Arg arg;
        std::optional<int32_t> asInt;  // nullopt: refused
    };
    // Fractions are cut toward zero, so -3.9 gives -3. The range is lopsided: -2^31 fits an
    // int32_t but 2^31 does not.
    const Case toInt[] = {
        {3.9f, 3},
        {-3.9f, -3},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {-2147483648.0f, std::numeric_limits<int32_t>::min()},
        {2147483648.0f, std::nullopt},
        {-2147483904.0f, std::nullopt},  // the next float below -2^31
        {9e9f, std::nullopt},
        {std::nanf(""), std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::string("12"), 12},
        {std::string("99999999999"), std::nullopt},
    };
    for (const Case& c : toInt) {
        SCOPED_TRACE(pf::argText(c.arg));
        // No row expects 7, so a conversion that reports success without writing is caught.
        int32_t out = 7;
        EXPECT_EQ(pf::argTo(c.arg, out), c.asInt.has_value());
        if (c.asInt) {
            EXPECT_EQ(out, *c.asInt);
        }
    }
    struct FloatCase {
        const char* text;
        std::optional<float> asFloat;
    };
    // Text that parses as NaN or infinity is refused, and so is 1e50, which exceeds the largest
    // float, about 3.4e38.
    const FloatCase toFloat[] = {
        {"2.5", 2.5f},         {"-0.25", -0.25f},           {"nan", std::nullopt},
        {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"1e50", std::nullopt},
        {"x", std::nullopt},
    };
    for (const FloatCase& c : toFloat) {
        SCOPED_TRACE(c.text);
        float out = 7;
        EXPECT_EQ(pf::argTo(pf::Arg(std::string(c.text)), out), c.asFloat.has_value());
        if (c.asFloat) {
            EXPECT_EQ(out, *c.asFloat);
        }
    }
}

}  // namespace
