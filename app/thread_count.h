// How many threads the demo's frames are drawn on.
#pragma once

namespace app {

// The most threads a frame is shared out among.
constexpr int most_threads = 4;

// QUORVEX_THREADS when set (1 to most_threads), else this machine's cores,
// at most most_threads; 1 where the build has no threads.
int default_threads();

}  // namespace app
