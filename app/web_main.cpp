// The web edition's entry point: the page calls quorvex_web_run for each
// run of the demo (there is no main; the page starts runs again), and may
// look inside it between frames: a view in place of the lit picture, and
// the history of any pixel of the frame on the screen.
#include <emscripten.h>

#include <string>
#include "app/inside.h"
#include "app/quorvex.h"
#include "platform/web/web_platform.h"
#include "why.h"

namespace {
// Made once, on the first run. While the page looks inside, every frame is
// observed with every pixel's history kept, so that a click can be answered
// from the frame it was made on.
app::inside_look& look() {
    static app::inside_look* it = [] {
        auto* made = new app::inside_look;
        made->observe_frame = [made](long) { return made->observer.watching_all(); };
        return made;
    }();
    return *it;
}
std::string history;  // the last answer, as JSON
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int quorvex_web_run(const char* script, int frames) {
    if (!web::start_run(script, frames)) return 2;
    app::looking = &look();
    look().last_observed = -1;
    look().frames = 0;
    return app::quorvex_main();
}

// Looks inside from the next frame on: "lit" keeps the lit picture, another
// view's name shows that view in its place; "off" (or "") stops looking.
// 0, with nothing changed, for a name that is neither.
extern "C" EMSCRIPTEN_KEEPALIVE int quorvex_web_view(const char* name) {
    const std::string wanted = name ? name : "";
    app::inside_look& l = look();
    quorvex::view_kind kind{};
    if (wanted.empty() || wanted == "off" || wanted == "lit") {
        l.showing_view = false;
        l.observer.watch_all(wanted == "lit");
        return 1;
    }
    if (!quorvex::view_from_name(wanted, kind)) return 0;
    l.view = kind;
    l.showing_view = true;
    l.observer.watch_all(true);
    return 1;
}

// The history of pixel (x, y) in the frame on the screen, as one JSON
// object; "" while no frame of this run has been looked inside yet.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorvex_web_why(int x, int y) {
    app::inside_look& l = look();
    history.clear();
    if (l.last_observed < 0 || l.last_observed != l.frames - 1) return history.c_str();
    const quorvex::frame_planes planes{l.lit.data(), l.high.data(), l.low.data()};
    history = tools::history_json(l.observer, planes, x, y, l.last_observed + 1);
    return history.c_str();
}
