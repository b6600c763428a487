// Corner placing: a shape's corner seen in perspective about a position,
// truncated into screen coordinates, with the test that it fits them.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/scene.h>

namespace quorvex {

namespace fast {

// v truncated toward zero into out; false when that does not fit 16 bits
// (out is then of no use), NaN and infinities included. The conversion
// gives INT32_MIN for anything outside 32 bits, which fails the test.
inline bool truncate16(double v, int16_t& out) {
    int32_t t = _mm_cvttsd_si32(_mm_set_sd(v));
    out = static_cast<int16_t>(t);
    return t >= INT16_MIN && t <= INT16_MAX;
}

// A corner placed on the screen, and whether it fits: misfit is 0 when all
// of its coordinates fit 16 bits, -1 when one does not, so that the least
// misfit of a plate's corners tells whether any does not. Eight bytes, read
// as four 16-bit lanes.
struct placed_corner {
    pointtype<int16_t> point;
    int16_t misfit;
};
static_assert(sizeof(placed_corner) == 8);

// Places corners on the screen with their own perspective about a position.
struct projection {
    pointtype<int16_t> position;
    uint16_t far_depth = drawing_far_depth();
    double depth_range = far_depth;
    // Dividing by a power of two is exact, and so is multiplying by its inverse.
    bool exact_inverse = far_depth != 0 && (far_depth & (far_depth - 1)) == 0;
    double inverse = 1.0 / depth_range;

    // The screen point of corner c; false when it does not fit 16 bits (out
    // is then of no use).
    bool place(const pointtype<float>& c, pointtype<int16_t>& out) const {
        double numerator = depth_range - double(c.z) - double(position.z);
        float ratio = static_cast<float>(exact_inverse ? numerator * inverse : numerator / depth_range);
        double x = double(position.x) + double(c.x) * double(ratio);
        double y = double(position.y) + double(c.y) * double(ratio);
        double z = double(position.z) + double(c.z);
        int16_t px, py, pz;
        const int fits = int(truncate16(x, px)) & int(truncate16(y, py)) &
                         int(truncate16(z, pz));  // no branch between them
        out.init(px, py, pz);
        return fits != 0;
    }
    void place(const pointtype<float>& c, placed_corner& out) const { out.misfit = place(c, out.point) ? 0 : -1; }
};

}  // namespace fast

}  // namespace quorvex
