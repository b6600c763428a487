// The web edition's entry point: the page calls quorvex_web_run for each
// run of the demo (there is no main; the page starts runs again), and may
// look inside it between frames: a view in place of the lit picture, and
// the history of a pixel it clicked.
#include <emscripten.h>

#include <string>
#include "app/inside.h"
#include "app/quorvex.h"
#include "platform/web/web_platform.h"
#include "why.h"

namespace {
// Made once, on the first run: frames are observed only while a view is
// shown or a pixel's history is wanted.
app::inside_look& look() {
    static app::inside_look* it = [] {
        auto* made = new app::inside_look;
        made->observe_frame = [made](long) { return made->showing_view || made->observer.watching(); };
        return made;
    }();
    return *it;
}
std::string history;  // the last pixel's history as JSON, once its frame is drawn
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int quorvex_web_run(const char* script, int frames) {
    if (!web::start_run(script, frames)) return 2;
    app::looking = &look();
    look().frame_seen = [](long frame) {
        app::inside_look& l = look();
        if (!l.observer.watching()) return;
        const quorvex::frame_planes planes{l.lit.data(), l.high.data(), l.low.data()};
        int x = 0, y = 0;
        l.observer.watched(x, y);
        history = tools::history_json(l.observer, planes, x, y, frame + 1);
        l.observer.unwatch();
    };
    return app::quorvex_main();
}

// Shows the view of that name from the next frame on, or the lit picture
// for "" or "lit"; 0 (nothing changed) for a name that is no view.
extern "C" EMSCRIPTEN_KEEPALIVE int quorvex_web_view(const char* name) {
    const std::string wanted = name ? name : "";
    quorvex::view_kind kind{};
    if (wanted.empty() || wanted == "lit") {
        look().showing_view = false;
        return 1;
    }
    if (!quorvex::view_from_name(wanted, kind)) return 0;
    look().view = kind;
    look().showing_view = true;
    return 1;
}

// Asks for the history of pixel (x, y) in the next frame drawn;
// quorvex_web_history gives it once that frame is drawn.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvex_web_why(int x, int y) {
    history.clear();
    look().observer.watch(x, y);
}

// The asked pixel's history as one JSON object, or "" until its frame is drawn.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorvex_web_history() { return history.c_str(); }
