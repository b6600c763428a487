// Prints what an animated WebP holds, for the tool tests, as libwebp's own
// decoder plays it: "WIDTH HEIGHT FRAMES TOTAL_MS LOOPS SHORTEST_MS LONGEST_MS"
// (LOOPS 1 when it loops for ever). Given the raw recording of the same run
// and its palette file, it also checks that at the start of each tick of
// the demo's clock (1193182 / 65536 a second, to the nearest millisecond)
// the picture shown is that tick's frame through the palette, sampled as
// the window samples it, every pixel opaque; that the animation ends when
// the last frame's tick does; and that no frame starts between ticks.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>
#include "webp_decode.h"

using namespace quorvex;

namespace {
std::vector<uint8_t> read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// When tick n starts, in milliseconds, halves rounded up.
long tick_ms(long n) { return long((uint64_t(n) * 65536000u * 2 + 1193182u) / (2u * 1193182u)); }

int fail(const char* file, const std::string& why) {
    std::fprintf(stderr, "webp_probe: %s: %s\n", file, why.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: webp_probe FILE.webp [FRAMES.raw PALETTE.plt]\n");
        return 2;
    }
    const bool compare = argc == 4;
    const played_webp w = play_webp(read_all(argv[1]), compare);
    if (!w.ok) return fail(argv[1], w.error);

    long shortest = w.frames[0].end_ms - w.frames[0].start_ms, longest = shortest;
    for (const played_webp::frame& f : w.frames) {
        shortest = std::min<long>(shortest, f.end_ms - f.start_ms);
        longest = std::max<long>(longest, f.end_ms - f.start_ms);
    }
    if (compare) {
        const std::vector<uint8_t> raw = read_all(argv[2]);
        palettetype colours;
        if (!colours.load(argv[3])) return fail(argv[3], "cannot read the palette");
        uint8_t rgb[768];
        for (int i = 0; i < 256; ++i) {
            rgb[i * 3] = level_8bit(colours.colour[i].red);
            rgb[i * 3 + 1] = level_8bit(colours.colour[i].green);
            rgb[i * 3 + 2] = level_8bit(colours.colour[i].blue);
        }
        const long raw_frames = long(raw.size() / adapter::frame_bytes);
        long n = 0;
        for (const played_webp::frame& f : w.frames) {
            if (n >= raw_frames || tick_ms(n) != f.start_ms)
                return fail(argv[1], "a frame starts at " + std::to_string(f.start_ms) + " ms, not at a tick");
            // Every tick that starts while this picture is shown.
            for (; n < raw_frames && tick_ms(n) < f.end_ms; ++n) {
                const uint8_t* source = raw.data() + size_t(n) * adapter::frame_bytes;
                for (int y = 0; y < w.height; ++y)
                    for (int x = 0; x < w.width; ++x) {
                        const uint8_t index = source[nearest_source(y, w.height, adapter::height) * adapter::width +
                                                     nearest_source(x, w.width, adapter::width)];
                        const uint8_t* shown = &f.rgba[(size_t(y) * size_t(w.width) + size_t(x)) * 4];
                        if (!std::equal(shown, shown + 3, &rgb[index * 3u]) || shown[3] != 255)
                            return fail(argv[1], "frame " + std::to_string(n) + " differs at " + std::to_string(x) +
                                                     "," + std::to_string(y));
                    }
            }
        }
        if (n != raw_frames || w.frames.back().end_ms != tick_ms(raw_frames))
            return fail(argv[1], "ends at " + std::to_string(w.frames.back().end_ms) + " ms after " +
                                     std::to_string(n) + " frames; the raw recording's " + std::to_string(raw_frames) +
                                     " frames end at " + std::to_string(tick_ms(raw_frames)) + " ms");
    }
    std::printf("%d %d %zu %d %d %ld %ld\n", w.width, w.height, w.frames.size(), w.frames.back().end_ms,
                w.loops ? 1 : 0, shortest, longest);
    return 0;
}
