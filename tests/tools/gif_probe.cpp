// Prints what an animated GIF holds, for the tool tests:
// "WIDTH HEIGHT FRAMES TOTAL_DELAY LOOPS SMALLEST_DELAY LARGEST_DELAY".
// Given the raw recording of the same run, it also checks that every frame
// a viewer shows is that run's frame through the GIF's global colour table,
// sampled as the recorder samples it, and then prints a second line
// "PARTIAL TRANSPARENT": how many images are smaller than the picture and
// how many leave pixels transparent.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include "gif_decode.h"
#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>

using namespace quorvex;

namespace {
std::vector<uint8_t> global_colours(const char* filename) {
    std::vector<uint8_t> colours;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(filename, &code);
    if (gif && gif->SColorMap && gif->SColorMap->ColorCount == 256)
        for (int i = 0; i < 256; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            colours.insert(colours.end(), {c.Red, c.Green, c.Blue});
        }
    if (gif) DGifCloseFile(gif, &code);
    return colours;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: gif_probe FILE.gif [FRAMES.raw]\n");
        return 2;
    }
    std::vector<uint8_t> raw, colours;
    if (argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        colours = global_colours(argv[1]);
        if (colours.empty()) {
            std::fprintf(stderr, "gif_probe: %s: no global table of 256 colours\n", argv[1]);
            return 1;
        }
    }
    long frame = 0;
    std::string wrong;
    auto compare = [&](const played_gif& g, const std::vector<uint8_t>& picture) {
        const long n = frame++;
        if (!wrong.empty()) return;
        if (size_t(n + 1) * adapter::frame_bytes > raw.size()) {
            wrong = "frame " + std::to_string(n) + ": not in the raw recording";
            return;
        }
        const uint8_t* source = raw.data() + size_t(n) * adapter::frame_bytes;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const uint8_t index = source[nearest_source(y, g.height, adapter::height) * adapter::width +
                                             nearest_source(x, g.width, adapter::width)];
                const uint8_t* shown = &picture[size_t((y * g.width + x) * 3)];
                if (!std::equal(shown, shown + 3, &colours[index * 3u])) {
                    wrong = "frame " + std::to_string(n) + " differs at " + std::to_string(x) + "," + std::to_string(y);
                    return;
                }
            }
    };
    played_gif g = argc == 3 ? play_gif(argv[1], false, compare) : play_gif(argv[1], false);
    if (!g.ok || g.delays.empty()) {
        std::fprintf(stderr, "gif_probe: %s: %s\n", argv[1], g.ok ? "no frames" : g.error.c_str());
        return 1;
    }
    std::printf("%d %d %zu %d %d %d %d\n", g.width, g.height, g.delays.size(),
                std::accumulate(g.delays.begin(), g.delays.end(), 0), g.loops ? 1 : 0,
                *std::min_element(g.delays.begin(), g.delays.end()),
                *std::max_element(g.delays.begin(), g.delays.end()));
    if (argc == 3) {
        if (wrong.empty() && size_t(frame) * adapter::frame_bytes != raw.size())
            wrong = "the raw recording has more frames";
        if (!wrong.empty()) {
            std::fprintf(stderr, "gif_probe: %s: %s\n", argv[1], wrong.c_str());
            return 1;
        }
        std::printf("%ld %ld\n", g.partial_frames,
                    long(g.transparent.size()) - std::count(g.transparent.begin(), g.transparent.end(), -1));
    }
    return 0;
}
