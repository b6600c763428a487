// The plain renderer kept as the reference: the span filler, the polygon
// filler, the 3D line, the plate renderer and the drawing of a whole shape,
// exactly as first written and proven against the demo's recorded frames.
// The fast renderer in src/render must give the same pixels and depths.
#pragma once
#include <cstdint>
#include "geometry/geoclass.h"
#include "shapes/shapes.h"

// Pixels the reference span filler has put to the depth test (on-screen
// rows and columns only) since the count was last set to 0.
extern long reference_pixels_considered;

void reference_XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour);
void reference_polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour);
void reference_line3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2, uint8_t colour);

// What the plate renderer hands each screen polygon to.
using polygon_filler = void (*)(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour);

void reference_drawplate(pointtype<int16_t> position, platetype plate, polygon_filler fill = reference_polygon3d);
// shapetype::draw: sorts the plates nearest first and draws each one.
void reference_draw(shapetype& shape, polygon_filler fill = reference_polygon3d);
