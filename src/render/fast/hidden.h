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
    int32_t top = -1;  // the top corner (edges.h's top_corner), or -1 when not found yet
};
// polygon_hidden for a caller that has found the bounds already.
bool polygon_hidden(const pointtype<int16_t>* point, int16_t numpoints, const polygon_bounds& bounds);

// True when polygon3d would change a pixel of this polygon: the fill itself,
// asked at its first pixel that wins the depth test and stopped there, with
// nothing written. The exact answer every hidden verdict is held to.
bool polygon_would_draw(const pointtype<int16_t>* point, int16_t numpoints);

// Built with QUORVEX_CHECK_CULLING, every verdict of hidden is held to
// polygon_would_draw: the first polygon found hidden that would draw stops
// the program with one line on standard error naming the test and the
// polygon. The pixels are the same either way.
#ifdef QUORVEX_CHECK_CULLING
inline constexpr bool checking_culling = true;
#else
inline constexpr bool checking_culling = false;
#endif
// Stops the program as above when the polygon would draw; `test` names the
// verdict's source.
void check_hidden(const pointtype<int16_t>* point, int16_t numpoints, const char* test);

}  // namespace fast

}  // namespace quorvex
