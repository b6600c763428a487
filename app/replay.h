// The demo's frames replayed on sixteen balls of its own, with the demo's
// start, random throws and frame step (run_frame), so that frame k here is
// frame k of the demo. The input comes from the caller, not the mouse, and
// each ball is drawn by a function the caller chooses (the plain or the fast
// renderer); the frame is drawn into a target the caller provides. The light
// is the replay's own, lent to the library's light for the length of a frame,
// so that two replays can run in step beside each other.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "app/quorvex.h"
#include "app/split_frame.h"
#include <quorvex/geometry/geoclass.h>
#include <quorvex/render/buffers.h>
#include <quorvex/shapes/shapes.h>

namespace app {
using namespace quorvex;

class demo_replay {
  public:
    using shape_drawer = app::shape_drawer;

    // Frames are drawn on as many threads as the demo's (split_frame), or
    // on `threads`; 1 keeps every ball on the caller's thread, for a drawer
    // that is not safe on several threads at once.
    explicit demo_replay(int threads = default_threads());
    demo_replay(const demo_replay&) = delete;
    demo_replay& operator=(const demo_replay&) = delete;
    ~demo_replay();

    // Loads the sixteen balls from the shape file (or builds each with
    // make_shape when given), then the demo's start (start_demo); false when
    // one fails.
    bool start(const std::string& shape_file, const std::function<bool(shapetype&)>& make_shape = nullptr);
    // One frame of the demo with the given input, drawn into `into`.
    void frame(const frame_planes& into, const mouse_input& input, shape_drawer draw = draw_ball);
    // Draws the current scene again into `into`, unmoved: clears, then the
    // first `balls` visible balls with the shading they had in the last frame.
    void redraw(const frame_planes& into, shape_drawer draw, int balls);

    int visible() const { return demo_.numtodraw; }
    // How the frames are shared out; null when all are drawn on the caller's thread.
    const split_frame* split() const { return split_.get(); }
    shapetype& ball(int n) { return demo_.shape[n]; }

  private:
    std::unique_ptr<split_frame> split_;
    demo_state demo_;
    vectortype<float> light_;  // the replay's own light; lent to the global per frame
};

}  // namespace app
