// Finds which recorded frame a window screenshot shows.
// usage: frame_match SHOT.rgb FRAMES.raw PALETTE
// SHOT.rgb is the picture area of the screenshot sampled down to 320x200,
// 8-bit RGB; FRAMES.raw holds 64000 palette-index bytes per frame, as
// quorvex-record writes them; PALETTE is the 768-byte palette file. The
// colours are worked out here from the file, the way the adapter shows a
// level v: ((v & 63) * 255 + 31) / 63. Exit 0 and "frame N" when some frame
// equals the screenshot pixel for pixel, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
constexpr size_t pixels = 320 * 200;

std::vector<uint8_t> read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: frame_match SHOT.rgb FRAMES.raw PALETTE\n");
        return 2;
    }
    const auto shot = read_all(argv[1]);
    const auto frames = read_all(argv[2]);
    const auto palette = read_all(argv[3]);
    if (shot.size() != pixels * 3 || frames.empty() || frames.size() % pixels != 0 || palette.size() != 768) {
        std::fprintf(stderr, "frame_match: sizes %zu, %zu, %zu do not fit 320x200 RGB, whole frames, 768 bytes\n",
                     shot.size(), frames.size(), palette.size());
        return 2;
    }
    uint8_t rgb[256][3];
    for (size_t i = 0; i < 256; ++i)
        for (size_t c = 0; c < 3; ++c) rgb[i][c] = static_cast<uint8_t>(((palette[3 * i + c] & 63) * 255 + 31) / 63);

    const size_t count = frames.size() / pixels;
    size_t best = 0, best_diff = pixels + 1;
    for (size_t f = 0; f < count; ++f) {
        const uint8_t* frame = &frames[f * pixels];
        size_t diff = 0;
        for (size_t p = 0; p < pixels; ++p) {
            const uint8_t* want = rgb[frame[p]];
            const uint8_t* got = &shot[p * 3];
            diff += want[0] != got[0] || want[1] != got[1] || want[2] != got[2];
        }
        if (diff < best_diff) {
            best_diff = diff;
            best = f;
        }
        if (diff == 0) break;
    }
    if (best_diff == 0) {
        std::printf("frame %zu\n", best);
        return 0;
    }
    std::printf("no frame of %zu matches; closest is frame %zu, %zu of 64000 pixels differ\n", count, best, best_diff);
    return 1;
}
