// The modern layer: results, shapes that own themselves, the renderer
// object (its pixels against the library's other names, and the thread
// state it leaves alone), value constructors, 8-bit colours, versions, and
// the one wording every loader uses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/files/files.h>
#include <quorvex/render/observe.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>
#include <quorvex/render/scene.h>
#include <quorvex/render/target.h>
#include <quorvex/renderer.h>
#include <quorvex/result.h>
#include <quorvex/shape.h>
#include <quorvex/shapes/shape_input.h>
#include <quorvex/version.h>
#include "temp_folder.h"

using namespace quorvex;
namespace fs = std::filesystem;

namespace {

// Checks the library's newer interface from the caller's side: results that carry a value or a
// reason, shapes that own their arrays, shared error wording, palettes, versions and the renderer
// object. The drawing tests mostly send equal solids down two routes and compare the finished
// frames, so they need no stored pictures. Files go into one temporary folder, made on the first
// call here and kept until the program ends. The tests share it, so a new one needs file names of
// its own, and nothing may write missing.s3d there.
const fs::path& folder() {
    static const scoped_temp_folder dir("quorvex_layer_test");
    return dir.path;
}

// A cube of six coloured faces, 2 * half wide.
result<shape> cube(float half) {
    std::vector<pointtype<float>> corners;
    // The bits of n pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (half,
    // -half, half) and corner 7 is positive on each axis.
    for (int n = 0; n < 8; ++n) corners.push_back({n & 1 ? half : -half, n & 2 ? half : -half, n & 4 ? half : -half});
    // Each face lists its corners in order round the edge, so neighbours differ in one bit: 0, 1,
    // 3, 2 is the face at z = -half. In the order 0, 1, 2, 3 the outline would cross itself.
    const std::vector<shape_plate> plates{{32, {0, 1, 3, 2}},  {64, {4, 5, 7, 6}},  {96, {0, 1, 5, 4}},
                                          {128, {2, 3, 7, 6}}, {160, {0, 2, 6, 4}}, {192, {1, 3, 7, 5}}};
    return shape::from_mesh(corners, plates);
}

}  // namespace

TEST(Result, HoldsAValueOrAReasonNeverBoth) {
    result<int> seven(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(*seven, 7);
    EXPECT_FALSE(seven.error());

    // The position, 12, comes out as "byte 12" in the description; the zero after it leaves no
    // trace there.
    result<int> failed(error_info{"x.s3d", 12, 0, "corner index out of range"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().describe(), "x.s3d: byte 12: corner index out of range");
    // The statement runs in a child process that has to die, so asking a failed result for its
    // value ends the program. The empty pattern accepts whatever is printed.
    EXPECT_DEATH((void)failed.value(), "");

    const result<void> done;
    EXPECT_TRUE(done);
    // An error with no message still has to read as a failure, so the result puts in a word of its
    // own.
    const result<void> not_done(error_info{});
    ASSERT_FALSE(not_done);
    EXPECT_EQ(not_done.error().message, "failed") << "a failure always says something";
}

TEST(Shape, OwnsItsArraysMovesAndClonesDeep) {
    auto made = cube(10);
    ASSERT_TRUE(made) << made.error().describe();
    shape original = std::move(*made);
    EXPECT_EQ(original.corner_count(), 8);
    EXPECT_EQ(original.plate_count(), 6);

    auto copied = original.clone();
    ASSERT_TRUE(copied);
    copied->rotate(0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(original.corners()[7].x, 10.0f) << "turning the clone leaves the original";
    // Plates refer to their corners by pointer. A clone that copied those pointers would still
    // draw the original's corners, so the addresses have to differ, not just the values.
    EXPECT_NE(copied->parts().plate[0].corner[0], original.parts().plate[0].corner[0]) << "nothing shared";

    // In a container, moved about, released by their destructors (the
    // sanitizer build's leak check holds them to it).
    std::vector<shape> many;
    // Growing the vector moves the shapes already in it, and the erase below moves the last
    // fifteen down over the first five. Both would show up a move that left two owners of one
    // array.
    for (int n = 0; n < 20; ++n) many.push_back(std::move(*original.clone()));
    many.erase(many.begin(), many.begin() + 5);
    EXPECT_EQ(many.size(), 15u);

    shape moved = std::move(original);
    EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): moved-from is specified empty
    EXPECT_EQ(moved.corner_count(), 8);

    // release() gives the raw shape and its arrays to the caller. Building a shape from it takes
    // them back and sets the raw corner count to 0, so there is one owner at each step.
    shapetype handed = moved.release();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(handed.numcorners, 8);
    shape again(std::move(handed));
    EXPECT_EQ(handed.numcorners, 0);
    EXPECT_EQ(again.plate_count(), 6);
}

TEST(Shape, FileBytesAndMeshRoundTripAndSayWhyNot) {
    auto made = cube(12);
    ASSERT_TRUE(made);
    const fs::path file = folder() / "cube.s3d";
    ASSERT_TRUE(made->save(file.string()));
    auto bytes = made->to_bytes();
    ASSERT_TRUE(bytes);
    auto loaded = shape::from_file(file.string());
    ASSERT_TRUE(loaded) << loaded.error().describe();
    auto from_bytes = shape::from_bytes(*bytes);
    ASSERT_TRUE(from_bytes);
    // Comparing the written bytes checks corners, plates and colours at once, and shows that the
    // file and the memory route read alike.
    EXPECT_EQ(*loaded->to_bytes(), *bytes);
    EXPECT_EQ(*from_bytes->to_bytes(), *bytes);

    // Cut short, out of range, no file, no name: each says where and what.
    std::vector<uint8_t> cut(bytes->begin(), bytes->begin() + 50);
    // The name here is a label for the error; the bytes come from memory and no such file is
    // opened.
    auto short_one = shape::from_bytes(cut, "cut.s3d");
    ASSERT_FALSE(short_one);
    EXPECT_EQ(short_one.error().file, "cut.s3d");
    EXPECT_EQ(short_one.error().message, shape_truncated);
    // With a single corner, index 0 is good but 1 and 2 name corners that do not exist.
    auto bad_mesh = shape::from_mesh({{0, 0, 0}}, {{7, {0, 1, 2}}});
    ASSERT_FALSE(bad_mesh);
    EXPECT_NE(bad_mesh.error().message.find("index"), std::string::npos) << bad_mesh.error().message;
    EXPECT_FALSE(made->save((folder() / "no-such-folder" / "x.s3d").string()));
}

// Every loader says the same of a missing file and of an empty name.
TEST(Loaders, OneWordingPerCondition) {
    const std::string missing = (folder() / "missing.s3d").string();
    std::vector<uint8_t> bytes;
    bool more = false;
    // The older loaders leave their reason in last_error() and the newer ones return it. Each
    // entry brings its loader to one signature, so a single loop can hold them to the same words.
    struct loader {
        const char* name;
        std::function<error_info(const std::string&)> load;
    };
    const std::vector<loader> loaders{
        {"shapetype::load",
         [](const std::string& f) {
             shapetype s;
             s.load(f.c_str());
             return last_error();
         }},
        {"palettetype::load",
         [](const std::string& f) {
             palettetype p{};
             p.load(f.c_str());
             return last_error();
         }},
        {"read_shape_input",
         [&](const std::string& f) {
             // bytes and more are captured by reference and serve as output for this reader, so
             // they have to outlive the table.
             read_shape_input(f, 0, bytes, more);
             return last_error();
         }},
        {"shape::from_file", [](const std::string& f) { return shape::from_file(f).error(); }},
        {"read_palette", [](const std::string& f) { return read_palette(f).error(); }},
    };
    for (const loader& l : loaders) {
        // Cleared before each call, so that a reason left by the previous loader cannot pass for
        // this one's.
        clear_error();
        const error_info gone = l.load(missing);
        EXPECT_EQ(gone.describe(), missing + ": cannot open file") << l.name;
        clear_error();
        // With no name to put in front, the whole description is the bare message, without a file
        // or a colon.
        EXPECT_EQ(l.load("").describe(), no_file_name) << l.name;
    }
    shapetype empty;
    EXPECT_EQ(empty.save(""), 0);
    EXPECT_EQ(last_error().message, no_file_name);
    EXPECT_EQ(save_palette(palettetype{}, nullptr), 0);
    EXPECT_EQ(last_error().message, no_file_name);
}

TEST(ValueConstructors, MakeWhatInitMakes) {
    const pointtype<float> p{1, 2, 3};
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 3.0f);
    vectortype<float> by_init;
    by_init.init(0, 0, 0, -10, -10, -2);
    const vectortype<float> light{-10, -10, -2};
    // Comparing bytes covers the whole object, so a field that init fills in beyond the direction
    // has to match as well.
    EXPECT_EQ(std::memcmp(&light, &by_init, sizeof light), 0);
    by_init.init(1, 2, 3, 4, 6, 8);
    const auto between = vectortype<float>::between({1, 2, 3}, {4, 6, 8});
    EXPECT_EQ(std::memcmp(&between, &by_init, sizeof between), 0);
}

TEST(Palette, EightBitColoursAndResults) {
    palettetype colours{};
    // Red climbs as green falls, and blue rises by one every four entries, so swapped channels
    // would show. Entry 63 is red 63, green 0, blue 15; 15 * 255 / 63 is 60.7, which gives the 61
    // below.
    for (int n = 0; n < 256; ++n) colours.colour[n].init(uint8_t(n % 64), uint8_t(63 - n % 64), uint8_t(n / 4));
    EXPECT_EQ(colours.rgb8_at(0), (rgb8{0, 255, 0}));
    EXPECT_EQ(colours.rgb8_at(63), (rgb8{255, 0, 61}));  // blue level 15
    for (int n = 0; n < 256; ++n) ASSERT_EQ(colours.rgb8_at(uint8_t(n)).red, level_8bit(colours.colour[n].red));

    const std::string file = (folder() / "colours.plt").string();
    ASSERT_TRUE(write_palette(colours, file));
    auto back = read_palette(file);
    ASSERT_TRUE(back) << back.error().describe();
    EXPECT_EQ(std::memcmp(back->colour, colours.colour, sizeof colours.colour), 0);
    // The unnamed stream closes at the end of this statement, so the five bytes are on disk before
    // the reader opens the file. The error offset of 5 is where the data ran out.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "short";
    auto cut = read_palette(file);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().offset, 5);
    EXPECT_EQ(cut.error().message, palette_cut_short);
}

TEST(Version, TheLinkedLibraryIsTheOneCompiledAgainst) {
    // The function answers from the linked library and the macro from the header, so they part
    // when an old library meets new headers.
    EXPECT_EQ(version_number(), QUORVEX_VERSION);
    EXPECT_STREQ(version_string(), QUORVEX_VERSION_STRING);
    // Two decimal digits each for minor and patch: 2.3.4 would be 20304. A minor or patch of 100
    // would spill into its neighbour.
    EXPECT_EQ(QUORVEX_VERSION, QUORVEX_VERSION_MAJOR * 10000 + QUORVEX_VERSION_MINOR * 100 + QUORVEX_VERSION_PATCH);
}

namespace {
// The library's other names drawing what the renderer object draws.
void draw_by_bindings(draw_target& frame, shapetype& solid, const vectortype<float>& light, int16_t range) {
    // The binding lasts as long as this object, so it needs a name; an unnamed one would end
    // before the draw.
    bind_target bound(frame, light, range);
    solid.draw();
}
}  // namespace

TEST(RendererObject, DrawsTheSamePixelsAsTheLibrarysNames) {
    struct pose_case {
        pointtype<int16_t> at;
        float xy, xz, yz;
        vectortype<float> light;
        int16_t range;
    };
    const std::vector<pose_case> cases{
        {{160, 100, 256}, 0.3f, 0.7f, 0.2f, {-10, -10, -2}, 32},
        {{40, 180, 90}, 1.1f, -0.4f, 2.5f, {3, -1, 7}, 16},
        {{300, -20, 600}, 0.0f, 0.0f, 0.0f, {0, 0, 0}, 1},     // off the top edge, flat shading
        {{160, 100, -30}, 2.0f, 1.0f, 0.5f, {-1, 0, 0}, 200},  // nearer than 0: covers the screen
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        // Each route gets a cube of its own, built afresh for each case, because turning and
        // drawing change a shape and would carry over.
        auto ours = cube(40);
        auto theirs = cube(40);
        ASSERT_TRUE(ours && theirs);
        ours->rotate(cases[c].xy, cases[c].xz, cases[c].yz);
        theirs->rotate(cases[c].xy, cases[c].xz, cases[c].yz);
        renderer r;
        r.set_light(cases[c].light);
        r.set_shading_range(cases[c].range);
        r.draw(*ours, cases[c].at);
        draw_target frame;
        // This route reads the place from the shape itself, where the renderer takes it as an
        // argument. Each case has an x other than 0, so the check for 0 below would notice the
        // renderer storing its place in the shape.
        theirs->parts().position = cases[c].at;
        draw_by_bindings(frame, theirs->parts(), cases[c].light, cases[c].range);
        EXPECT_TRUE(r.frame() == frame) << "case " << c;
        EXPECT_EQ(ours->parts().position.x, 0) << "the shape's own position is kept";
    }
    renderer lines;
    draw_target frame;
    const std::vector<pointtype<int16_t>> triangle{{10, 10, 5}, {200, 40, 900}, {60, 190, 60}};
    lines.draw_polygon(triangle, 77);
    lines.draw_line({0, 0, 0}, {319, 199, 400}, 9);
    {
        bind_target bound(frame);
        polygon3d(triangle.data(), 3, 77);
        line3d(0, 0, 0, 319, 199, 400, 9);
    }
    EXPECT_TRUE(lines.frame() == frame);
    // The triangle does not reach this corner, so the 9 comes from the line. It also rules out two
    // blank frames passing as equal.
    EXPECT_EQ(lines.pixel(0, 0), 9);
}

TEST(RendererObject, TouchesNoStateOfTheThreadOrTheProgram) {
    draw_target mine;
    vectortype<float> program_light{1, 2, 3};
    // light_direction belongs to the whole program, so its old value is kept here and put back for
    // the tests that follow.
    const vectortype<float> saved = light_direction;
    light_direction = program_light;
    {
        bind_target bound(mine);
        shading_range = 5;
        renderer r;
        r.set_light({-10, -10, -2});
        // The settings given to the renderer differ from those outside it: 900 against a maxz of
        // 1024, and another light. A setting that leaked out would therefore be seen.
        r.set_far_depth(900);
        auto solid = cube(30);
        ASSERT_TRUE(solid);
        r.draw(*solid, {160, 100, 300});
        // Shows that the renderer did draw; otherwise the checks that nothing changed would prove
        // little.
        EXPECT_NE(r.pixel(160, 100), 0);
        EXPECT_EQ(vmem, mine.colour()) << "the thread's target is back";
        EXPECT_EQ(shading_range, 5);
        EXPECT_EQ(current_scene, nullptr);
        EXPECT_EQ(current_observer, nullptr);
        EXPECT_EQ(std::memcmp(&light_direction, &program_light, sizeof program_light), 0);
        EXPECT_EQ(maxz, 1024);
    }
    light_direction = saved;
    EXPECT_TRUE(mine == draw_target()) << "nothing was drawn into the thread's own target";
}

TEST(RendererObject, ObservedDrawingKeepsItsPixels) {
    auto a = cube(40), b = cube(40);
    ASSERT_TRUE(a && b);
    a->rotate(0.4f, 0.9f, 0.1f);
    b->rotate(0.4f, 0.9f, 0.1f);
    renderer plain_view, observed;
    frame_observer seen;
    // Numbered before the draw, since drawing may put the plates in another order.
    seen.number_plates(b->parts());
    observed.set_observer(&seen);
    plain_view.draw(*a, {160, 100, 200});
    observed.draw(*b, {160, 100, 200});
    EXPECT_TRUE(plain_view.frame() == observed.frame());
    EXPECT_EQ(seen.plates().size(), 6u);
    EXPECT_EQ(current_observer, nullptr);
}

// A plate of fewer than three corners is allowed in a shape and draws
// nothing, by either renderer (the sanitizer build checks no read strays).
TEST(ShapeContract, PlatesOfNoneToTwoCornersDrawNothing) {
    const std::vector<pointtype<float>> corners{{-20, -20, 0}, {20, -20, 0}, {0, 20, 0}};
    // Plates of no, one and two corners, each index a good one, so from_mesh has no reason to
    // refuse them.
    auto few = shape::from_mesh(corners, {{10, {}}, {20, {0}}, {30, {0, 1}}});
    ASSERT_TRUE(few) << few.error().describe();
    renderer r;
    r.draw(*few, {160, 100, 100});
    EXPECT_TRUE(r.frame() == draw_target());
    {
        draw_target frame;
        bind_target bound(frame);
        // The plain renderer takes no place as an argument, so the shape has to carry it.
        few->parts().position = {160, 100, 100};
        plain::draw_shape(few->parts());
        EXPECT_TRUE(frame == draw_target());
    }
    auto with_triangle = shape::from_mesh(corners, {{10, {}}, {20, {0, 1}}, {30, {0, 1, 2}}});
    ASSERT_TRUE(with_triangle);
    r.draw(*with_triangle, {160, 100, 100});
    // The shape's origin lands on this pixel and lies inside the triangle. Shading adds less than
    // the range to the base colour 30, hence the upper bound, and the two short plates before it
    // must not stop the triangle.
    EXPECT_GE(r.pixel(160, 100), 30) << "the triangle, shaded above its base colour";
    EXPECT_LT(r.pixel(160, 100), 30 + renderer::default_shading_range);
}
