// The fast renderer: the same pixels and depths as the plain renderer
// (render/plain/), found with SSE2 eight columns at a time, plates behind
// what is drawn already left out, shades from tables and each corner of a
// shape placed on the screen once. Built only where the compiler targets SSE2.
#pragma once
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

#ifndef __SSE2__
#error "the fast renderer needs SSE2; configure with -DQUORVEX_RENDERER=plain"
#endif

namespace fast {

void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour);
void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour);
void drawplate(pointtype<int16_t> position, platetype plate);
// drawplate for every plate of the shape in order, each corner of the shape
// placed on the screen once for all the plates that share it.
void drawplates(pointtype<int16_t> position, const shapetype& shape);
// shapetype::draw.
void draw_shape(shapetype& shape);

}  // namespace fast

}  // namespace quorvex
