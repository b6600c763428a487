// What both renderers share of seeing a shape in perspective: the far limit
// past which a shape is not drawn, the shape's position moved towards the
// screen centre with depth, and the test that a value truncates into an
// integer type.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/buffers.h>
#include <quorvex/render/scene.h>

namespace quorvex {

// True when trunc(v) fits [lo, hi]; false for NaN and infinities.
inline bool truncates_into(double v, double lo, double hi) { return v > lo - 1.0 && v < hi + 1.0; }

// Past the far depth + 50 the perspective numerator would wrap to a huge
// ratio: such a shape is not drawn.
inline bool beyond_far_limit(const pointtype<int16_t>& position) {
    return position.z > int32_t(drawing_far_depth()) + 50;
}

// The shape's position moves towards the screen centre with depth, by the
// perspective of a point 50 units nearer; its depth stays. The centre is
// fixed here (the globals centerx and centery are not read).
inline pointtype<int16_t> seen_position(pointtype<int16_t> pos) {
    constexpr double centre_column = screen_centre_column, centre_row = screen_centre_row;
    const uint16_t far_depth = drawing_far_depth();
    uint16_t numerator = static_cast<uint16_t>(far_depth - static_cast<uint16_t>(pos.z) + 50);
    float ratio = static_cast<float>(double(numerator) / double(far_depth));
    pos.x = trunc_int16(centre_column + (pos.x - centre_column) * double(ratio));
    pos.y = trunc_int16(centre_row + (pos.y - centre_row) * double(ratio));
    return pos;
}

}  // namespace quorvex
