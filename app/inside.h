// The demo looked inside: its frames drawn under an observer
// (render/observe.h), a view shown in place of the lit picture, and what
// each observed frame was made of kept for whoever asked (the recorder,
// the window's QUORVEX_VIEW, the web page).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/views.h>

namespace app {
using namespace quorvex;

struct demo_state;

struct inside_look {
    frame_observer observer;
    // Which frames (numbered from 0 as the demo draws them) are observed;
    // null: every one.
    std::function<bool(long frame)> observe_frame;
    // Shown in place of the lit picture, with its own colours, when set.
    bool showing_view = false;
    view_kind view = view_kind::depth;
    // After an observed frame is drawn and its view made, before it is shown.
    std::function<void(long frame)> frame_seen;

    // The last observed frame: as drawn (colours and depths), and its view.
    std::vector<uint8_t> lit = std::vector<uint8_t>(screen_bytes, 0);
    std::vector<uint8_t> high = lit, low = lit;
    view_picture picture;
    long frames = 0;  // frames begun
    long last_observed = -1;
    bool view_colours_up = false;  // the adapter holds the view's colours
};

// What the demo is looked inside with; null (the default): nothing
// observed, every frame drawn as ever.
extern inside_look* looking;

// Notes each ball's plates in file order (call right after loading).
void number_balls(demo_state& demo);
// Whether the frame about to begin is observed (counts it either way).
bool observe_this_frame();
// After an observed frame is drawn into the calling thread's target: keeps
// it, makes its view, and when a view is shown puts it in the display
// memory with its colours (the lit colours go back when it is not).
void frame_observed();
// The lit colours back on the adapter if a view's were there.
void lit_colours_back();

}  // namespace app
