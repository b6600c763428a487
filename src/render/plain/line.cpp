// The 3D line: Bresenham's line, with the depth carried along by a third
// error term. It steps along the longer of its two screen directions, one
// pixel a step; the other direction and the depth follow by their terms.
#include <cstdint>
#include <quorvex/render/buffers.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plain/plot.h>

namespace quorvex {

namespace plain {

// 32-bit steppers, exactly the 16-bit arithmetic for coordinates below 2^13.
void line3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2, uint8_t colour) {
    observed_call seen(colour, true);
    if (drawn_area) note_drawn_box(x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1);
    int32_t deltax = x2 - x1, deltay = y2 - y1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
    int32_t deltayabs = deltay < 0 ? -deltay : deltay;
    int32_t deltazabs = deltaz < 0 ? -deltaz : deltaz;
    int32_t sgndeltax = sgn(deltax), sgndeltay = sgn(deltay), sgndeltaz = sgn(deltaz);
    int32_t x = deltayabs >> 1;
    int32_t y = deltaxabs >> 1;
    int32_t z;
    int32_t drawx = x1, drawy = y1, drawz = z1;

    // Points off the screen are stepped through but not drawn.
    auto plot = [&] {
        if (drawx < screen_width && drawx >= 0 && drawy < screen_height && drawy >= 0)
            depth_tested_plot(drawx, drawy, drawz, colour);
    };

    plot();
    if (deltaxabs >= deltayabs) {  // mostly across: one column a step
        z = deltaxabs >> 1;
        for (int32_t n = 0; n < deltaxabs; ++n) {
            y += deltayabs;
            if (y >= deltaxabs) {
                y -= deltaxabs;
                drawy += sgndeltay;
            }
            z += deltazabs;
            while (z >= deltaxabs) {
                z -= deltaxabs;
                drawz += sgndeltaz;
            }
            drawx += sgndeltax;
            plot();
        }
    } else {  // mostly down: one row a step
        z = deltayabs >> 1;
        for (int32_t n = 0; n < deltayabs; ++n) {
            x += deltaxabs;
            if (x >= deltayabs) {
                x -= deltayabs;
                drawx += sgndeltax;
            }
            z += deltazabs;
            while (z >= deltayabs) {
                z -= deltayabs;
                drawz += sgndeltaz;
            }
            drawy += sgndeltay;
            plot();
        }
    }
}

}  // namespace plain

}  // namespace quorvex
