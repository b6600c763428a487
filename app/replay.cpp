/*
 * Replays demo frames by binding the caller's planes and the replay's own light around each
 * drawing. start must succeed before the first frame; frame then moves the balls, while redraw
 * leaves them in place and takes their shading from demo_.shading.
 */
#include "app/replay.h"

#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/target.h>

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
    for (auto& s : demo_.shape) s.freeme();
    bool good = true;
    // The load stands before good in the test, so all balls are tried even after one fails.
    for (auto& s : demo_.shape) good = (make_shape ? make_shape(s) : s.load(shape_file.c_str()) == 1) && good;
    if (!good) return false;
    start_demo(demo_, light_);
    return true;
}

void demo_replay::frame(const frame_planes& into, const mouse_input& input, shape_drawer draw) {
    bind_target bound(into, light_);
    run_frame(demo_, input, draw);
    light_ = light_direction;  // as the frame's motion turned it
}

void demo_replay::redraw(const frame_planes& into, shape_drawer draw, int balls) {
    bind_target bound(into, light_);
    cleardepth();
    cls();
    for (int n = 0; n < balls && n < demo_.numtodraw; ++n) {
        shading_range = demo_.shading[n];
        draw(demo_.shape[n]);
    }
}

}  // namespace app
