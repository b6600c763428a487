// Any corner list (every 16-bit value, any count) into the fast polygon3d.
// Input: colour (1 byte), requested count (int16), then 6-byte corners
// (x, y, z as int16). The count passed is the request when it does not exceed
// the corners given (so 0, 1, 2 and negative counts are tried), else all of them.
// Checks: the depth test holds for every pixel; fewer than 3 corners draw
// nothing; and wherever the plain renderer's filler (which steps through
// every off-screen row and column) can be afforded, the fast renderer's
// pixels and depths are exactly the plain one's. Then, over what was drawn,
// the same outline moved a little farther or nearer: whenever polygon_hidden
// calls it hidden, the plain fill of it changes nothing.
#include <algorithm>
#include <vector>
#include "fuzz_input.h"
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/fast/hidden.h>
#include <quorvex/render/plain/plain.h>

using namespace quorvex;

namespace {
// About the steps the plain filler takes: every row of every edge walked, and
// for the rows on the screen a span as wide as the outline.
double plain_cost(const std::vector<pointtype<int16_t>>& c, int16_t count) {
    const auto corners = size_t(count);
    int32_t lo = c[0].x, hi = c[0].x;
    for (size_t n = 0; n < corners; ++n) lo = std::min<int32_t>(lo, c[n].x), hi = std::max<int32_t>(hi, c[n].x);
    double cost = 0;
    for (size_t n = 0; n < corners; ++n) {
        int32_t dy = std::abs(int32_t(c[(n + 1) % corners].y) - c[n].y);
        cost += dy + double(std::min(dy + 1, screen_height)) * (hi - lo + 1);
    }
    return cost;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t colour = in.u8();
    int16_t request = in.i16();
    std::vector<pointtype<int16_t>> corners;
    while (in.left() >= 6 && corners.size() < 32767) {
        pointtype<int16_t> p;
        p.x = in.i16();
        p.y = in.i16();
        p.z = in.i16();
        corners.push_back(p);
    }
    auto given = static_cast<int16_t>(corners.size());
    int16_t count = request <= given ? request : given;

    static buffer_copy before;
    fresh_buffers();
    before.take();
    fast::polygon3d(corners.data(), count, colour);
    long changed = check_depth_test(before, colour);
    if (count < 3 && changed != 0) std::abort();

    if (count >= 3 && plain_cost(corners, count) <= 1e6) {
        static buffer_copy ours;
        ours.take();
        fresh_buffers();
        plain::polygon3d(corners.data(), count, colour);
        if (!ours.same_as_buffers()) std::abort();

        for (int shift : {0, 1, 2, 40, -1}) {
            std::vector<pointtype<int16_t>> moved(corners.begin(), corners.begin() + count);
            for (auto& c : moved) c.z = static_cast<int16_t>(c.z + shift);
            if (!fast::polygon_hidden(moved.data(), count)) continue;
            static buffer_copy drawn;
            drawn.take();
            plain::polygon3d(moved.data(), count, static_cast<uint8_t>(colour + 1));
            if (!drawn.same_as_buffers()) std::abort();
        }
    }
    return 0;
}
