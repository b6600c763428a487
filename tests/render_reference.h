// The plain renderer kept as the reference: the span filler, the polygon
// filler, the 3D line, the plate renderer and the drawing of a whole shape,
// exactly as first written and proven against the demo's recorded frames.
// The fast renderer in src/render must give the same pixels and depths.
// Also a replay of the demo's frames that draws through either renderer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "geometry/geoclass.h"
#include "platform/headless.h"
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

// The demo's frame loop replayed step by step on its own sixteen balls,
// with the same start, the same random throws and the same per-frame input
// handling, so that frame k here is frame k of the demo. Each ball is drawn
// by the given function (library or reference); the frame is left in vmem
// and the depth buffer, which the caller provides. The replay keeps its own
// light direction and puts the global light and shading range back after
// each frame, so it can run beside the demo itself.
class demo_replay {
  public:
    using shape_drawer = std::function<void(shapetype&)>;
    static constexpr int numshapes = 16;

    demo_replay() = default;
    demo_replay(const demo_replay&) = delete;
    demo_replay& operator=(const demo_replay&) = delete;
    ~demo_replay();

    // Loads the sixteen balls from the shape file (or builds each with
    // make_shape when given) and prepares them; false when a load fails.
    bool start(const std::string& shape_file, const std::function<bool(shapetype&)>& make_shape = nullptr);
    // One frame with the given input: clears, buttons, light, spin, and for
    // each visible ball move, bounce, spin, shade and draw.
    void frame(const headless::frame_input& input, const shape_drawer& draw);
    // Draws the current scene again, unmoved: clears, then the first `balls`
    // visible balls with the shading they had in the last frame.
    void redraw(const shape_drawer& draw, int balls);

    int visible() const { return numtodraw_; }
    shapetype& ball(int n) { return shape_[n]; }

  private:
    shapetype shape_[numshapes];
    int16_t shading_[numshapes] = {};
    vectortype<int16_t> gravity_;
    vectortype<float> light_;
    int16_t numtodraw_ = 6;
    int8_t button_released_ = 1;
    float ang_ = 0.0f;
};
