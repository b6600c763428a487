#include "app/replay.h"

#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>

namespace app {
using namespace quorvex;

demo_replay::demo_replay(int threads) {
    if (threads > 1) split_ = std::make_unique<split_frame>(threads);
    demo_.split = split_.get();
}

demo_replay::~demo_replay() {
    for (auto& s : demo_.shape) s.freeme();
}

bool demo_replay::start(const std::string& shape_file, const std::function<bool(shapetype&)>& make_shape) {
    quorvex_srand(1);
    light_ = vectortype<float>();
    light_.init(0, 0, 0, -10, -10, -2);
    for (auto& s : demo_.shape) s.freeme();
    demo_.numtodraw = 6;
    demo_.button_released = 1;
    demo_.ang = 0.0f;
    bool good = true;
    for (auto& s : demo_.shape) good = (make_shape ? make_shape(s) : s.load(shape_file.c_str()) == 1) && good;
    if (!good) return false;
    for (int16_t n = 0; n < numshapes; ++n) prepare_ball(demo_.shape[n], n);
    demo_.gravity.init(0, 1, 0);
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
        own_light = light_direction;
        light_direction = saved_light;
        shading_range = saved_range;
    }
};
}  // namespace

void demo_replay::frame(const mouse_input& input, shape_drawer draw) {
    borrowed_globals lend(light_);
    run_frame(demo_, input, draw);
}

void demo_replay::redraw(shape_drawer draw, int balls) {
    borrowed_globals lend(light_);
    cleardepth();
    cls();
    for (int n = 0; n < balls && n < demo_.numtodraw; ++n) {
        shading_range = demo_.shading[n];
        draw(demo_.shape[n]);
    }
}

}  // namespace app
