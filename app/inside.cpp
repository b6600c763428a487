/*
 * Copies an observed frame's colours and depths and makes a view of them, through state held in
 * what looking points to: observe_this_frame counts the frame and decides, then frame_observed,
 * which needs looking set, keeps it.
 */
#include "app/inside.h"

#include <cstring>
#include "app/quorvex.h"
#include <quorvex/render/buffers.h>

namespace app {

inside_look* looking = nullptr;

void number_balls(demo_state& demo) {
    if (!looking) return;
    looking->observer.forget_plate_numbers();
    for (auto& shape : demo.shape) looking->observer.number_plates(shape);
}

bool observe_this_frame() {
    if (!looking) return false;
    const long frame = looking->frames++;
    return !looking->observe_frame || looking->observe_frame(frame);
}

void lit_colours_back() {
    if (!looking || !looking->view_colours_up) return;
    palette.apply();
    looking->view_colours_up = false;
}

void frame_observed() {
    inside_look& look = *looking;
    // observe_this_frame has already counted this frame: with frames at 1, its number is 0.
    look.last_observed = look.frames - 1;
    std::memcpy(look.lit.data(), vmem, screen_bytes);
    std::memcpy(look.high.data(), depth1, screen_bytes);
    std::memcpy(look.low.data(), depth2, screen_bytes);
    const frame_planes planes{look.lit.data(), look.high.data(), look.low.data()};
    make_view(look.view, planes, palette, look.observer, look.picture);
    if (look.frame_seen) look.frame_seen(look.last_observed);
}

}  // namespace app
