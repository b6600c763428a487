// Prints what an animated GIF holds, for the tool tests:
// "WIDTH HEIGHT FRAMES TOTAL_DELAY LOOPS SMALLEST_DELAY LARGEST_DELAY".
#include <algorithm>
#include <cstdio>
#include <numeric>
#include "gif_decode.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_probe FILE.gif\n");
        return 2;
    }
    played_gif g = play_gif(argv[1], false);
    if (!g.ok || g.delays.empty()) {
        std::fprintf(stderr, "gif_probe: %s: %s\n", argv[1], g.ok ? "no frames" : g.error.c_str());
        return 1;
    }
    std::printf("%d %d %zu %d %d %d %d\n", g.width, g.height, g.delays.size(),
                std::accumulate(g.delays.begin(), g.delays.end(), 0), g.loops ? 1 : 0,
                *std::min_element(g.delays.begin(), g.delays.end()), *std::max_element(g.delays.begin(), g.delays.end()));
    return 0;
}
