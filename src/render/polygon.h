// Depth-tested filling of screen polygons and spans, and the 3D line.
// Depths compare as unsigned 16-bit numbers; a pixel is drawn only where the
// stored depth is strictly greater. Nothing outside columns 0-319 and rows
// 0-199 is touched, whatever the coordinates. Each call draws into the
// calling thread's target (render/target.h) and draws nothing when the
// thread has none; nothing is allocated. Defined in render/renderer.cpp by
// the renderer the build chose.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/geometry/geoclass.h>

namespace quorvex {

// Fills a polygon of numpoints corners (column, row, depth) in one colour,
// walking both sides down from the top corner; fewer than 3 corners draw nothing.
void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour);
// Draws row drawy from (x1, depth z1) to (x2, depth z2), both ends included.
void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour);
// Draws a line between two screen points with a depth each.
void line3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2, uint8_t colour);

}  // namespace quorvex
