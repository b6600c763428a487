// The hidden-plate test: a plate that lies wholly behind what is drawn
// already is left out before it is shaded.
#pragma once
#include <cstdint>
#include <quorvex/geometry/geoclass.h>

namespace quorvex {

namespace fast {

// True when polygon3d could change no pixel of this polygon: every pixel of
// each span it would draw already holds a depth no greater than the nearer
// end of that span. False when that cannot be told cheaply.
bool polygon_hidden(const pointtype<int16_t>* point, int16_t numpoints);

// The least and greatest column, row and depth of a polygon's corners.
struct polygon_bounds {
    int32_t minx, maxx, miny, maxy, minz, maxz;
};
// polygon_hidden for a caller that has found the bounds already.
bool polygon_hidden(const pointtype<int16_t>* point, int16_t numpoints, const polygon_bounds& bounds);

}  // namespace fast

}  // namespace quorvex
