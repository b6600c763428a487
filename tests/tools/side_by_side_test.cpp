// The lit frame and its view in one picture: every pixel keeps its colour
// while the two halves' colours fit one table, and stays within the bits
// dropped when they do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <quorvex/render/buffers.h>
#include "side_by_side.h"

using namespace quorvex;
using namespace tools;

namespace {
struct halves {
    std::vector<uint8_t> lit = std::vector<uint8_t>(screen_bytes), view = lit;
    palettetype lit_colours{}, view_colours{};
};

// The largest difference of a level between each pixel's own colour and
// the one it has in the picture.
int worst_level_error(const halves& h, const std::vector<uint8_t>& out, const palettetype& colours) {
    int worst = 0;
    auto differ = [&](const colourtype& a, const colourtype& b) {
        worst = std::max({worst, std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
    };
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const size_t p = size_t(pixel_at(x, y)), row = size_t(y) * 2 * screen_width;
            differ(colours.colour[out[row + size_t(x)]], h.lit_colours.colour[h.lit[p]]);
            differ(colours.colour[out[row + size_t(screen_width + x)]], h.view_colours.colour[h.view[p]]);
        }
    return worst;
}
}  // namespace

TEST(SideBySide, BothHalvesKeepTheirColours) {
    halves h;
    for (int i = 0; i < 256; ++i) {
        h.lit_colours.colour[i].init(uint8_t(i % 64), uint8_t(i / 4), 0);               // 256 colours, 100 of them used
        h.view_colours.colour[i].init(uint8_t(i / 4), uint8_t(i / 4), uint8_t(i / 4));  // 64 greys
    }
    for (int p = 0; p < screen_bytes; ++p) {
        h.lit[size_t(p)] = static_cast<uint8_t>(p % 100);
        h.view[size_t(p)] = static_cast<uint8_t>(p % 256);
    }
    std::vector<uint8_t> out;
    palettetype colours{};
    side_by_side(h.lit.data(), h.lit_colours, h.view.data(), h.view_colours, out, colours);
    ASSERT_EQ(out.size(), size_t(2 * screen_bytes));
    EXPECT_EQ(worst_level_error(h, out, colours), 0);
}

TEST(SideBySide, TooManyColoursMergeByTheirLowBits) {
    halves h;
    for (int i = 0; i < 256; ++i) {
        h.lit_colours.colour[i].init(uint8_t(i % 64), uint8_t(i / 64 * 16), 5);
        h.view_colours.colour[i].init(7, uint8_t(i % 64), uint8_t(i / 64 * 16));
    }
    for (int p = 0; p < screen_bytes; ++p) h.lit[size_t(p)] = h.view[size_t(p)] = static_cast<uint8_t>(p);
    std::vector<uint8_t> out;
    palettetype colours{};
    side_by_side(h.lit.data(), h.lit_colours, h.view.data(), h.view_colours, out, colours);
    // 512 colours: one low bit dropped makes 256 of them, each a level off at most.
    EXPECT_LE(worst_level_error(h, out, colours), 1);
    EXPECT_GT(worst_level_error(h, out, colours), 0);
}
