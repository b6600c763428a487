// The demo's frame loop replayed step by step on its own sixteen balls, with
// the demo's own start, random throws and per-frame steps, so that frame k
// here is frame k of the demo. Each ball is drawn by a function the caller
// chooses (the fast or the plain renderer's); the frame is left in vmem and
// the depth buffer, which the caller provides.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include "app/quorvex.h"
#include "geometry/geoclass.h"
#include "platform/headless.h"
#include "shapes/shapes.h"

class demo_replay {
  public:
    using shape_drawer = std::function<void(shapetype&)>;

    demo_replay() = default;
    demo_replay(const demo_replay&) = delete;
    demo_replay& operator=(const demo_replay&) = delete;
    ~demo_replay();

    // Loads the sixteen balls from the shape file (or builds each with
    // make_shape when given) and prepares them; false when one fails.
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
    vectortype<float> light_;  // the replay's own light; lent to the global per frame
    int16_t numtodraw_ = 6;
    int8_t button_released_ = 1;
    float ang_ = 0.0f;
};
