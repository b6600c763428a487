#include "app/thread_count.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace app {

int default_threads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    // QUORVEX_THREADS=n asks for n threads (1 to 4); any other value is
    // named once on standard error and left out.
    const char* asked = std::getenv("QUORVEX_THREADS");
    if (asked && *asked) {
        if (asked[0] >= '1' && asked[0] <= '0' + most_threads && asked[1] == 0) return asked[0] - '0';
        static bool warned = false;
        if (!warned) std::fprintf(stderr, "quorvex: QUORVEX_THREADS=%s is not a whole number from 1 to 4; ignored\n", asked);
        warned = true;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, unsigned(most_threads)));
#endif
}

}  // namespace app
