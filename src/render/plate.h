// Projection, shading and drawing of one plate of a shape, and the drawing
// state both renderers read. Defined in render/renderer.cpp.
#pragma once
#include <cstdint>
#include <quorvex/geometry/geoclass.h>
#include <quorvex/shapes/shapes.h>

namespace quorvex {

// The shading light: one for every thread, unlike the buffers and the range.
extern vectortype<float> light_direction;  // turned by the mouse
// Shades a plate's colour spreads over: each thread's own, as the buffers
// are; 32 on a new thread.
extern constinit thread_local int16_t shading_range;
extern uint16_t maxz;                       // far depth limit
extern int16_t centerx;                     // screen centre column (not read)
extern int16_t centery;                     // screen centre row (not read)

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
void drawplate(pointtype<int16_t> position, platetype plate);
// drawplate for every plate of the shape in order, each corner of the shape
// placed on the screen once for all the plates that share it.
// Both draw into the calling thread's target (render/target.h), and nothing
// when the thread has none.
void drawplates(pointtype<int16_t> position, const shapetype& shape);

}  // namespace quorvex
