#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <quorvex/render/fast/shade.h>

using namespace quorvex;

namespace {
// The shade as a plate takes it from the arc cosine, written out here on its own.
uint8_t direct(float cosine, int16_t k, uint8_t colour) {
    float angle = static_cast<float>(std::acos(double(cosine)));
    return static_cast<uint8_t>(static_cast<int32_t>(double(angle) / 3.141592653589793 * double(k) + double(colour)));
}

// Neighbouring floats, -0 and +0 being one cosine.
float below(float f) { return f == 0.0f ? -std::bit_cast<float>(1u) : std::nextafter(f, -2.0f); }
float above(float f) { return f == 0.0f ? std::bit_cast<float>(1u) : std::nextafter(f, 2.0f); }

struct shade_case {
    int16_t k;
    uint8_t colour;
};
// The demo's ranges (k 3 to 31) with its colour bands, one and zero, falling
// ranges, the widest table, and colours whose shades wrap past 255.
constexpr shade_case cases[] = {
    {31, 0}, {31, 32},  {31, 224}, {3, 64},   {17, 160}, {1, 0},    {0, 96},
    {-1, 5}, {-31, 40}, {-64, 0},  {64, 200}, {64, 255}, {31, 250}, {-9, 3},
};

// Every stride-th float of [-1, 1] in order, both ends included.
template <class F> void for_strided_cosines(uint32_t stride, F check) {
    constexpr uint32_t one = 0x3f800000;  // bits of 1.0f
    for (uint32_t bits = one; bits >= stride; bits -= stride) check(-std::bit_cast<float>(bits));
    for (uint32_t bits = 0; bits <= one; bits += stride) check(std::bit_cast<float>(bits));
    check(-1.0f);
    check(1.0f);
}
}  // namespace

TEST(ShadeSteps, MatchTheArcCosineOnSampledCosines) {
    for (const shade_case& c : cases) {
        fast::shade_steps steps(c.k, c.colour);
        long mismatches = 0;
        for_strided_cosines(7919, [&](float cosine) {
            if (steps(cosine) != direct(cosine, c.k, c.colour) && ++mismatches <= 3)
                ADD_FAILURE() << "k " << c.k << " colour " << int(c.colour) << " cosine " << cosine;
        });
        EXPECT_EQ(mismatches, 0) << "k " << c.k << " colour " << int(c.colour);
    }
}

TEST(ShadeSteps, MatchTheArcCosineAroundEveryStep) {
    for (const shade_case& c : cases) {
        fast::shade_steps steps(c.k, c.colour);
        SCOPED_TRACE(testing::Message() << "k " << c.k << " colour " << int(c.colour));
        // The angle over pi lies in [0, 1 + 3e-8]: scaled by k and truncated
        // it steps |k| + 1 times at most, and at least once unless k is 0.
        EXPECT_LE(steps.starts().size(), size_t(c.k < 0 ? -c.k : c.k) + 1);
        EXPECT_EQ(steps.starts().empty(), c.k == 0);
        float previous = -2.0f;
        for (float start : steps.starts()) {
            EXPECT_LT(previous, start);
            EXPECT_NE(direct(below(start), c.k, c.colour), direct(start, c.k, c.colour)) << "no step at " << start;
            float f = below(below(start));
            for (int n = 0; n < 5; ++n, f = above(f)) {
                if (f >= -1.0f && f <= 1.0f) {
                    EXPECT_EQ(steps(f), direct(f, c.k, c.colour)) << f;
                }
            }
            previous = start;
        }
        // The ends, both zeros and the smallest cosines.
        for (float f : {-1.0f, above(-1.0f), below(1.0f), 1.0f, -0.0f, 0.0f, std::bit_cast<float>(1u),
                        -std::bit_cast<float>(1u), 0.5f, -0.5f}) {
            EXPECT_EQ(steps(f), direct(f, c.k, c.colour)) << f;
        }
    }
}
