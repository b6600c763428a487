// Projection, shading and drawing of one plate of a shape, and the drawing
// state both renderers read. Defined in render/renderer.cpp.
//
// Drawing goes to the calling thread's target (render/target.h), and
// nothing is drawn without one. Nothing here allocates memory that outlives
// a call; a plate whose temporary corner storage cannot be had is left out
// of the frame.
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

// The direction of the light, as a vector's delta; one for every thread,
// unlike the buffers and the range (the demo turns it with the mouse), so
// set it before threads draw with it. All zero until set: a zero light
// makes every angle 0, which is flat shading, each plate in its base
// colour. Its length does not matter within reason: on the demo's ball,
// 0.001 to 100 000 times the demo's (-10, -10, -2) draw the same picture;
// far outside that, rounding loses the angle.
extern vectortype<float> light_direction;
// How many shades a plate's colour spreads over: a plate of colour c is
// drawn in c + 0 (facing the light) to c + shading_range - 1 (facing away).
// The sum is taken modulo 256, so past 255 it wraps to the palette's start
// (colour 250 with an offset of 10 is drawn in 4). 1 gives flat shading;
// below 1 the offsets fall below zero and wrap the same way. Each thread's
// own, as the buffers are: 32 on every new thread.
extern constinit thread_local int16_t shading_range;
// The far depth limit (1024): a corner at this depth lands on its shape's
// position. One for the whole program.
extern uint16_t maxz;

// The screen centre, declared with the drawing state but read by no
// operation: the projection's centre is fixed (render/perspective.h).
extern int16_t centerx;  // screen_centre_column (render/buffers.h)
extern int16_t centery;  // screen_centre_row

// The two corners whose edges from corner 0 span a plate's normal: the
// next two on small plates, a quarter and half way round on larger ones,
// where neighbouring corners may lie nearly in line.
struct normal_corners {
    int16_t second, third;
};
inline normal_corners spanning_corners(uint16_t numcorners) {
    if (numcorners < 5) return {1, 2};
    return {static_cast<int16_t>(numcorners / 4), static_cast<int16_t>(numcorners / 2)};
}

// Shades the plate by the angle between its normal and the light, projects
// each corner with its own perspective about position, and fills it.
// Either winding counts as outward: a normal pointing at the viewer is
// turned round, so both faces shade alike and no plate is culled. A plate
// of fewer than 3 corners draws nothing. Each corner's depth is
// position.z + its own z, truncated to 16 bits (see buffers.h for
// negative depths); the corner pointers must be valid.
void drawplate(pointtype<int16_t> position, platetype plate);
// drawplate for every plate of the shape in order, each corner of the shape
// placed on the screen once for all the plates that share it.
// Both draw into the calling thread's target (render/target.h), and nothing
// when the thread has none.
void drawplates(pointtype<int16_t> position, const shapetype& shape);

}  // namespace quorvex
