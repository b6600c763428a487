// Any end points into line3d and the fast XZline.
// Input: colour, then x1, y1, z1, x2, y2, z2 (int16 each).
// Checks: the depth test holds for every pixel; no more points than the
// longer distance plus one; visible end points drawn at their depths (or
// nearer); drawing the line again changes nothing; the span stays on its
// row, and its pixels and depths are exactly those of the plain renderer.
#include "fuzz_input.h"
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/polygon.h>

using namespace quorvex;

namespace {
bool on_screen(int32_t x, int32_t y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// A visible end point on a cleared buffer ends up at its own depth or nearer.
void check_end(int32_t x, int32_t y, int16_t z) {
    if (!on_screen(x, y) || static_cast<uint16_t>(z) == 65535) return;
    if (depth_at(pixel_at(x, y)) > static_cast<uint16_t>(z)) std::abort();
}

int32_t distance(int16_t a, int16_t b) { return a > b ? a - b : b - a; }

// A span draws on its own row and nowhere else.
FUZZ_CHECK bool drawn_on_row_only(int16_t row) {
    static const uint8_t blank[screen_width] = {};
    for (int y = 0; y < screen_height; ++y)
        if (y != row && std::memcmp(vmem + y * screen_width, blank, screen_width) != 0) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t colour = in.u8();
    int16_t x1 = in.i16(), y1 = in.i16(), z1 = in.i16();
    int16_t x2 = in.i16(), y2 = in.i16(), z2 = in.i16();
    static buffer_copy before;

    fresh_buffers();
    before.take();
    line3d(x1, y1, z1, x2, y2, z2, colour);
    long changed = check_depth_test(before, colour);
    int32_t steps = distance(x1, x2) > distance(y1, y2) ? distance(x1, x2) : distance(y1, y2);
    if (changed > steps + 1) std::abort();
    check_end(x1, y1, z1);
    if (x1 != x2 || y1 != y2) check_end(x2, y2, z2);
    before.take();
    line3d(x1, y1, z1, x2, y2, z2, static_cast<uint8_t>(colour + 1));
    if (!before.same_as_buffers()) std::abort();

    fresh_buffers();
    before.take();
    fast::XZline(x1, z1, x2, z2, y1, colour);
    changed = check_depth_test(before, colour);
    if (changed > distance(x1, x2) + 1) std::abort();
    if (!drawn_on_row_only(y1)) std::abort();
    check_end(x1, y1, z1);
    if (x1 != x2) check_end(x2, y1, z2);
    before.take();
    fresh_buffers();
    plain::XZline(x1, z1, x2, z2, y1, colour);
    if (!before.same_as_buffers()) std::abort();
    return 0;
}
