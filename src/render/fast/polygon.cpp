// The fast span and polygon fillers, each colour source's own copy of the
// fill. Built with -O3, which peels and unrolls the short fixed-count loops
// of the lanes.
#include <quorvex/render/fast/colour_source.h>
#include <quorvex/render/fast/edges.h>
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/fast/spans.h>

namespace quorvex {

namespace fast {

void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    if (drawy < 0 || drawy > screen_height - 1) return;
    if (drawn_area) note_drawn_box(x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, drawy, drawy);
    given_colour source{colour};
    span(x1, z1, x2, z2, drawy, source);
}

void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    if (drawn_area) note_drawn_polygon(point, numpoints);
    given_colour source{colour};
    fill(point, numpoints, source);
}

void polygon3d_found(const pointtype<int16_t>* point, int16_t numpoints, colour_finder find, const void* context,
                     int32_t minpoint) {
    found_colour source{find, context};
    fill(point, numpoints, source, minpoint);
}

}  // namespace fast

}  // namespace quorvex
