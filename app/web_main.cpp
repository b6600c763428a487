// The web edition's entry point: the page calls quorvex_web_run for each
// run of the demo (there is no main; the page starts runs again).
#include <emscripten.h>

#include "app/quorvex.h"
#include "platform/web/web_platform.h"

extern "C" EMSCRIPTEN_KEEPALIVE int quorvex_web_run(const char* script, int frames) {
    if (!web::start_run(script, frames)) return 2;
    return app::quorvex_main();
}
