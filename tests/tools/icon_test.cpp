/*
 * Checks how a square piece is chosen from a screen frame, averaged down to icon pixels and stored
 * as PNG. Synthetic frames of palette indices go through square_piece, whose size and corner are
 * compared with hand-worked values, and through icon_rgb with a small colour table. The averaged
 * pixels are then encoded and read back with libpng, so each stage of the second test feeds the
 * next.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <vector>
#include <quorvex/machine/adapter.h>
#include "encoders/png_writer.h"
#include "icon.h"

using namespace quorvex;
using namespace tools;

namespace {
// Index 7 stands for any lit pixel on a background of 0. Nothing is clipped, so the block must lie
// inside the frame.
std::vector<uint8_t> frame_with_block(int left, int top, int width, int height) {
    std::vector<uint8_t> frame(adapter::frame_bytes, 0);
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) frame[size_t(y) * adapter::width + size_t(x)] = 7;
    return frame;
}
}  // namespace

TEST(IconPiece, SquareOnAFourToThreeScreenCentredOnTheLitPixelsWithinTheFrame) {
    struct {
        const char* name;
        int block_left, block_top;  // a 10x10 lit block; -1: nothing lit
        int left, top;
    } cases[] = {
        {"middle", 155, 95, 88, 40},      // centroid (159.5, 99.5): 160 - 72, 100 - 60
        {"top left corner", 0, 0, 0, 0},  // held inside the frame
        {"bottom right", 310, 190, 176, 80},
        {"nothing lit", -1, -1, 88, 40},
    };
    for (const auto& c : cases) {
        // A negative block_left selects the unlit frame, whose piece is centred: (320 - 144) / 2 =
        // 88 and (200 - 120) / 2 = 40.
        const std::vector<uint8_t> frame = c.block_left < 0 ? std::vector<uint8_t>(adapter::frame_bytes, 0)
                                                            : frame_with_block(c.block_left, c.block_top, 10, 10);
        // The bottom right block would put left at about 314 - 72 = 242, so it is held at 320 -
        // 144 = 176, and top at 200 - 120 = 80.
        const frame_piece piece = square_piece(frame.data(), 120);
        EXPECT_EQ(piece.rows, 120) << c.name;
        EXPECT_EQ(piece.columns, 144) << c.name;  // 120 rows shown 1.2 times as tall
        EXPECT_EQ(piece.left, c.left) << c.name;
        EXPECT_EQ(piece.top, c.top) << c.name;
    }
    // Taller than the frame: the whole height, 240 columns.
    const frame_piece whole = square_piece(frame_with_block(0, 0, 1, 1).data(), 500);
    EXPECT_EQ(whole.rows, 200);
    EXPECT_EQ(whole.columns, 240);
}

TEST(IconPixels, EachTheAverageOfTheAreaItCoversAndTheSameAfterPng) {
    // Four columns: two red, two blue, over two rows.
    std::vector<uint8_t> frame(adapter::frame_bytes, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) frame[size_t(y) * adapter::width + size_t(x)] = x < 2 ? 1 : 2;
    colour_table colours{};
    colours[3] = 255;      // index 1 red
    colours[6 + 2] = 255;  // index 2 blue
    const frame_piece piece{.left = 0, .top = 0, .columns = 4, .rows = 2};

    EXPECT_EQ(icon_rgb(frame.data(), colours, piece, 2),
              (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255}));
    // Three across: the middle one covers two thirds of a red and of a blue column.
    const std::vector<uint8_t> three = icon_rgb(frame.data(), colours, piece, 3);
    // Each pixel spans 4/3 columns, the middle one from 4/3 to 8/3, so red and blue weigh the same
    // and 127.5 becomes 128.
    EXPECT_EQ(std::vector<uint8_t>(three.begin(), three.begin() + 9),
              (std::vector<uint8_t>{255, 0, 0, 128, 0, 128, 0, 0, 255}));

    std::vector<uint8_t> encoded;
    std::string error;
    ASSERT_TRUE(encode_rgb_png(three.data(), 3, 3, encoded, error)) << error;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, encoded.data(), encoded.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(decoded, three);
    // A width of zero must be refused.
    EXPECT_FALSE(encode_rgb_png(three.data(), 0, 3, encoded, error));
}
