/*
 * Tests the tools' shared parts: describing shape files, finding data files, and recording frames
 * as GIF, WebP and PNG. Shape bytes are built field by field, then cut or altered, and the
 * reported fault and its offset are compared with worked positions and with the real loader.
 * Recordings take generated index frames through a writer into an output file, in the order open,
 * add, finish, commit, and are decoded again to compare pixels and timing. The remaining tests
 * cover the tick arithmetic and the queue that hands frames to encoding threads. Files go into
 * temporary folders made empty at the start.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <numeric>
#include <fstream>
#include <string>
#include <vector>
#include "environment.h"
#include "app/quorvex.h"
#include "gif_decode.h"
#include <quorvex/files/output_file.h>
#include <quorvex/machine/picture.h>
#include <quorvex/render/buffers.h>
#include "encoders/gif_lzw.h"
#include "encoders/frame_queue.h"
#include "encoders/gif_writer.h"
#include "encoders/png_writer.h"
#include "encoders/webp_writer.h"
#include "s3d_info.h"
#include "temp_folder.h"
#include "webp_decode.h"

using namespace quorvex;
using namespace tools;
using namespace app;

namespace fs = std::filesystem;

namespace {
// Shape file bytes, written field by field.
struct shape_bytes {
    // Each method appends to these bytes and returns the object, so a whole file can be written as
    // one chain. Nothing is validated, which lets tests write negative counts.
    std::vector<uint8_t> b;
    shape_bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Low byte first; -1 becomes ff ff and -300 becomes d4 fe.
    shape_bytes& i16(int v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    shape_bytes& corner(float x, float y, float z) {
        for (float f : {x, y, z}) {
            uint32_t v = std::bit_cast<uint32_t>(f);
            // The float's bit pattern goes out low byte first, so a corner takes 12 bytes and NaN
            // or infinity passes through unchanged.
            for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
        }
        return *this;
    }
    shape_bytes& plate(uint8_t colour, std::initializer_list<int> corners) {
        // The count comes from the list and therefore agrees with it; a record takes 3 + 2n bytes,
        // 9 for a triangle. Tests that need a wrong count alter the bytes afterwards.
        u8(colour).i16(int(corners.size()));
        for (int c : corners) i16(c);
        return *this;
    }
};

// Five corners, the last unused; plates sharing corners 1, 2 and 3, one
// listing corner 3 twice, one with no corners at all.
std::vector<uint8_t> sharing_file() {
    // The offsets used below follow from this layout: 4 bytes of counts, 5 * 12 = 60 of corners,
    // then plates of 9, 9, 7 and 3 bytes, 92 in all.
    return shape_bytes{}
        .i16(5)
        .i16(4)
        .corner(0, 0, 0)
        .corner(10, 0, 2)
        .corner(0, 10, 4)
        .corner(-5, -6, 30)
        .corner(100, 100, 100)
        .plate(32, {0, 1, 2})
        .plate(64, {1, 2, 3})
        .plate(0, {3, 3})
        .plate(0, {})
        .b;
}

fs::path fresh_dir(const std::string& name) {
    fs::path dir = temp_folder("quorvex_tools_test_" + name);
    // An earlier run that stopped halfway may have left files here, and some tests count what the
    // folder holds.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream is a temporary, so the file is closed, one byte long, when the statement ends.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// A frame of palette indices: diagonal bands, so rows and columns all differ.
std::vector<uint8_t> banded_frame(int shift) {
    std::vector<uint8_t> f(screen_bytes);
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            f[size_t(pixel_at(x, y))] = static_cast<uint8_t>((x + 3 * y + shift) % 256);
    return f;
}

// All 256 colours differ: green tells the groups of four apart, and red the members within a
// group. Another phase from 0 to 63 changes the red of every index, so the same indices then show
// other colours everywhere.
palettetype ramp_palette(int phase) {
    palettetype p{};
    for (int i = 0; i < 256; ++i)
        p.colour[i].init(static_cast<uint8_t>((i + phase) % 64), static_cast<uint8_t>(i / 4),
                         static_cast<uint8_t>(63 - i % 64));
    return p;
}

// What a picture of the frame shows at (x, y) when it is `scale` times
// 320x240: the frame row under the centre of picture row y, as in the window.
std::vector<uint8_t> expected_pixel(const std::vector<uint8_t>& frame, const palettetype& p, int scale, int x, int y) {
    // Columns are only repeated, but rows are stretched 200 to 240. At scale 1, picture row 2
    // takes frame row 5 * 200 / 480 = 2 and row 3 takes 7 * 200 / 480 = 2, so frame row 2 is shown
    // twice.
    uint8_t rgb[3];
    palette_rgb(p, frame[size_t(pixel_at(x / scale, (2 * y + 1) * screen_height / (2 * corrected_height * scale)))],
                rgb);
    return {rgb[0], rgb[1], rgb[2]};
}
}  // namespace

TEST(ShapeInfo, CountsBoundsSharingAndDepthsOfAWellFormedFile) {
    shape_info i = examine_shape(sharing_file());
    ASSERT_TRUE(i.well_formed) << i.fault;
    EXPECT_EQ(i.corners, 5);
    EXPECT_EQ(i.plates, 4);
    EXPECT_EQ(i.min[0], -5);
    EXPECT_EQ(i.min[1], -6);
    EXPECT_EQ(i.min[2], 0);
    // The maximum comes from corner 4, which no plate uses: bounds cover every corner in the file.
    EXPECT_EQ(i.max[0], 100);
    EXPECT_EQ(i.max[2], 100);
    // Keys are corner counts and values are numbers of plates: one empty, one with two corners,
    // two with three.
    EXPECT_EQ(i.plates_by_corners, (std::map<unsigned, long>{{0, 1}, {2, 1}, {3, 2}}));
    // Sharing counts plates, not listings. Corner 3 is shared because plates 1 and 2 both use it,
    // not because plate 2 lists it twice.
    EXPECT_EQ(i.corners_shared, 3) << "corners 1, 2 and 3";
    EXPECT_EQ(i.corners_single, 1) << "corner 0";
    EXPECT_EQ(i.corners_unused, 1) << "corner 4";
    ASSERT_TRUE(i.has_avgz);
    EXPECT_EQ(i.avgz_min, 2) << "(0 + 2 + 4) / 3";
    EXPECT_EQ(i.avgz_max, 30) << "corner 3 twice; the plate without corners has no average";

    const std::string text = info_text("s.s3d", i);
    for (const char* line : {"counts        5 corners, 4 plates\n", "well-formed   yes\n",
                             "bounds        (-5, -6, 0) to (100, 100, 100)\n",
                             "corners       3 shared, 1 in one plate, 1 unused\n", "average depth 2 to 30\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
}

TEST(ShapeInfo, JsonForScripts) {
    const std::vector<uint8_t> triangle =
        shape_bytes{}.i16(3).i16(1).corner(0, 0, 0).corner(1, 0, 0).corner(0, 1.5f, 0).plate(32, {0, 1, 2}).b;
    // 4 + 3 * 12 + 9 = 49 bytes. The quotes in the file name must come out escaped for the JSON to
    // parse.
    EXPECT_EQ(info_json("a \"b\".s3d", examine_shape(triangle)),
              "{\"file\": \"a \\\"b\\\".s3d\", \"bytes\": 49, \"corners\": 3, \"plates\": 1, \"well_formed\": true, "
              "\"bounds\": {\"min\": [0, 0, 0], \"max\": [1, 1.5, 0]}, \"plates_by_corners\": {\"3\": 1}, "
              "\"corners_shared\": 0, \"corners_single\": 3, \"corners_unused\": 0, "
              "\"average_depth\": {\"min\": 0, \"max\": 0}}\n");
    // The plate count at offset 2 has one of its two bytes, so the fault is placed where that
    // field begins. A file with a fault gets no counts or bounds in its JSON.
    EXPECT_EQ(info_json("t.s3d", examine_shape({3, 0, 1})),
              "{\"file\": \"t.s3d\", \"bytes\": 3, \"well_formed\": false, \"fault\": {\"offset\": 2, "
              "\"what\": \"cut short: the file ends at byte 3, before its counts are satisfied\"}}\n");
}

TEST(ShapeInfo, FirstFaultWithItsByteOffset) {
    const std::vector<uint8_t> good = sharing_file();
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    std::vector<uint8_t> bad_index = good;
    // Past the counts, the corners and the 9-byte first plate, 5 more bytes skip the colour, the
    // count and the first index. The low byte there becomes 5, one above the last valid index.
    bad_index[4 + 60 + 9 + 5] = 5;  // second plate, second index: 5 of 5 corners
    std::vector<uint8_t> negative_index = good;
    // Both bytes of the first plate's first index become ff, which reads as -1 in a signed 16-bit
    // field.
    negative_index[4 + 60 + 3] = 0xFF, negative_index[4 + 60 + 4] = 0xFF;
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3});

    struct bad {
        std::vector<uint8_t> bytes;
        size_t offset;
        const char* what;
    };
    // A cut is reported at the start of the item that is incomplete, not at the end of the file.
    // With 45 bytes, corners 0 to 2 are whole and the fourth begins at 4 + 36 = 40. With 69 bytes
    // the first index of the plate is whole, so the fault is at 69, where the second should begin.
    const bad cases[] = {
        {{}, 0, "cut short: the file ends at byte 0"},
        {cut(3), 2, "cut short"},
        {shape_bytes{}.i16(-1).i16(0).b, 0, "corner count -1 is negative"},
        {shape_bytes{}.i16(0).i16(-300).b, 2, "plate count -300 is negative"},
        {cut(4 + 12 * 3 + 5), 4 + 12 * 3, "cut short: the file ends at byte 45"},
        {cut(4 + 60 + 3 + 2), 4 + 60 + 3 + 2, "cut short"},
        {cut(4 + 60 + 1), 4 + 60, "cut short"},
        {bad_index, 4 + 60 + 9 + 5, "corner index 5 out of range (5 corners)"},
        {negative_index, 4 + 60 + 3, "corner index -1 out of range"},
        {trailing, good.size(), "3 bytes after the last plate record"},
    };
    for (const bad& c : cases) {
        shape_info i = examine_shape(c.bytes);
        EXPECT_FALSE(i.well_formed) << c.what;
        EXPECT_EQ(i.fault_offset, c.offset) << c.what;
        // Only part of the message is compared, so the rest of its wording may change freely.
        EXPECT_NE(i.fault.find(c.what), std::string::npos) << i.fault;
    }
}

// A corner that is no finite number makes the file not well-formed, named
// by its number and axis at its byte, when no fault comes before it.
TEST(ShapeInfo, NonFiniteCornersAreFaults) {
    const float nan = std::nanf(""), inf = INFINITY;
    auto with_corner = [](int16_t at, float x, float y, float z) {
        shape_bytes s;
        s.i16(3).i16(1);
        // The corners other than the chosen one hold plain finite numbers, so a fault can come
        // only from the chosen one or from a later edit.
        for (int16_t n = 0; n < 3; ++n) n == at ? s.corner(x, y, z) : s.corner(float(n), 1, 2);
        return s.plate(7, {0, 1, 2}).b;
    };
    std::vector<uint8_t> then_bad_index = with_corner(2, 0, 0, -inf);
    // This is the high byte of the last index, which makes it 9 * 256 + 2 = 2306. The infinite z
    // at offset 36 comes earlier and must be the fault that is reported.
    then_bad_index.back() = 9;  // the plate's last index, after the corners
    std::vector<uint8_t> cut_after = with_corner(0, nan, 0, 0);
    // Corner 0 is complete and the file ends 5 bytes into corner 1, so the NaN at 4 comes before
    // the cut.
    cut_after.resize(4 + 12 + 5);
    std::vector<uint8_t> cut_before = with_corner(1, 0, nan, 0);
    // Only 2 bytes of corner 1 remain and its NaN y is not among them; the fault is the cut, at
    // the corner's first byte, 16.
    cut_before.resize(4 + 12 + 2);

    const struct {
        std::vector<uint8_t> bytes;
        size_t offset;
        const char* what;
    } cases[] = {
        {with_corner(0, nan, 0, 0), 4, "corner 0: x is nan, not a finite number"},
        {with_corner(1, 5, -nan, 0), 4 + 12 + 4, "corner 1: y is nan"},
        {with_corner(2, 0, 0, inf), 4 + 24 + 8, "corner 2: z is inf"},
        {with_corner(1, -inf, nan, 0), 4 + 12, "corner 1: x is -inf"},
        {then_bad_index, 4 + 24 + 8, "corner 2: z is -inf"},
        {cut_after, 4, "corner 0: x is nan"},
        {cut_before, 4 + 12, "cut short"},
    };
    for (const auto& c : cases) {
        const shape_info i = examine_shape(c.bytes);
        EXPECT_FALSE(i.well_formed) << c.what;
        EXPECT_EQ(i.fault_offset, c.offset) << c.what;
        EXPECT_NE(i.fault.find(c.what), std::string::npos) << i.fault;
        EXPECT_EQ(info_text("n.s3d", i).find("bounds"), std::string::npos) << "no bounds without every corner";
    }
    // The largest finite floats are corners like any other.
    const shape_info big = examine_shape(with_corner(1, 3.4e38f, -3.4e38f, 0));
    // Guards against a check that refuses large values along with infinite ones.
    EXPECT_TRUE(big.well_formed) << big.fault;
    EXPECT_EQ(big.max[0], 3.4e38f);
    EXPECT_EQ(big.min[1], -3.4e38f);
}

// The one-pass description agrees with the demo's loader on every file
// made from a well-formed one by cutting it, breaking an index or a count,
// or adding bytes: well-formed exactly when the loader takes it all, and
// the loader's fault at the loader's byte. The shares are counted from
// the loaded shape.
TEST(ShapeInfo, OnePassAgreesWithTheLoader) {
    shape_bytes base;
    // Corner 4 is listed twice by its one plate; corner 5 by none.
    base.i16(6).i16(5).corner(0, 0, 0).corner(1, 2, 3).corner(-5, 7, 9).corner(4, -6, 100).corner(100, 100, 1);
    base.corner(9, 9, 9).plate(1, {0, 1, 2}).plate(2, {1, 2, 3, 1, 1}).plate(3, {}).plate(4, {3, 2}).plate(5, {4, 4});
    std::vector<std::vector<uint8_t>> files;
    // Every length from 0 to the whole file, so the unaltered file is among the cases too.
    for (size_t cut = 0; cut <= base.b.size(); ++cut) files.emplace_back(base.b.begin(), base.b.begin() + long(cut));
    // Starts after the counts and the six corners and overwrites one byte of the plate records at
    // a time. A 5 in an index's low byte is still valid and merely changes the sharing; in a high
    // byte it is far out of range, and 0x80 or 0xff there makes the index negative. Overwriting a
    // colour leaves the file well-formed, so both outcomes occur.
    for (size_t at = 4 + 6 * 12; at + 1 < base.b.size(); ++at)
        for (uint8_t value : {uint8_t(5), uint8_t(0x80), uint8_t(0xff)}) {
            files.push_back(base.b);
            files.back()[at] = value;
        }
    for (size_t extra : {size_t(1), size_t(2), size_t(100)}) {
        files.push_back(base.b);
        files.back().resize(base.b.size() + extra, 7);
    }
    for (const std::vector<uint8_t>& bytes : files) {
        const shape_info i = examine_shape(bytes);
        shapetype shape;
        size_t consumed = 0;
        // The loader accepts bytes after the last plate and tells through consumed how far it
        // read, whereas examine_shape counts them as a fault. Comparing consumed with the size
        // brings the two rules together.
        const bool loaded = load_shape_bytes(shape, bytes.data(), bytes.size(), &consumed);
        const std::string what = "a file of " + std::to_string(bytes.size()) + " bytes: " + i.fault;
        EXPECT_EQ(i.well_formed, loaded && consumed == bytes.size()) << what;
        if (!loaded) {
            // last_error is read before any other load can replace it, so the offset belongs to
            // this file.
            EXPECT_EQ(int64_t(i.fault_offset), last_error().offset) << what << " / " << last_error().message;
        } else if (consumed != bytes.size()) {
            // The loader stopped where the shape ended, which is the first byte too many.
            EXPECT_EQ(i.fault_offset, consumed) << what;
        }
        if (i.well_formed) {
            // Counts the plates that use each corner by searching every plate for the corner's
            // address. It is slow but shares no logic with the one-pass count that it checks.
            std::vector<long> users(size_t(shape.numcorners), 0);
            for (int16_t n = 0; n < shape.numplates; ++n)
                for (int16_t c = 0; c < shape.numcorners; ++c)
                    for (uint16_t m = 0; m < shape.plate[n].numcorners; ++m)
                        if (shape.plate[n].corner[m] == &shape.corner[c]) {
                            ++users[size_t(c)];
                            // Stops at the first match, so a corner listed three times by one
                            // plate still counts one user.
                            break;
                        }
            EXPECT_EQ(i.corners_unused, std::count(users.begin(), users.end(), 0)) << what;
            EXPECT_EQ(i.corners_single, std::count(users.begin(), users.end(), 1)) << what;
            // Every corner falls into exactly one of the three groups, so this also checks the
            // shared count, which has no comparison of its own.
            EXPECT_EQ(i.corners_shared + i.corners_single + i.corners_unused, shape.numcorners) << what;
        }
        shape.freeme();
    }
}

TEST(DataSearch, CurrentFolderThenQuorvexDataThenInstalledFolder) {
    const fs::path root = fresh_dir("search");
    // All three folders begin with the file; each removal below then shows which place is searched
    // next.
    const fs::path here = root / "here", data = root / "data", installed = root / "installed";
    for (const fs::path& d : {here, data, installed}) {
        fs::create_directories(d);
        touch(d / "basics.plt");
    }
    const fs::path old = fs::current_path();
    // The current folder belongs to the whole process, so it is put back at the end, before the
    // tree that contains it is removed.
    fs::current_path(here);
    const std::string d = data.string(), i = installed.string();

    // A file in the current folder comes back as the bare name, the same result as when nothing is
    // found; the caller learns the difference when it opens the file.
    EXPECT_EQ(find_data_file("basics.plt", d.c_str(), i.c_str()), "basics.plt");
    fs::remove(here / "basics.plt");
    EXPECT_EQ(find_data_file("basics.plt", d.c_str(), i.c_str()), d + "/basics.plt");
    EXPECT_EQ(find_data_file("basics.plt", "", i.c_str()), i + "/basics.plt") << "an empty QUORVEX_DATA is skipped";
    EXPECT_EQ(find_data_file("basics.plt", nullptr, i.c_str()), i + "/basics.plt");
    fs::remove(data / "basics.plt");
    EXPECT_EQ(find_data_file("basics.plt", d.c_str(), i.c_str()), i + "/basics.plt");
    fs::remove(installed / "basics.plt");
    EXPECT_EQ(find_data_file("basics.plt", d.c_str(), i.c_str()), "basics.plt") << "none: the bare name, which fails";
    // The data folder is searched first, so a test for mere existence would return this folder
    // instead of the installed file.
    fs::create_directories(data / "SPHERE2.S3D");  // a folder of that name is no data file
    touch(installed / "SPHERE2.S3D");
    EXPECT_EQ(find_data_file("SPHERE2.S3D", d.c_str(), i.c_str()), i + "/SPHERE2.S3D");

    // The demo's own search reads QUORVEX_DATA.
    touch(data / "basics.plt");
    const char* saved = std::getenv("QUORVEX_DATA");
    // The value is copied because setenv may invalidate the pointer from getenv. After that, saved
    // serves only to tell a variable that was unset from one that was empty.
    const std::string saved_value = saved ? saved : "";
    setenv("QUORVEX_DATA", d.c_str(), 1);
    EXPECT_EQ(data_file("basics.plt"), d + "/basics.plt");
    if (saved) setenv("QUORVEX_DATA", saved_value.c_str(), 1);
    else unsetenv("QUORVEX_DATA");

    fs::current_path(old);
    fs::remove_all(root);
}

TEST(GifRecording, FrameDelaysKeepTheTickPace) {
    long total = 0;
    for (long n = 0; n < 100000; ++n) {
        // A tick lasts about 5.4925 hundredths, which GIF cannot store, so the delays alternate:
        // the running total 5.49, 10.99, 16.48, 21.97 rounds to 5, 11, 16, 22, giving 5, 6, 5, 6.
        const int d = tick_frame_delay(n);
        ASSERT_TRUE(d == 5 || d == 6) << "frame " << n << ": " << d;
        total += d;
        // After n + 1 frames the animation has run n + 1 ticks, to the nearest hundredth.
        const double ticks_in_hundredths = double(n + 1) * 6553600.0 / 1193182.0;
        // Half a hundredth is the rounding error of a single value. Staying within it after 100000
        // frames shows that errors do not add up, as they would if each delay were rounded by
        // itself.
        ASSERT_LE(std::abs(double(total) - ticks_in_hundredths), 0.5) << "after " << n + 1 << " frames";
    }
}

// Frames that take each way of storing a frame: the whole picture, a
// changed rectangle, nothing changed, a rectangle whose unchanged part is
// detailed (left transparent), one whose changed pixels need all 256
// indices (no index left for transparency), other colours, and the first
// colours again over a picture shown in the others.
TEST(GifRecording, PlaysBackEveryFrameAsShownAt4To3) {
    const fs::path dir = fresh_dir("gif");
    const palettetype first = ramp_palette(0), second = ramp_palette(17);
    // Every frame starts as the same bands, and each is then made from the one before it, so the
    // differences between neighbours are exactly the edits below.
    std::vector<std::vector<uint8_t>> frames(8, banded_frame(0));
    for (int y = 50; y < 60; ++y)
        for (int x = 100; x < 140; ++x) frames[1][size_t(pixel_at(x, y))] = 7;  // one small change
    frames[2] = frames[1];                                                      // no change at all
    frames[3] = frames[2];
    frames[3][0] = 200, frames[3][screen_bytes - 1] = 201;  // two corners: all between stays
    frames[4] = frames[3];
    // Row 100 gets the values 1 to 255 and then 0, each exactly once. The bands held (x + 44) %
    // 256 there, so all 256 pixels really change and use up every index.
    for (int x = 0; x < 256; ++x) frames[4][size_t(pixel_at(x, 100))] = uint8_t(x + 1);
    frames[4][0] = 0;
    // The indices are equal to the frame before, so a writer that compared indices without colours
    // would store no change here and show the wrong picture. The same holds for the next frame, on
    // the way back.
    frames[5] = frames[4];  // other colours only
    frames[6] = frames[5];  // the first colours again
    frames[7] = frames[6];
    // One pixel, in the colours already on show, after the two changes of palette: the comparison
    // must be with the picture as last stored.
    frames[7][size_t(pixel_at(10, 10))] = 99;
    const std::vector<const palettetype*> palettes = {&first, &first, &first, &first, &first, &second, &first, &first};

    for (int scale : {1, 3}) {
        const std::string file = (dir / ("s" + std::to_string(scale) + ".gif")).string();
        output_file out;
        gif_writer g;
        std::string error;
        ASSERT_TRUE(out.open(file, error)) << error;
        ASSERT_TRUE(g.open(out, picture_shape{.scale = scale}, error)) << error;
        for (size_t n = 0; n < frames.size(); ++n)
            ASSERT_TRUE(g.add(frames[n].data(), colour_table_of(*palettes[n]), error)) << error;
        // finish completes the animation's data and commit then puts the file in place; && keeps a
        // failed finish from being committed.
        ASSERT_TRUE(g.finish(error) && out.commit(error)) << error;

        played_gif p = play_gif(file);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.width, screen_width * scale);
        EXPECT_EQ(p.height, 240 * scale);
        EXPECT_TRUE(p.loops);
        std::vector<int> ticks;
        for (long n = 0; n < long(frames.size()); ++n) ticks.push_back(tick_frame_delay(n));
        // Frame 2 equals frame 1 but keeps an image and a delay of its own; equal frames are not
        // merged in the GIF.
        EXPECT_EQ(p.delays, ticks) << "one tick a frame";
        EXPECT_EQ(p.partial_frames, 4) << "the small change, no change, the two corners, the last";
        ASSERT_EQ(p.transparent.size(), frames.size());
        // -1 stands for no transparent index, so any value from 0 up means that one was chosen.
        EXPECT_GE(p.transparent[3], 0) << "the detailed unchanged part is left transparent";
        // The two changed corners hold 200 and 201. If either were the transparent index, that
        // corner would keep its old colour.
        EXPECT_NE(p.transparent[3], 200);
        EXPECT_NE(p.transparent[3], 201);
        EXPECT_EQ(p.transparent[4], -1) << "every index is needed";
        ASSERT_EQ(p.rgb.size(), frames.size());
        for (size_t n = 0; n < frames.size(); ++n)
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const uint8_t* got = &p.rgb[n][size_t((y * p.width + x) * 3)];
                    ASSERT_EQ(std::vector<uint8_t>(got, got + 3), expected_pixel(frames[n], *palettes[n], scale, x, y))
                        << "scale " << scale << ", frame " << n << " at " << x << "," << y;
                }
    }
    fs::remove_all(dir);
}

// Indices of one colour are written as one: a frame that only swaps them
// for their twins stores no change, nor does a twin beside a real change;
// frames in colours where the twins differ, and in the twin colours again,
// still show each pixel's own colour.
TEST(GifRecording, IndicesOfOneColourAreWrittenAsOne) {
    // A pair of twins is i and i + 128: in the twins palette both show one colour, in the distinct
    // palette they do not.
    const fs::path dir = fresh_dir("gif_twins");
    const palettetype distinct = ramp_palette(0);
    palettetype twins = distinct;
    for (int i = 128; i < 256; ++i) twins.colour[i] = twins.colour[i - 128];
    std::vector<std::vector<uint8_t>> frames(5, banded_frame(0));
    for (uint8_t& pixel : frames[1]) pixel ^= 128;  // each index's twin
    frames[2] = frames[1];
    frames[3] = frames[2];
    frames[4] = frames[3];
    // Only a swap of twins, so it must not widen the stored rectangle. The next edit flips bit 6,
    // which moves green by 16 levels and is a real change.
    frames[4][size_t(pixel_at(10, 10))] ^= 128;
    frames[4][size_t(pixel_at(200, 100))] ^= 64;
    const std::vector<const palettetype*> palettes = {&twins, &twins, &distinct, &twins, &twins};

    const std::string file = (dir / "twins.gif").string();
    output_file out;
    gif_writer g;
    std::string error;
    // Without the 4:3 correction the picture is 320x200, so the stored rectangles can be read
    // directly as frame coordinates.
    ASSERT_TRUE(out.open(file, error) && g.open(out, picture_shape{.aspect43 = false}, error)) << error;
    for (size_t n = 0; n < frames.size(); ++n)
        ASSERT_TRUE(g.add(frames[n].data(), colour_table_of(*palettes[n]), error)) << error;
    ASSERT_TRUE(g.finish(error) && out.commit(error)) << error;

    played_gif p = play_gif(file);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.images.size(), frames.size());
    // An image is left, top, width, height. An unchanged frame still needs an image to carry its
    // delay, and a single pixel at the origin is enough.
    EXPECT_EQ(p.images[1], (std::array<int, 4>{0, 0, 1, 1})) << "only twins swapped: no change";
    EXPECT_EQ(p.images[2][2] * p.images[2][3], screen_bytes) << "other colours: every pixel";
    EXPECT_EQ(p.images[3][2] * p.images[3][3], screen_bytes) << "the twin colours again: every pixel";
    EXPECT_EQ(p.images[4], (std::array<int, 4>{200, 100, 1, 1})) << "the real change alone";
    for (size_t n = 0; n < frames.size(); ++n)
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) {
                const uint8_t* got = &p.rgb[n][size_t(pixel_at(x, y) * 3)];
                uint8_t want[3];
                // Uses the original index, not its twin. For frame 2, in the distinct colours, the
                // upper half of the indices must therefore come back as themselves.
                palette_rgb(*palettes[n], frames[n][size_t(pixel_at(x, y))], want);
                ASSERT_TRUE(std::equal(got, got + 3, want)) << "frame " << n << " at " << x << "," << y;
            }
    fs::remove_all(dir);
}

namespace {
// Our LZW code of `pixels` as one w x h image, read back by giflib.
std::vector<uint8_t> lzw_round_trip(const std::vector<uint8_t>& pixels, int w, int h, std::string& error) {
    // A minimal GIF put together by hand: header with the size low byte first, a table of 256
    // greys, one image descriptor, the coded pixels and the trailer. The colours do not matter,
    // since the raster indices are compared.
    std::vector<uint8_t> file = {
        'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0xf7, 0, 0};
    for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    file.insert(file.end(), {0x2c, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0});
    gif_lzw lzw;
    // Nothing else is written between the descriptor and the trailer, so encode must append
    // everything the format wants there, the code size and the block lengths included.
    lzw.encode(pixels.data(), pixels.size(), file);
    file.push_back(0x3b);

    struct reader {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source{&file, 0};
    // giflib pulls its input through this callback and passes the reader back in UserData. The
    // length is held to the bytes left, so reading past the end returns a short count and not
    // memory outside the vector.
    auto read = [](GifFileType* gif, GifByteType* to, int length) {
        auto* r = static_cast<reader*>(gif->UserData);
        const int n = int(std::min<size_t>(size_t(length), r->bytes->size() - r->at));
        std::copy_n(r->bytes->data() + r->at, n, to);
        r->at += size_t(n);
        return n;
    };
    int code = 0;
    GifFileType* gif = DGifOpen(&source, read, &code);
    if (!gif) {
        error = GifErrorString(code);
        return {};
    }
    std::vector<uint8_t> back;
    // The raster belongs to giflib and goes away with DGifCloseFile, so it is copied out first.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1)
        back.assign(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + size_t(w * h));
    else error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return back;
}
}  // namespace

// Runs (matched without the table), noise that fills the table again and
// again, one run long enough to fill it alone, and mixtures.
TEST(GifCode, DecodesToThePixelsCoded) {
    // A fixed seed gives the same noise in every run, so a failure can be repeated. The top byte
    // is used because the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    auto noise = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 24); };
    struct image {
        const char* what;
        int w, h;
        std::function<uint8_t(size_t)> pixel;
    };
    // GIF codes have at most 12 bits, which leaves 4096 - 258 = 3838 table entries. In a single
    // run each code is one pixel longer than the last, so filling the table takes about 3838 *
    // 3839 / 2, or 7.4 million pixels; 4000 * 2500 is 10 million and goes beyond it. The mixed
    // case has 80 equal pixels and then 17 of noise in every 97.
    const std::vector<image> images = {
        {"one pixel", 1, 1, [](size_t) { return uint8_t(42); }},
        {"two equal", 2, 1, [](size_t) { return uint8_t(0); }},
        {"every value", 256, 1, [](size_t i) { return uint8_t(i); }},
        {"noise", 640, 480, [&](size_t) { return noise(); }},
        {"runs of growing length", 1000, 600, [](size_t i) { return uint8_t(size_t(std::sqrt(double(i))) % 3); }},
        {"one value, more than a full table of runs", 4000, 2500, [](size_t) { return uint8_t(255); }},
        {"runs broken by noise", 500, 500, [&](size_t i) { return i % 97 < 80 ? uint8_t(i / 97 % 2 * 128) : noise(); }},
    };
    for (const image& im : images) {
        std::vector<uint8_t> pixels(size_t(im.w * im.h));
        // Pixels are made in index order, since the noise depends on how many values were drawn
        // before.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = im.pixel(i);
        std::string error;
        // The vectors are compared inside EXPECT_TRUE so that a failure does not print them.
        EXPECT_TRUE(lzw_round_trip(pixels, im.w, im.h, error) == pixels) << im.what << " " << error;
    }
}

namespace {
// An animation finished without a frame fails and leaves the file there
// as it was, and no temporary.
template <class Writer> void expect_nothing_written(const std::string& name) {
    const fs::path dir = fresh_dir(name + "_empty");
    const std::string file = (dir / ("keep." + name)).string();
    touch(file);
    {
        // The inner scope destroys the writer and then the output file before the folder is looked
        // at; only then must the temporary be gone.
        output_file out;
        Writer writer;
        std::string error;
        ASSERT_TRUE(out.open(file, error) && writer.open(out, picture_shape{}, error)) << error;
        // finish has to report the failure itself, and commit is not called after it.
        EXPECT_FALSE(writer.finish(error)) << name;
        EXPECT_EQ(error, "no frames to write") << name;
    }
    // touch wrote one byte, so a size of 1 means that the old file was neither truncated nor
    // replaced.
    EXPECT_EQ(fs::file_size(file), 1u) << name << ": the old file stays";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << name << ": a temporary is left";
    fs::remove_all(dir);
}
}  // namespace

TEST(Animations, NothingIsWrittenWithoutFrames) {
    expect_nothing_written<gif_writer>("gif");
    expect_nothing_written<webp_writer>("webp");
}

TEST(PngPicture, NearestSamplingTo4To3AndSixBitLevelsToEightBit) {
    // With a shift of 5, pixel (0, 0) holds index 5, the one given special levels just below.
    const std::vector<uint8_t> frame = banded_frame(5);
    palettetype p = ramp_palette(3);
    // Level 32 of 63 is 129.5 of 255 and comes out as 130, while 63 must reach the full 255.
    p.colour[5].init(63, 0, 32);  // full, none and a middle level
    for (int scale : {1, 3}) {
        std::vector<uint8_t> encoded;
        std::string error;
        ASSERT_TRUE(encode_frame_png(frame.data(), colour_table_of(p), picture_shape{.scale = scale}, encoded, error))
            << error;

        png_image image{};
        // libpng refuses an image structure whose version is not set. The format is set after the
        // header is read, since reading fills it in, and before PNG_IMAGE_SIZE, which depends on
        // it.
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, encoded.data(), encoded.size()));
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        ASSERT_EQ(int(image.width), screen_width * scale);
        ASSERT_EQ(int(image.height), corrected_height * scale);
        for (int y = 0; y < int(image.height); ++y)
            for (int x = 0; x < int(image.width); ++x) {
                const uint8_t* got = &rgb[(size_t(y) * image.width + size_t(x)) * 3];
                ASSERT_EQ(std::vector<uint8_t>(got, got + 3), expected_pixel(frame, p, scale, x, y)) << x << "," << y;
            }
        // Pixel (0, 0) holds index 5.
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{255, 0, 130}));
    }
}

// A frame of another size than the demo's (two frames side by side, 640x200)
// with its own colours per frame: each format's picture is that frame,
// 640 wide and 4:3 tall (240 rows per 200) at any scale. The last frame is
// the one before again: the WebP shows it longer, each tick still the
// frame of that tick.
TEST(Recording, FramesOfAnotherSizeKeepTheirOwnColours) {
    const fs::path dir = fresh_dir("wide");
    const int w = 640, h = 200;
    std::vector<std::vector<uint8_t>> frames(4, std::vector<uint8_t>(size_t(w * h)));
    for (size_t n = 0; n < 3; ++n)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) frames[n][size_t(y * w + x)] = uint8_t((x / 7 + 5 * y + int(n) * 40) % 256);
    // Both the pixels and the palette of the last two frames agree; equal pixels in other colours
    // would be a different picture.
    frames[3] = frames[2];
    const std::vector<colour_table> colours = {colour_table_of(ramp_palette(0)), colour_table_of(ramp_palette(9)),
                                               colour_table_of(ramp_palette(30)), colour_table_of(ramp_palette(30))};
    auto expect_picture = [&](const uint8_t* rgb, size_t bytes_per_pixel, int width, int height, int scale, size_t n,
                              const char* what) {
        // An ASSERT in this lambda leaves only the lambda, so after a failed size check no pixel
        // is read, but the test itself goes on.
        ASSERT_EQ(width, w * scale);
        ASSERT_EQ(height, 240 * scale);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are looked up by nearest_source, because 200 rows become 240 * scale, while
                // columns are simply repeated.
                const uint8_t index = frames[n][size_t(nearest_source(y, height, h) * w + x / scale)];
                const uint8_t* got = rgb + (size_t(y) * size_t(width) + size_t(x)) * bytes_per_pixel;
                ASSERT_TRUE(std::equal(got, got + 3, &colours[n][index * 3u]))
                    << what << " scale " << scale << ", frame " << n << " at " << x << "," << y;
                if (bytes_per_pixel == 4) {
                    // WebP is decoded to four bytes a pixel; the three-byte GIF and PNG pictures
                    // have no alpha to check.
                    ASSERT_EQ(got[3], 255) << what << ": not opaque";
                }
            }
    };
    for (int scale : {1, 2}) {
        const picture_shape shape{.frame_width = w, .frame_height = h, .scale = scale};
        const std::string file = (dir / ("wide" + std::to_string(scale) + ".gif")).string();
        output_file out;
        gif_writer g;
        std::string error;
        ASSERT_TRUE(out.open(file, error) && g.open(out, shape, error)) << error;
        for (size_t n = 0; n < frames.size(); ++n) ASSERT_TRUE(g.add(frames[n].data(), colours[n], error)) << error;
        ASSERT_TRUE(g.finish(error) && out.commit(error)) << error;
        played_gif p = play_gif(file);
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.rgb.size(), frames.size());
        for (size_t n = 0; n < frames.size(); ++n)
            expect_picture(p.rgb[n].data(), 3, p.width, p.height, scale, n, "GIF");

        const std::string webp_file = (dir / ("wide" + std::to_string(scale) + ".webp")).string();
        output_file webp_out;
        webp_writer webp;
        ASSERT_TRUE(webp_out.open(webp_file, error) && webp.open(webp_out, shape, error)) << error;
        for (size_t n = 0; n < frames.size(); ++n) ASSERT_TRUE(webp.add(frames[n].data(), colours[n], error)) << error;
        ASSERT_TRUE(webp.finish(error) && webp_out.commit(error)) << error;
        std::ifstream in(webp_file, std::ios::binary);
        // Read only after commit, so the bytes are those of the finished file.
        const played_webp played = play_webp({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        ASSERT_TRUE(played.ok) << played.error;
        EXPECT_TRUE(played.loops);
        ASSERT_EQ(played.frames.size(), 3u) << "the repeated frame lengthens the one before";
        // The third image covers ticks 2 and 3 and must last until tick 4 would begin, at 220 ms.
        EXPECT_EQ(played.frames.back().end_ms, tick_frame_start_ms(4));
        for (size_t n = 0; n < frames.size(); ++n) {
            // Looks up the image on show at the moment each tick begins. An end time is outside
            // its image, so at 110 ms the third image is found and not the second. Tick 3, at 165
            // ms, lands in that same image and is compared with frame 3.
            const int64_t at = tick_frame_start_ms(int64_t(n));
            const auto shown = std::find_if(played.frames.begin(), played.frames.end(),
                                            [&](const played_webp::frame& f) {
                                                return f.start_ms <= at && at < f.end_ms;
                                            });
            ASSERT_NE(shown, played.frames.end()) << "nothing shown at " << at << " ms";
            expect_picture(shown->rgba.data(), 4, played.width, played.height, scale, n, "WebP");
        }

        std::vector<uint8_t> encoded;
        // PNG holds a single picture; frame 1 is used because its palette differs from that of the
        // first frame.
        ASSERT_TRUE(encode_frame_png(frames[1].data(), colours[1], shape, encoded, error)) << error;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, encoded.data(), encoded.size()));
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        expect_picture(rgb.data(), 3, int(image.width), int(image.height), scale, 1, "PNG");
    }
    fs::remove_all(dir);
}

// Each WebP frame starts at its tick to the nearest millisecond: 54 or 55
// ms, never drifting half a millisecond from the tick counter.
TEST(WebpRecording, FrameStartsKeepTheTickPace) {
    EXPECT_EQ(tick_frame_start_ms(0), 0);
    for (long n = 0; n < 100000; ++n) {
        // Durations are differences of rounded starts. Ticks 6 and 7 begin at 329.55 and 384.48
        // ms, rounded to 330 and 384, so frame 6 lasts 54 ms where most last 55.
        const int64_t d = tick_frame_start_ms(n + 1) - tick_frame_start_ms(n);
        ASSERT_TRUE(d == 54 || d == 55) << "frame " << n << ": " << d;
        ASSERT_LE(std::abs(double(tick_frame_start_ms(n + 1)) - double(n + 1) * 65536000.0 / 1193182.0), 0.5);
    }
    // The last frame count whose end is an int of milliseconds.
    const int64_t most = webp_most_frames();
    // The pair of checks fixes the limit exactly: one frame more and the end time no longer fits a
    // signed 32-bit integer.
    EXPECT_LE(tick_frame_start_ms(most), 2147483647L);
    EXPECT_GT(tick_frame_start_ms(most + 1), 2147483647L);
}

// The encoders' queue: one thread sees every frame in order; several see
// each frame once; a failure stops the encoding and is reported by the
// next add or by finish, on a thread or without one.
TEST(FrameQueue, OrderEveryFrameOnceAndTheFirstFailure) {
    const colour_table colours{};
    // One thread is the case where order is promised; four show that frames are neither lost nor
    // encoded twice.
    for (unsigned threads : {1u, 4u}) {
        frame_queue q;
        std::mutex lock;
        std::vector<long> seen;
        q.start(threads, threads, [&](const frame_queue::frame& f, unsigned thread, std::string&) {
            EXPECT_LT(thread, threads);
            EXPECT_EQ(f.pixels.size(), 3u);
            // The first pixel carries the frame number modulo 256, which shows that a number and
            // its pixels stay together.
            EXPECT_EQ(f.pixels[0], uint8_t(f.n));
            // Several threads call this at once, and the vector may be changed by one at a time
            // only.
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back(f.n);
            return true;
        });
        std::string error;
        for (long n = 0; n < 500; ++n) {
            // This array is gone after each turn of the loop, so add must take a copy for the
            // threads to read later.
            const uint8_t pixels[3] = {uint8_t(n), 0, 0};
            ASSERT_TRUE(q.add(pixels, 3, colours, error)) << error;
        }
        // finish returns once all frames have been handled; reading seen without the lock below
        // depends on that.
        ASSERT_TRUE(q.finish(error)) << error;
        if (threads == 1) {
            std::vector<long> in_order(500);
            std::iota(in_order.begin(), in_order.end(), 0);
            EXPECT_EQ(seen, in_order);
        } else {
            // Four threads end in no fixed order, so the numbers are sorted before looking for
            // equal neighbours. No duplicates together with a count of 500 means that every frame
            // was seen once.
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a frame encoded twice";
            EXPECT_EQ(seen.size(), 500u);
        }
    }
    frame_queue q;
    q.start(1, 2, [](const frame_queue::frame& f, unsigned, std::string& error) {
        // Frames 0 to 2 succeed, so the failure comes while the queue is already at work.
        if (f.n < 3) return true;
        error = "frame " + std::to_string(f.n) + " failed";
        return false;
    });
    std::string error;
    const uint8_t pixel = 0;
    bool refused = false;
    // Which add is refused depends on how far the thread has come, so the loop runs until one is.
    for (int n = 0; n < 100 && !refused; ++n) refused = !q.add(&pixel, 1, colours, error);
    EXPECT_TRUE(refused) << "a later add reports the failure";
    EXPECT_EQ(error, "frame 3 failed");
    std::string at_end;
    // finish gives the same first failure again, even though an add has already reported it, so a
    // caller that checks only the end still learns of it.
    EXPECT_FALSE(q.finish(at_end));
    EXPECT_EQ(at_end, "frame 3 failed");
}
