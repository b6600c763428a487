/*
 * Checks colour scaling, palette loading and saving, and the upload of a palette to the adapter's
 * colour table. Helpers write small palette files whose bytes count up, so a stored value tells
 * which byte of the file it came from. Loading and saving return 1 or 0 and leave the reason for a
 * failure in last_error(), which the tests read straight after the failing call. The upload goes
 * to state outside the palette, so its test resets the adapter first and reads the levels back
 * from it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/error.h>
#include <quorvex/machine/adapter.h>
#include "temp_folder.h"

using namespace quorvex;

namespace fs = std::filesystem;

namespace {
colourtype rgb(uint8_t r, uint8_t g, uint8_t b) { return colourtype{r, g, b}; }

// The folder is made on the first call and shared by the later ones until the program ends, so
// each test needs file names of its own.
std::string temp_path(const char* name) {
    static const scoped_temp_folder dir("quorvex_colour_test");
    return (dir.path / name).string();
}

// The stream is a temporary, closed at the end of the statement, so the file is complete when a
// caller loads it.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Byte k holds k modulo 256, so values repeat after 256 bytes.
std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t k = 0; k < n; ++k) b[k] = static_cast<uint8_t>(k);
    return b;
}
}  // namespace

TEST(Colour, ScalingTable) {
    struct {
        colourtype in;
        float ratio;
        colourtype out;
    } cases[] = {
        {rgb(63, 32, 0), 0.5f, rgb(31, 16, 0)},       {rgb(10, 20, 30), 3.0f, rgb(30, 60, 63)},
        {rgb(1, 1, 1), 0.99f, rgb(0, 0, 0)},          {rgb(10, 20, 30), -2.0f, rgb(20, 40, 60)},
        {rgb(10, 20, 30), 0.0f, rgb(0, 0, 0)},        {rgb(63, 63, 63), 5.0f, rgb(63, 63, 63)},
        {rgb(200, 200, 200), 0.25f, rgb(50, 50, 50)}, {rgb(200, 0, 0), 1.0f, rgb(63, 0, 0)},
        {rgb(63, 63, 63), 3.0e38f, rgb(63, 63, 63)},
    };
    // The fraction is cut off (31.5 gives 31), a negative ratio counts by its size, and the limit
    // of 63 applies after scaling: 200 * 0.25 gives 50, where limiting first would give 15. The
    // last row's product is beyond float's range and still ends at 63.
    for (auto& c : cases) {
        colourtype in = c.in;
        colourtype scaled = in * c.ratio;
        EXPECT_EQ(in.red, c.in.red) << "operator* leaves its operand unchanged";
        EXPECT_EQ(scaled.red, c.out.red);
        EXPECT_EQ(scaled.green, c.out.green);
        EXPECT_EQ(scaled.blue, c.out.blue);
        in *= c.ratio;
        EXPECT_EQ(in.red, c.out.red);
        EXPECT_EQ(in.green, c.out.green);
        EXPECT_EQ(in.blue, c.out.blue);
    }
}

TEST(Palette, ScalingReachesEveryEntry) {
    palettetype p{};
    for (int i = 0; i < 256; ++i) p.colour[i] = rgb(40, 40, 40);
    palettetype half = p * 0.5f;
    EXPECT_EQ(p.colour[0].red, 40);
    EXPECT_EQ(half.colour[0].red, 20);
    EXPECT_EQ(half.colour[255].blue, 20);
    p *= 0.5f;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.colour[i].green, 20) << i;
}

TEST(Palette, LoadsTheFirst768BytesInEntryOrder) {
    std::string path = temp_path("counting.plt");
    write_bytes(path, counting_bytes(800));  // bytes after the first 768 are ignored
    palettetype p{};
    EXPECT_EQ(p.load(path.c_str()), 1);
    EXPECT_EQ(p.colour[0].red, 0);
    EXPECT_EQ(p.colour[0].green, 1);
    EXPECT_EQ(p.colour[0].blue, 2);
    EXPECT_EQ(p.colour[1].red, 3);
    // Entry 255 starts at byte 3 * 255 = 765, and 765 - 512 = 253.
    EXPECT_EQ(p.colour[255].red, 253);
    EXPECT_EQ(p.colour[255].blue, 255);
}

TEST(Palette, FailedLoadLeavesThePaletteAsItWasAndSaysWhy) {
    std::string short_file = temp_path("short.plt");
    write_bytes(short_file, counting_bytes(767));
    std::string empty_file = temp_path("empty.plt");
    write_bytes(empty_file, {});
    std::string folder = temp_path("folder.plt");
    fs::create_directory(folder);
    struct {
        std::string path;
        int64_t offset;
        std::string message;
    } cases[] = {
        {short_file, 767, palette_cut_short},
        {empty_file, 0, palette_cut_short},
        {temp_path("does-not-exist.plt"), -1, "cannot open file"},
        {folder, -1, "cannot read file: Is a directory"},
    };
    for (const auto& c : cases) {
        palettetype p{};
        // A load that stored bytes before finding the file too short would leave 21, 22, 23 here.
        p.colour[7] = rgb(1, 2, 3);
        clear_error();
        EXPECT_EQ(p.load(c.path.c_str()), 0) << c.path;
        EXPECT_EQ(p.colour[7].red, 1);
        EXPECT_EQ(p.colour[255].blue, 0) << "no end-of-file value is stored";
        EXPECT_EQ(last_error().file, c.path);
        // A file cut short gives the number of bytes it had; one that cannot be opened or read
        // gives -1.
        EXPECT_EQ(last_error().offset, c.offset) << c.path;
        EXPECT_EQ(last_error().message, c.message) << c.path;
    }
    palettetype p{};
    EXPECT_FALSE(palette_from_bytes(p, counting_bytes(10).data(), 10));
    EXPECT_EQ(last_error().offset, 10);
}

TEST(Palette, SaveRoundTripsAndAFailedSaveKeepsTheOldFile) {
    std::string path = temp_path("round.plt");
    palettetype p{};
    p.colour[9] = rgb(9, 18, 27);
    ASSERT_EQ(save_palette(p, path.c_str()), 1);
    palettetype q{};
    ASSERT_EQ(q.load(path.c_str()), 1);
    EXPECT_EQ(q.colour[9].blue, 27);
    EXPECT_EQ(fs::file_size(path), 768u);
    const std::string nowhere = temp_path("no-such-dir") + "/x/y.plt";
    EXPECT_EQ(save_palette(p, nowhere.c_str()), 0);
    EXPECT_EQ(last_error().file, nowhere);
    EXPECT_NE(last_error().message.find("cannot write file"), std::string::npos) << last_error().message;
}

TEST(Palette, ApplyUploadsEveryEntryThroughTheColourTable) {
    adapter::reset_dac();
    palettetype p{};
    p.colour[0] = rgb(63, 0, 0);
    p.colour[1] = rgb(0, 32, 0);
    p.colour[255] = rgb(0xFF, 1, 2);  // the adapter keeps 6 bits of each value
    p.apply();
    EXPECT_EQ(adapter::dac_level(0, 0), 63);
    EXPECT_EQ(adapter::dac_level(1, 1), 32);
    EXPECT_EQ(adapter::dac_level(255, 0), 63);
    EXPECT_EQ(adapter::dac_level(255, 2), 2);
    uint8_t r, g, b;
    adapter::dac_rgb(0, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    adapter::dac_rgb(1, r, g, b);
    // Six bits widen to eight rounded to nearest: 8191 / 63 gives 130, where 32 * 255 / 63 alone
    // would be cut to 129.
    EXPECT_EQ(g, (32 * 255 + 31) / 63);

    // An upload of the all-black palette overwrites every entry again.
    palettetype black{};
    black.apply();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(adapter::dac_level(i, 0), 0) << i;
}
