/*
 * Runs the demo's balls one step at a time under a light of their own. start() resets the state
 * and prepares the balls, frame() moves and draws the visible ones, and redraw() repeats the
 * picture from the values frame() left in shading_. Both drawing methods hold a borrowed_globals
 * throughout, because light and shading range pass through globals.
 */
#include "demo_replay.h"

#include "render/buffers.h"
#include "render/plate.h"

demo_replay::~demo_replay() {
    for (auto& s : shape_) s.freeme();
}

bool demo_replay::start(const std::string& shape_file, const std::function<bool(shapetype&)>& make_shape) {
    quorvex_srand(1);
    light_ = vectortype<float>();
    light_.init(0, 0, 0, -10, -10, -2);
    numtodraw_ = 6;
    button_released_ = 1;
    ang_ = 0.0f;
    bool good = true;
    for (auto& s : shape_) {
        s.freeme();
        // The load stands left of && so that each ball is still loaded after an earlier one has
        // failed; good keeps the failure.
        good = (make_shape ? make_shape(s) : s.load(shape_file.c_str()) == 1) && good;
    }
    if (!good) return false;
    for (int16_t n = 0; n < numshapes; ++n) prepare_ball(shape_[n], n);
    gravity_.init(0, 1, 0);
    return true;
}

namespace {
// Lends the replay's light to the global one for the length of a frame and
// puts the global light and shading range back afterwards, so that a replay
// can run beside the demo itself.
struct borrowed_globals {
    vectortype<float>& own_light;
    vectortype<float> saved_light = light_direction;
    int16_t saved_range = shading_range;
    explicit borrowed_globals(vectortype<float>& light) : own_light(light) { light_direction = light; }
    ~borrowed_globals() {
        // Taking the light back before restoring the global makes turns add up from frame to
        // frame.
        own_light = light_direction;
        light_direction = saved_light;
        shading_range = saved_range;
    }
};
}  // namespace

void demo_replay::frame(const headless::frame_input& input, const shape_drawer& draw) {
    borrowed_globals lend(light_);
    cleardepth();
    cls();
    press_buttons(static_cast<int8_t>(input.buttons), numtodraw_, button_released_);
    // A dx of 50 turns the light by 0.5.
    if (input.dx != 0 || input.dy != 0)
        light_direction.rotate(0.0f, static_cast<float>(input.dx / 100.0), static_cast<float>(input.dy / 100.0));
    ang_ = advance_spin(ang_, 0.05f);
    for (int16_t n = 0; n < numtodraw_; ++n) {
        shading_range = shading_[n] = move_ball(shape_[n], gravity_, ang_);
        draw(shape_[n]);
    }
}

void demo_replay::redraw(const shape_drawer& draw, int balls) {
    borrowed_globals lend(light_);
    cleardepth();
    cls();
    for (int n = 0; n < balls && n < numtodraw_; ++n) {
        shading_range = shading_[n];
        draw(shape_[n]);
    }
}
