#include "app/thread_count.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "platform/platform.h"
#include "platform/program.h"
#include "platform/settings.h"

namespace app {

int asked_threads() {
    // QUORVEX_THREADS=n asks for n threads (1 to 4); any other value is
    // named once on standard error and left out.
    return platform::whole_number_setting("QUORVEX_THREADS", 1, most_threads, 0);
}

int default_threads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    if (const int asked = asked_threads()) return asked;
    return std::clamp(platform::usable_processors(), 1, most_threads);
#endif
}

frame_threads::frame_threads(int most, bool paced)
    : most_(std::max(most, 1)), paced_(paced && most > 1), now_(paced_ ? 1 : most_) {}

frame_threads frame_threads::for_demo() {
    const int most = default_threads();
    return frame_threads(most, platform::frames_paced() && asked_threads() == 0);
}

void frame_threads::drawn(double seconds) {
    if (!paced_) return;
    // On one thread: are its frames slow? On helpers: would one thread draw
    // them quickly? (Their wall time on n threads, n times over, bounds
    // one thread's.)
    const bool change = now_ == 1 ? seconds > add_share * tick_seconds : seconds * now_ < drop_share * tick_seconds;
    if (!change) {
        running_ = 0;
        return;
    }
    if (++running_ < (now_ == 1 ? frames_to_add : frames_to_drop)) return;
    now_ = now_ == 1 ? most_ : 1;
    running_ = 0;
}

}  // namespace app
