// The plain renderer: the span filler, the polygon filler, the 3D line, the
// plate renderer and the drawing of a whole shape, written to be read top to
// bottom. Every pixel the demo shows can be followed here step by step; the
// fast renderer (render/fast/) must give exactly the same pixels and depths.
// The state and preconditions are those of polygon.h, plate.h and
// shapetype::draw, whose public names go to whichever renderer was built.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <utility>
#include <vector>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

namespace plain {

// Pixels the span filler has put to the depth test (on-screen ones only)
// since the count was last set to 0: the work a frame asks of a filler.
// Each thread counts its own.
extern constinit thread_local long pixels_tested;

// Draws row drawy from (x1, depth z1) to (x2, depth z2), both ends included.
void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour);
// Fills a polygon of numpoints corners (column, row, depth) in one colour.
void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour);
// Draws a line between two screen points with a depth each.
void line3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2, uint8_t colour);

// What the plate renderer hands each screen polygon to: polygon3d, or a
// caller's own filler that looks at the polygons (the benchmarks do).
using polygon_filler = void (*)(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour);

// Shades the plate by the angle between its normal and the light, places
// each corner on the screen with its own perspective about position, and fills it.
void drawplate(pointtype<int16_t> position, platetype plate, polygon_filler fill = polygon3d);
// drawplate for every plate of the shape in order.
void drawplates(pointtype<int16_t> position, const shapetype& shape, polygon_filler fill = polygon3d);
// shapetype::draw: sorts the plates nearest first and draws them at the
// shape's position seen in perspective.
void draw_shape(shapetype& shape, polygon_filler fill = polygon3d);

// While observed (render/observe.h): each plate's pointer array with its
// number, sorted by address (frame_observer::numbers_of), and drawplates
// that tells the observer each plate's number before drawing it.
using plate_numbers = std::vector<std::pair<pointtype<float>**, int32_t>>;
int32_t plate_number(const plate_numbers& numbers, pointtype<float>** corner);  // -1 when not there
void drawplates_numbered(pointtype<int16_t> position, const shapetype& shape, const plate_numbers& numbers,
                         polygon_filler fill = polygon3d);

}  // namespace plain

}  // namespace quorvex
