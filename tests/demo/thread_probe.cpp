// Prints the thread counts this process would take, for the tests that run
// it under taskset: the processors it may use, the default count, and the
// count the headless frame loop (the recorder's) starts with.
#include <cstdio>
#include "app/thread_count.h"
#include "platform/program.h"

int main() {
    std::printf("usable %d default %d recorder %d\n", platform::usable_processors(), app::default_threads(),
                app::frame_threads::for_demo().now());
    return 0;
}
