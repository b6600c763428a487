// The renderer's public names, and the drawing state both renderers read.
// Each name goes to the renderer the build chose (QUORVEX_RENDERER): the
// fast one where the compiler targets SSE2, else the plain one. Both give
// the same pixels; the plain one is always built, as the yardstick.
#include <quorvex/render/buffers.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>
#include <quorvex/render/scene.h>
#include <quorvex/shapes/shapes.h>

#ifdef QUORVEX_FAST_RENDERER
#include <quorvex/render/fast/fast.h>
#endif

namespace quorvex {

#ifdef QUORVEX_FAST_RENDERER
namespace chosen = fast;
#else
namespace chosen = plain;
#endif

vectortype<float> light_direction;
constinit thread_local int16_t shading_range = 32;
uint16_t maxz = 1024;
constinit thread_local const drawing_scene* current_scene = nullptr;
// Read by no operation (plate.h).
int16_t centerx = screen_centre_column;
int16_t centery = screen_centre_row;

void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    if (!target_ready()) return;
    if (current_observer) plain::XZline(x1, z1, x2, z2, drawy, colour);
    else chosen::XZline(x1, z1, x2, z2, drawy, colour);
}

void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    if (!target_ready()) return;
    if (current_observer) plain::polygon3d(point, numpoints, colour);
    else chosen::polygon3d(point, numpoints, colour);
}

// There is one line, the plain renderer's: the fast one has none of its own.
void line3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2, uint8_t colour) {
    if (target_ready()) plain::line3d(x1, y1, z1, x2, y2, z2, colour);
}

// Each entry point checks for a target once, not per pixel: a thread that
// was never given one draws nothing instead of writing through null. A
// thread with an observer (render/observe.h) draws through the plain
// renderer, which reports what it does; the fast one never sees observation.
void drawplate(pointtype<int16_t> position, platetype plate) {
    if (!target_ready()) return;
    if (current_observer) plain::drawplate(position, plate);
    else chosen::drawplate(position, plate);
}

void drawplates(pointtype<int16_t> position, const shapetype& shape) {
    if (!target_ready()) return;
    if (current_observer) plain::drawplates(position, shape);
    else chosen::drawplates(position, shape);
}

void shapetype::draw() {
    if (!target_ready()) return;
    if (current_observer) plain::draw_shape(*this);
    else chosen::draw_shape(*this);
}

}  // namespace quorvex
