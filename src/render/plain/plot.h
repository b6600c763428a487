// The plain renderer's one pixel: drawn only where the stored depth, read
// as an unsigned number, is greater than its own, which it then becomes.
// Its spans and its line both plot through it.
#pragma once
#include <cstdint>
#include <quorvex/render/buffers.h>

namespace quorvex {

namespace plain {

// Pixel (x, y) of the screen, which the caller has made sure it is on.
inline void depth_tested_plot(int32_t x, int32_t y, int32_t depth, uint8_t colour) {
    auto d = static_cast<uint16_t>(depth);
    auto cx = static_cast<int16_t>(x), cy = static_cast<int16_t>(y);
    if (readdepth(cx, cy) > d) {
        vmem[pixel_at(x, y)] = colour;
        writedepth(cx, cy, d);
    }
}

}  // namespace plain

}  // namespace quorvex
