/*
 * Exercises the shape model: its byte format, shapes built in code, clones, moves and saved poses,
 * turns about points, and drawing with the plates sorted by average depth. Plates hold pointers
 * into their shape's corner array, and much follows from that: saving turns pointers back into
 * indices, a clone must point into its own array, and a change to a corner reaches the plates that
 * share it. Drawing reorders the plate array itself, which is why a pose records the order too.
 * Arrays are released by explicit freeme calls, and the reason for a failure is read from
 * last_error.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>
#include "frame_fixture.h"
#include <quorvex/error.h>
#include "read_file.h"
#include <quorvex/render/target.h>
#include <quorvex/shapes/shapes.h>
#include "temp_folder.h"

using namespace quorvex;

namespace fs = std::filesystem;

namespace {
// The 49-byte file: corners (0,0,0), (1,0,0), (0,1,0) and one plate of colour 32 over them.
const std::vector<uint8_t> triangle_file = {
    0x03, 0x00, 0x01, 0x00, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,
    0,    0x80, 0x3F, 0,    0, 0, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,
    0x80, 0x3F, 0,    0,    0, 0, 0x20, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
};

std::string temp_path(const char* name) {
    // The folder is a function static, made on the first call and shared by the tests of this
    // process, so file names must not clash. Two tests rely on missing.s3d not existing.
    static const scoped_temp_folder dir("quorvex_shapes_test");
    return (dir.path / name).string();
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before a test reads them. Binary mode keeps Windows from altering bytes of value 10.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The result is returned even when loading fails; pass loaded to tell the two apart. The shape
// cannot be copied, so it leaves by move or in place, and the caller then releases it with freeme.
shapetype load(const std::vector<uint8_t>& bytes, bool* loaded = nullptr) {
    shapetype s;
    const bool ok = load_shape_bytes(s, bytes.data(), bytes.size());
    if (loaded) *loaded = ok;
    return s;
}

// Two triangles sharing the edge between corners 1 and 2.
std::vector<uint8_t> two_plates_file() {
    std::vector<uint8_t> b = triangle_file;
    // Offset 2 is the low byte of the plate count. The record added below holds colour 7, a count
    // of 3 and the indices 2, 1, 0 in two bytes each, which makes the file 49 + 9 = 58 bytes.
    b[2] = 2;  // two plates
    const uint8_t second[] = {0x07, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00};
    b.insert(b.end(), second, second + sizeof second);
    return b;
}

pointtype<float> pf(float x, float y, float z) {
    pointtype<float> p;
    p.init(x, y, z);
    return p;
}

// A shape of the given corners, with no plates.
shapetype corners_only(std::initializer_list<pointtype<float>> corners) {
    shapetype s;
    s.numcorners = static_cast<int16_t>(corners.size());
    // Both arrays come from new[] because freeme releases them later. The plate array has no
    // elements but a pointer that is not null, and numplates keeps the 0 of a new shape.
    s.corner = new pointtype<float>[corners.size()];
    int n = 0;
    for (auto& c : corners) s.corner[n++] = c;
    s.plate = new platetype[0];
    return s;
}

void expect_same_corners(const shapetype& a, const shapetype& b) {
    // Stops here on unequal counts, since the loop would otherwise read past the shorter array.
    // The coordinates are compared exactly, so both shapes must have gone through the same
    // rounding.
    ASSERT_EQ(a.numcorners, b.numcorners);
    for (int n = 0; n < a.numcorners; ++n) {
        EXPECT_EQ(a.corner[n].x, b.corner[n].x) << n;
        EXPECT_EQ(a.corner[n].y, b.corner[n].y) << n;
        EXPECT_EQ(a.corner[n].z, b.corner[n].z) << n;
    }
}
}  // namespace

// The layout is two 16-bit counts, 12 bytes a corner, then for each plate a colour byte, a 16-bit
// count and 16-bit indices, low byte first. Here that is 4 + 3 * 12 + (1 + 2 + 3 * 2) = 49 bytes:
// corners from offset 4, the plate from 40 and its indices at 43, 45 and 47. Later tests patch
// bytes at these offsets.
TEST(ShapeFile, TriangleExampleLoadsAndSavesByteForByte) {
    shapetype s = load(triangle_file);
    ASSERT_EQ(s.numcorners, 3);
    ASSERT_EQ(s.numplates, 1);
    EXPECT_EQ(s.plate[0].colour, 32);
    ASSERT_EQ(s.plate[0].numcorners, 3);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(s.plate[0].corner[m], &s.corner[m]);
    EXPECT_EQ(s.corner[1].x, 1.0f);
    EXPECT_EQ(s.corner[2].y, 1.0f);
    std::vector<uint8_t> out;
    ASSERT_TRUE(save_shape_bytes(s, out));
    EXPECT_EQ(out, triangle_file);
    s.freeme();
}

TEST(ShapeFile, EmptyShapesAndEmptyPlatesAreWellFormed) {
    shapetype empty = load({0, 0, 0, 0});
    EXPECT_EQ(empty.numcorners, 0);
    EXPECT_EQ(empty.numplates, 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(save_shape_bytes(empty, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0}));
    empty.freeme();

    // A plate with no corners: colour 5, k = 0, no index read.
    bool loaded = false;
    shapetype s = load({0, 0, 1, 0, 5, 0, 0}, &loaded);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(s.numplates, 1);
    EXPECT_EQ(s.plate[0].numcorners, 0);
    EXPECT_EQ(s.plate[0].colour, 5);
    s.freeme();
}

TEST(ShapeFile, SharedCornersAreSharedPoints) {
    shapetype s = load(two_plates_file());
    ASSERT_EQ(s.numplates, 2);
    EXPECT_EQ(s.plate[0].corner[1], s.plate[1].corner[1]);
    // Stretching has to work on the corner array. Done through the plates, it would scale corner 1
    // twice, from 1 to 4 instead of 2.
    s.stretch(2, 2, 2);
    EXPECT_EQ(s.plate[1].corner[1]->x, 2.0f) << "stretching moves the shared corner once";
    std::vector<uint8_t> out;
    ASSERT_TRUE(save_shape_bytes(s, out));
    EXPECT_EQ(out[4 + 12 + 0], 0x00);  // corner 1 now (2, 0, 0): 2.0 is 00 00 00 40
    EXPECT_EQ(out[4 + 12 + 3], 0x40);
    EXPECT_EQ(out.size(), two_plates_file().size());
    s.freeme();
}

TEST(ShapeFile, EqualCoordinatesKeepTheirOwnIndices) {
    // Corners 0 and 1 are both (0,0,0); the plate uses 1, 0, 2.
    std::vector<uint8_t> b = triangle_file;
    std::memset(&b[4 + 12], 0, 12);
    // Saving must find an index from where the pointer lies in the corner array. A search by
    // coordinates would stop at corner 0 for both equal corners and write 0, 0, 2 instead of 1, 0,
    // 2.
    b[4 + 36 + 3] = 1;
    b[4 + 36 + 5] = 0;
    shapetype s = load(b);
    std::vector<uint8_t> out;
    ASSERT_TRUE(save_shape_bytes(s, out));
    EXPECT_EQ(out, b);
    s.freeme();
}

TEST(ShapeFile, MalformedFilesFailWithTheOffsetOfTheFault) {
    auto with = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    auto cut = [](size_t n) { return std::vector<uint8_t>(triangle_file.begin(), triangle_file.begin() + long(n)); };
    // The offset is where the item that failed begins, not where the bytes ran out. Cut at 20,
    // corner 1 starts at 4 + 12 = 16 and is incomplete, so 16 is reported. With the count raised
    // to 16 corners, three whole ones fit and the fourth starts at 40. Indices are checked as they
    // are read: the bad one at 43 is reported although the file also ends inside the next.
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
        int64_t offset;
    } cases[] = {
        {"empty file", {}, shape_truncated, 0},
        {"one count only", cut(3), shape_truncated, 2},
        {"corners cut short", cut(20), shape_truncated, 16},
        {"plate header cut short", cut(41), shape_truncated, 40},
        {"indices cut short", cut(47), shape_truncated, 47},
        {"negative corner count", with(triangle_file, 0, {0xFF, 0xFF}), shape_negative_corner_count, 0},
        {"negative plate count", with(triangle_file, 2, {0x00, 0x80}), shape_negative_plate_count, 2},
        {"index past the corners", with(triangle_file, 45, {0x03, 0x00}), shape_index_out_of_range, 45},
        {"negative index", with(triangle_file, 47, {0xFF, 0xFF}), shape_index_out_of_range, 47},
        {"bad index before the cut", with(cut(46), 43, {0x09, 0x00}), shape_index_out_of_range, 43},
        {"more corners than the file holds", with(triangle_file, 0, {0x10, 0x00}), shape_truncated, 40},
    };
    for (auto& c : cases) {
        clear_error();
        // Starts as true so that the check below proves the load reported failure.
        bool loaded = true;
        shapetype s = load(c.bytes, &loaded);
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(last_error().message, c.message) << c.name;
        EXPECT_EQ(last_error().offset, c.offset) << c.name;
        EXPECT_EQ(s.corner, nullptr) << c.name;
        EXPECT_EQ(s.plate, nullptr) << c.name;
        EXPECT_EQ(s.numcorners, 0) << c.name;
        EXPECT_EQ(s.numplates, 0) << c.name;
    }
}

TEST(ShapeFile, LoadFromFiles) {
    std::string good = temp_path("triangle.s3d");
    write_bytes(good, triangle_file);
    shapetype s;
    ASSERT_EQ(s.load(good.c_str()), 1);
    EXPECT_EQ(s.numcorners, 3);
    // Loading again into a shape that holds arrays replaces them.
    ASSERT_EQ(s.load(good.c_str()), 1);
    EXPECT_EQ(s.numplates, 1);

    std::string bad = temp_path("truncated.s3d");
    write_bytes(bad, std::vector<uint8_t>(triangle_file.begin(), triangle_file.end() - 1));
    // The shape still holds the triangle from the loads above. A file that opens but is cut short
    // must release it and leave the shape empty, not half filled.
    EXPECT_EQ(s.load(bad.c_str()), 0);
    EXPECT_EQ(s.numcorners, 0);
    EXPECT_EQ(s.corner, nullptr);

    shapetype untouched;
    untouched.position.init(1, 2, 3);
    EXPECT_EQ(untouched.load(temp_path("missing.s3d").c_str()), 0);
    EXPECT_EQ(untouched.corner, nullptr);
    EXPECT_EQ(untouched.position.z, 3);
    untouched.freeme();
    s.freeme();
    s.freeme();  // a second release does nothing
    EXPECT_EQ(s.plate, nullptr);
}

TEST(ShapeFile, AFailedLoadNamesTheFileTheOffsetAndTheFaultInOneCall) {
    // Ten corners and no plates, cut in the ninth corner record at byte 100.
    std::vector<uint8_t> ten(4 + 10 * 12, 0);
    ten[0] = 10;
    const std::string cut = temp_path("cut.s3d");
    // Corner 8 starts at 4 + 8 * 12 = 100 and needs bytes up to 111, but the file ends after 105.
    write_bytes(cut, std::vector<uint8_t>(ten.begin(), ten.begin() + 105));
    std::vector<uint8_t> bad_index = triangle_file;
    bad_index[47] = 0x07;
    const std::string index = temp_path("index.s3d");
    write_bytes(index, bad_index);
    const std::string folder = temp_path("folder.s3d");
    fs::create_directory(folder);
    // The offset is -1 when the fault has no place in the file. The flag marks the one case that
    // fails before the old arrays are given up: a missing file cannot be opened, while the folder
    // gets as far as reading and so empties the shape.
    struct {
        std::string path;
        int64_t offset;
        std::string message;
        bool untouched;
    } cases[] = {
        {cut, 100, shape_truncated, false},
        {index, 47, shape_index_out_of_range, false},
        {temp_path("missing.s3d"), -1, "cannot open file", true},
        {folder, -1, "cannot read file: Is a directory", false},
    };
    const std::string good = temp_path("good.s3d");
    write_bytes(good, triangle_file);
    for (const auto& c : cases) {
        shapetype s;
        // Three corners are loaded first, so that a shape left alone (3) can be told from an
        // emptied one (0).
        ASSERT_EQ(s.load(good.c_str()), 1);
        clear_error();
        EXPECT_EQ(s.load(c.path.c_str()), 0) << c.path;
        const error_info& why = last_error();
        EXPECT_EQ(why.file, c.path);
        EXPECT_EQ(why.offset, c.offset) << c.path;
        EXPECT_EQ(why.message, c.message) << c.path;
        EXPECT_EQ(s.numcorners, c.untouched ? 3 : 0) << "a file that cannot be opened leaves the shape as it was";
        s.freeme();
    }
    // A call that succeeds leaves the reason as it was.
    shapetype s;
    ASSERT_EQ(s.load(good.c_str()), 1);
    // The folder was the last case in the table, so its error must survive the successful load.
    EXPECT_EQ(last_error().file, folder);
    s.freeme();
}

TEST(ShapeFile, AnyFloatIsACornerAndDrawsWithoutFault) {
    // The format stores any float: NaN and infinite corners load, and
    // nonfinite_corner finds them for a caller that cannot use them.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[][3] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {nan, nan, nan}};
    draw_target target;
    // This test has no frame fixture, so it binds a target of its own before it clears or draws.
    bind_target bound(target);
    for (int corner = 0; corner < 3; ++corner)
        for (const auto& xyz : odd) {
            std::vector<uint8_t> bytes = triangle_file;
            // Coordinate a of a corner sits at 4 + 12 * corner + 4 * a. For corner 2 and z that is
            // 36, the last four bytes before the plate.
            for (int a = 0; a < 3; ++a) std::memcpy(&bytes[4 + 12 * size_t(corner) + 4 * size_t(a)], &xyz[a], 4);
            bool loaded = false;
            shapetype s = load(bytes, &loaded);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(nonfinite_corner(s), corner);
            for (int16_t z : {int16_t(0), int16_t(500), int16_t(-32768)}) {
                // There is no picture to compare here. The point is that projecting and sorting
                // such corners returns without a fault, at depths that include the lowest 16-bit
                // value.
                cleardepth();
                s.position.init(160, 100, z);
                s.draw();
            }
            s.freeme();
        }
    shapetype fine = load(triangle_file);
    EXPECT_EQ(nonfinite_corner(fine), -1);
    fine.freeme();
}

TEST(ShapeFile, FailedSaveLeavesTheOldFileByteIdentical) {
    std::string path = temp_path("keep.s3d");
    write_bytes(path, two_plates_file());
    shapetype s = load(triangle_file);
    // A plate pointer outside the corner array cannot be saved.
    pointtype<float> stray;
    // The pointer is kept so that the shape can be made whole again; the last save must succeed
    // and write the triangle.
    pointtype<float>* kept = s.plate[0].corner[2];
    s.plate[0].corner[2] = &stray;
    EXPECT_EQ(s.save(path.c_str()), 0);
    EXPECT_EQ(last_error().file, path);
    EXPECT_EQ(last_error().message, "plate 0 points outside the corner array");
    EXPECT_EQ(*read_file(path.c_str()), two_plates_file());
    // Nor can a file in a folder that does not exist.
    s.plate[0].corner[2] = kept;
    EXPECT_EQ(s.save((temp_path("none") + "/no/such/dir.s3d").c_str()), 0);
    // A good save replaces the file, with exactly the shape's bytes.
    EXPECT_EQ(s.save(path.c_str()), 1);
    EXPECT_EQ(*read_file(path.c_str()), triangle_file);
    // Covers the failed saves as well as the good one: none of them may leave a partial file
    // beside the target.
    for (auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "temporary left behind";
    s.freeme();
}

TEST(PlateModel, InitFreemeAndAverageDepth) {
    pointtype<float> c[3] = {pf(0, 0, 1), pf(0, 0, 2), pf(0, 0, 2)};
    platetype p;
    ASSERT_EQ(p.init(3), 1);
    for (int m = 0; m < 3; ++m) p.corner[m] = &c[m];
    EXPECT_EQ(p.calc_avgz(), 1);  // 5/3 truncated
    for (auto& q : c) q.z = -q.z;
    // The average -5/3 goes towards zero to -1; rounding down would give -2.
    EXPECT_EQ(p.calc_avgz(), -1);
    EXPECT_EQ(p.avgz, -1);
    ASSERT_EQ(p.init(0), 1);  // releases the old array, allocates an empty one
    // With no corners there is nothing to divide by, so the result must be 0 without a division.
    EXPECT_EQ(p.calc_avgz(), 0);
    p.freeme();
    EXPECT_EQ(p.corner, nullptr);
    EXPECT_EQ(p.numcorners, 0);
    ASSERT_EQ(p.init(4), 1);
    p.freeme();
    // After freeme the count may be 4 while the corner pointer is null, so code must not take the
    // count as proof that corners exist.
    EXPECT_EQ(p.numcorners, 4) << "freeme keeps the count";
}

TEST(Shape, StretchAndSetcolour) {
    shapetype s = load(two_plates_file());
    s.corner[1].init(2.0f, -4.0f, 0.5f);
    s.stretch(1.5f, 1.5f, 1.5f);
    EXPECT_EQ(s.plate[0].corner[1]->x, 3.0f);
    EXPECT_EQ(s.plate[1].corner[1]->y, -6.0f);
    EXPECT_EQ(s.corner[1].z, 0.75f);
    s.setcolour(77);
    EXPECT_EQ(s.plate[0].colour, 77);
    EXPECT_EQ(s.plate[1].colour, 77);
    s.freeme();
    shapetype empty;
    empty.stretch(2, 2, 2);
    empty.setcolour(1);
    EXPECT_EQ(empty.numplates, 0);
}

TEST(Rotation, PlaneOrderAndPrecision) {
    const float half_pi = static_cast<float>(M_PI / 2);
    shapetype s = corners_only({pf(1, 0, 0), pf(0, 1, 0)});
    s.rotate(half_pi, 0, 0);
    // The result is not 0: the float nearest pi / 2 lies slightly above it, so the cosine is about
    // -4.4e-8. The exact comparison requires the cosine to be taken of the angle as a double and
    // then narrowed.
    EXPECT_EQ(s.corner[0].x, static_cast<float>(std::cos(double(half_pi))));
    EXPECT_EQ(s.corner[0].y, 1.0f);
    EXPECT_NEAR(s.corner[1].x, -1.0f, 1e-7);
    s.freeme();

    shapetype t = corners_only({pf(1, 0, 0)});
    // The first angle turns in the x-y plane and takes (1, 0, 0) to (0, 1, 0), where the second
    // turn, in x-z, has nothing to move. In the opposite order the point would end on the z axis,
    // so this pins the order.
    t.rotate(half_pi, half_pi, 0);
    EXPECT_NEAR(t.corner[0].x, 0, 1e-6);
    EXPECT_NEAR(t.corner[0].y, 1, 1e-6);
    EXPECT_NEAR(t.corner[0].z, 0, 1e-6);
    t.freeme();

    shapetype u = corners_only({pf(0.3f, -1.7f, 9.1f)});
    u.rotate(0, 0, 0);
    EXPECT_EQ(u.corner[0].x, 0.3f);
    EXPECT_EQ(u.corner[0].z, 9.1f);
    u.freeme();
}

TEST(Rotation, AboutACentre) {
    auto make = [] { return corners_only({pf(1, 2, 3), pf(-4.5f, 0.25f, 7), pf(10, 20, 30)}); };
    shapetype a = make(), b = make(), c = make(), d = make();
    a.rotate(0.3f, -1.1f, 2.0f);
    b.rotaround(pf(0, 0, 0), 0.3f, -1.1f, 2.0f);
    // A centre at the origin must match a plain rotate exactly, as subtracting and adding zero
    // costs no precision.
    expect_same_corners(a, b);

    c.rotaround(pf(10, 20, 30), 0.3f, -1.1f, 2.0f);
    rotshape(&d, 10, 20, 30, 0.3f, -1.1f, 2.0f);
    expect_same_corners(c, d);
    // Its offset from the centre is exactly 0 and stays 0 through the turns, so adding the centre
    // back gives the same floats.
    EXPECT_EQ(c.corner[2].x, 10.0f) << "a corner on the centre stays on it";
    EXPECT_EQ(c.corner[2].y, 20.0f);
    EXPECT_EQ(c.corner[2].z, 30.0f);
    for (auto* s : {&a, &b, &c, &d}) s->freeme();
}

TEST(Rotation, SteeredByTwoPoints) {
    auto make = [] { return corners_only({pf(1, 2, 3), pf(-4.5f, 0.25f, 7)}); };
    shapetype a = make(), b = make();
    a.position.init(5, 6, 7);
    b.position = a.position;
    pointtype<float> at = pf(5, 6, 7);
    a.rotaround(at, at, 0.7f);
    b.rotate(0.7f, 0, 0);
    expect_same_corners(a, b);

    // a = b elsewhere: an x-y turn about (a - position), z unchanged.
    shapetype c = make(), d = make(), unturned = make();
    // The position is left at its start value, so the centre is (2, 3). The z of 100 must not
    // matter to an x-y turn, which is why d can use 0. The two calls may round differently, hence
    // the tolerance, but z must stay exact.
    c.rotaround(pf(2, 3, 100), pf(2, 3, 100), 0.7f);
    d.rotaround(pf(2, 3, 0), 0.7f, 0, 0);
    for (int n = 0; n < 2; ++n) {
        EXPECT_NEAR(c.corner[n].x, d.corner[n].x, 1e-5);
        EXPECT_NEAR(c.corner[n].y, d.corner[n].y, 1e-5);
        EXPECT_EQ(c.corner[n].z, unturned.corner[n].z);
    }
    shapetype empty;
    empty.rotaround(pf(0, 0, 0), pf(1, 1, 1), 1.0f);
    EXPECT_EQ(empty.numcorners, 0);
    for (auto* s : {&a, &b, &c, &d, &unturned}) s->freeme();
}

using Draw = FrameTest;

TEST_F(Draw, SortsPlatesNearestFirstAndStably) {
    // Plates whose average depths are 5, 3, 4 and 3: drawn (and left) as 3, 3, 4, 5.
    shapetype s;
    s.numcorners = 4;
    s.corner = new pointtype<float>[4];
    s.corner[0].init(0, 0, 5);
    s.corner[1].init(0, 0, 3);
    s.corner[2].init(0, 0, 4);
    s.corner[3].init(0, 0, 3);
    s.numplates = 4;
    s.plate = new platetype[4];
    for (int n = 0; n < 4; ++n) {
        s.plate[n].init(1);
        s.plate[n].corner[0] = &s.corner[n];
        // The colour records the plate's first place in the array, so the order after the sort can
        // be read back. For depths 5, 3, 4, 3 it becomes 1, 3, 2, 0, with plate 1 still ahead of
        // its equal, plate 3.
        s.plate[n].colour = static_cast<uint8_t>(n);
    }
    s.position.init(160, 100, 100);
    s.draw();
    int order[] = {1, 3, 2, 0};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(s.plate[n].colour, order[n]) << n;
    s.draw();  // nothing moves on a second drawing
    for (int n = 0; n < 4; ++n) EXPECT_EQ(s.plate[n].colour, order[n]) << n;
    s.freeme();
}

// The offset from the centre (160, 100) is scaled by (maxz + 50 - z) / 1024, with maxz at 1024.
// For (300, 8, 0) that is 1074 / 1024 = 1.049: 160 + 140 * 1.049 = 306.8 and 100 - 92 * 1.049 =
// 3.5. For (0, 199, 1024) it is 50 / 1024, which gives 152.2 and 104.8. A y of -1 in the table
// means that nothing is drawn.
TEST_F(Draw, ProjectsThePositionAboutTheScreenCentre) {
    // A plate whose three corners coincide at the shape's origin marks the
    // projected position with one pixel.
    struct {
        int16_t pos[3];
        int x, y;
    } cases[] = {
        {{330, 0, 0}, 319, -1},  // 160 + 170 * 1074/1024 = 338.3: off screen
        {{300, 8, 0}, 306, 3},   // 306.8 and 3.5, truncated
        {{160, 100, 700}, 160, 100}, {{0, 199, 1024}, 152, 104},
        {{5, 190, 1074}, 160, 100},  // at maxz + 50 every position lands on the centre
    };
    for (auto& c : cases) {
        cleardepth();
        shapetype s = load(triangle_file);
        for (int n = 0; n < 3; ++n) s.corner[n].init(0, 0, 0);
        s.position.init(c.pos[0], c.pos[1], c.pos[2]);
        s.draw();
        if (c.y < 0) {
            EXPECT_EQ(drawn_pixels(), 0);
        } else {
            EXPECT_EQ(drawn_pixels(), 1);
            EXPECT_EQ(readdepth(int16_t(c.x), int16_t(c.y)), c.pos[2]) << c.x << "," << c.y;
        }
        s.freeme();
    }
}

TEST_F(Draw, NothingBeyondTheFarLimitOrWithoutPlates) {
    shapetype s = load(triangle_file);
    // One past maxz + 50 = 1074, the depth at which the test above still draws. Beyond it the
    // scale would turn negative and mirror the position about the centre.
    s.position.init(160, 100, 1075);
    s.draw();
    shapetype empty;
    empty.draw();
    EXPECT_EQ(drawn_pixels(), 0);
    s.freeme();
}

TEST_F(Draw, SortsLikeAStableSortWhereverTheFirstPlateOutOfOrderIs) {
    // Average depths of single-corner plates; the plates before the first
    // one out of order are passed over, and a late plate may have to move
    // back past all of them.
    const std::vector<std::vector<float>> orders = {
        {1, 2, 3, 4, 0}, {0, 1, 5, 6, 2, 2, 7}, {3, 3, 3}, {2, 1}, {1, 5, 6, 2, 9, -4}, {-3, -2, 8, 8, 7, -9},
    };
    for (const auto& depths : orders) {
        shapetype s;
        s.numcorners = s.numplates = static_cast<int16_t>(depths.size());
        s.corner = new pointtype<float>[depths.size()];
        s.plate = new platetype[depths.size()];
        for (size_t n = 0; n < depths.size(); ++n) {
            // With one corner a plate's average is that corner's z, and these are whole numbers,
            // so truncation makes no false ties. In the first list the last plate has to pass four
            // others; the equal threes must not move.
            s.corner[n].init(0, 0, depths[n]);
            s.plate[n].init(1);
            s.plate[n].corner[0] = &s.corner[n];
            s.plate[n].colour = static_cast<uint8_t>(n);
        }
        std::vector<size_t> expected(depths.size());
        for (size_t n = 0; n < expected.size(); ++n) expected[n] = n;
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return depths[a] < depths[b]; });
        s.position.init(160, 100, 100);
        s.draw();
        for (size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(s.plate[n].colour, expected[n]) << n;
        s.freeme();
    }
}

TEST_F(Draw, AverageDepthsOfEveryCornerCount) {
    // Corners with fractions, signs and depths whose average leaves 16 bits;
    // each average is the float sum in corner order over the count, truncated.
    const float z[] = {0.75f, -3.5f, 1e-3f,  65535.5f, -40000.25f, 7.0f,     12345.678f, -0.5f, 3.3f, 98765.4f, -1.0f,
                       2.5f,  4.0f,  -7.75f, 30000.0f, 30000.0f,   30000.0f, 30000.0f,   0.1f,  0.2f, 0.3f};
    constexpr int corners = sizeof z / sizeof z[0];
    shapetype s;
    s.numcorners = corners;
    s.corner = new pointtype<float>[corners];
    for (int n = 0; n < corners; ++n) s.corner[n].init(1000, 1000, z[n]);  // off the screen
    s.numplates = 6 * 4;
    s.plate = new platetype[size_t(s.numplates)];
    std::vector<int16_t> expected;
    for (int16_t m = 0; m < s.numplates; ++m) {
        // Counts run 1 to 6 and repeat, so the 24 plates give four of each, should the averaging
        // treat some counts separately.
        const auto count = static_cast<int16_t>(m % 6 + 1);
        s.plate[m].init(count);
        float sum = 0.0f;
        for (int16_t c = 0; c < count; ++c) {
            // Steps of 3 over at most 6 corners stay below 21, so a plate does not repeat a
            // corner. The sum is kept in float and in corner order, because another order could
            // round differently and change the truncated result.
            s.plate[m].corner[c] = &s.corner[(m * 5 + c * 3) % corners];
            sum = s.plate[m].corner[c]->z + sum;
        }
        s.plate[m].colour = static_cast<uint8_t>(m);
        expected.push_back(trunc_int16(double(sum) / count));
        EXPECT_EQ(s.plate[m].calc_avgz(), expected.back()) << m;
    }
    s.position.init(160, 100, 100);
    s.draw();
    // Drawing has reordered the plates, so the colour, set to the first index, picks the matching
    // expected value.
    for (int16_t m = 0; m < s.numplates; ++m) EXPECT_EQ(s.plate[m].avgz, expected[s.plate[m].colour]) << m;
    s.freeme();
}

// A shape cannot be copied, which would share its arrays; it can be moved.
static_assert(!std::is_copy_constructible_v<shapetype>);
static_assert(!std::is_copy_assignable_v<shapetype>);
static_assert(std::is_nothrow_move_constructible_v<shapetype>);
static_assert(std::is_nothrow_move_assignable_v<shapetype>);

namespace {
// The same points as in triangle_file, so one plate of colour 32 over them must save as those 49
// bytes.
const std::vector<pointtype<float>> triangle_corners = {pf(0, 0, 0), pf(1, 0, 0), pf(0, 1, 0)};
}  // namespace

TEST(MadeShape, BuildsWhatTheFileHolds) {
    shapetype s;
    ASSERT_TRUE(make_shape(s, triangle_corners, {{32, {0, 1, 2}}}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(save_shape_bytes(s, out));
    EXPECT_EQ(out, triangle_file);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(s.plate[0].corner[m], &s.corner[m]);
    // Building again into a shape that holds arrays replaces them.
    s.position.init(1, 2, 3);
    ASSERT_TRUE(make_shape(s, {}, {}));
    EXPECT_EQ(s.numcorners, 0);
    EXPECT_EQ(s.numplates, 0);
    EXPECT_EQ(s.position.z, 3) << "position is the caller's";
    s.freeme();
}

TEST(MadeShape, RefusesWhatTheFileCannotHoldWithAReason) {
    const std::vector<pointtype<float>> too_many_corners(32768);
    const std::vector<shape_plate> too_many_plates(32768);
    // A plate's corner count is unsigned, so its limit is 65535, while the shape's own counts are
    // signed and stop at 32767. Repeating index 0 is allowed, so one valid corner is enough to
    // reach the limit.
    const std::vector<shape_plate> widest_plate = {{1, std::vector<int32_t>(65535, 0)}};
    const std::vector<shape_plate> too_wide_plate = {{1, std::vector<int32_t>(65536, 0)}};
    struct {
        const char* name;
        // A reference spares a copy of the 32768 points. The entries written as {} bind a
        // temporary that lives as long as the table, as this is aggregate initialisation.
        const std::vector<pointtype<float>>& corners;
        std::vector<shape_plate> plates;
        const char* reason;
    } cases[] = {
        {"negative index",
         triangle_corners,
         {{1, {0, 1, 2}}, {1, {0, -1, 2}}},
         "plate 1, corner 1: index -1 is not one of the 3 corners"},
        {"index past the corners",
         triangle_corners,
         {{1, {0, 1, 3}}},
         "plate 0, corner 2: index 3 is not one of the 3 corners"},
        {"index of no corner", {}, {{1, {0}}}, "plate 0, corner 0: index 0 is not one of the 0 corners"},
        {"more corners than 16 bits count", too_many_corners, {}, "32768 corners: a shape holds at most 32767"},
        {"more plates than 16 bits count", {}, too_many_plates, "32768 plates: a shape holds at most 32767"},
        {"a plate of more than 65535 corners", triangle_corners, too_wide_plate,
         "plate 0: 65536 corners: a plate holds at most 65535"},
    };
    for (auto& c : cases) {
        shapetype s;
        // The shape is filled first, so the null checks below show that a refusal also releases
        // what was there.
        ASSERT_TRUE(make_shape(s, triangle_corners, {{1, {0, 1, 2}}}));
        clear_error();
        EXPECT_FALSE(make_shape(s, c.corners, c.plates)) << c.name;
        EXPECT_EQ(last_error().message, c.reason) << c.name;
        EXPECT_EQ(s.corner, nullptr) << c.name;
        EXPECT_EQ(s.plate, nullptr) << c.name;
        EXPECT_EQ(s.numcorners, 0) << c.name;
        EXPECT_EQ(s.numplates, 0) << c.name;
    }
    // The limits themselves are allowed.
    shapetype s;
    ASSERT_TRUE(make_shape(s, std::vector<pointtype<float>>(32767), std::vector<shape_plate>(32767)));
    ASSERT_TRUE(make_shape(s, triangle_corners, widest_plate));
    EXPECT_EQ(s.plate[0].numcorners, 65535);
    s.freeme();
}

TEST(MadeShape, ACloneIsDeepAndBothAreReleasedOnce) {
    // Built in code, cloned, the clone turned and released, then the
    // original: under AddressSanitizer any sharing or mismatched release
    // (new[] against free, a double delete[]) fails here.
    shapetype a;
    ASSERT_TRUE(make_shape(a, {pf(0, 0, 0), pf(10, 0, 0), pf(0, 10, 0), pf(0, 0, 10)},
                           {{32, {0, 1, 2}}, {64, {0, 2, 3}}, {96, {}}}));
    a.position.init(160, 100, 300);
    a.velocity.init(1, 2, 3);
    shapetype b;
    ASSERT_TRUE(make_shape(b, triangle_corners, {{1, {0, 1, 2}}}));  // released by the clone
    ASSERT_TRUE(a.clone(b));
    std::vector<uint8_t> saved_a, saved_b;
    ASSERT_TRUE(save_shape_bytes(a, saved_a));
    ASSERT_TRUE(save_shape_bytes(b, saved_b));
    EXPECT_EQ(saved_a, saved_b);
    EXPECT_EQ(b.position.z, 300);
    EXPECT_EQ(b.velocity.deltaz, 3);
    ASSERT_NE(b.corner, a.corner);
    for (int16_t n = 0; n < b.numplates; ++n) {
        // Holds for the plate without corners too: its clone must have an empty array of its own,
        // as two null pointers would compare equal and fail here.
        EXPECT_NE(b.plate[n].corner, a.plate[n].corner);
        for (uint16_t m = 0; m < b.plate[n].numcorners; ++m) {
            EXPECT_GE(b.plate[n].corner[m], b.corner);
            EXPECT_LT(b.plate[n].corner[m], b.corner + b.numcorners);
        }
    }
    b.rotate(1, 2, 3);
    EXPECT_EQ(a.corner[1].x, 10.0f) << "turning the clone leaves the original";
    b.freeme();
    // Read through a plate after the clone is gone. Had the clone's release freed a shared array,
    // this would touch freed memory.
    EXPECT_EQ(a.plate[1].corner[2]->z, 10.0f);
    a.freeme();

    // A moved shape hands its arrays over: releasing both releases them once.
    shapetype c;
    ASSERT_TRUE(make_shape(c, triangle_corners, {{1, {0, 1, 2}}}));
    shapetype d = std::move(c);
    // Moving must null the source's pointers and counts, which makes the later freeme of c and d
    // do nothing.
    EXPECT_EQ(c.corner, nullptr);
    EXPECT_EQ(c.numplates, 0);
    EXPECT_EQ(d.numplates, 1);
    // Assigning one releases what the target held (LeakSanitizer would see it).
    shapetype g;
    ASSERT_TRUE(make_shape(g, triangle_corners, {{1, {0, 1, 2}}, {2, {2, 1, 0}}}));
    g = std::move(d);
    EXPECT_EQ(g.numplates, 1);
    EXPECT_EQ(d.plate, nullptr);
    c.freeme();
    d.freeme();
    g.freeme();

    // A plate that points elsewhere cannot be cloned.
    shapetype e = load(triangle_file), f;
    pointtype<float> stray;
    pointtype<float>* kept = e.plate[0].corner[1];
    e.plate[0].corner[1] = &stray;
    EXPECT_FALSE(e.clone(f));
    EXPECT_EQ(last_error().message, "plate 0 points outside the corner array");
    EXPECT_EQ(f.corner, nullptr);
    e.plate[0].corner[1] = kept;
    e.freeme();
}

TEST(MadeShape, APoseRestoredGivesBackCornersAndPlateOrder) {
    shapetype s;
    ASSERT_TRUE(make_shape(s, {pf(0, 0, 1), pf(9, 0, 2), pf(0, 9, 3), pf(1, 1, 4), pf(7, 2, 5), pf(3, 8, 6)},
                           {{32, {0, 1, 2}}, {7, {3, 4, 5}}}));
    std::vector<uint8_t> made;
    ASSERT_TRUE(save_shape_bytes(s, made));
    shape_pose start;
    ASSERT_TRUE(s.save_pose(start));
    s.rotate(0.5f, 1.5f, -2.0f);
    // The turned corners of the other plate are at most sqrt(3 * 3 + 8 * 8 + 6 * 6) = 10.4 from
    // the origin, so an average depth of 100 puts this plate behind it and the draw has to swap
    // them.
    for (int n = 0; n < 3; ++n) s.corner[n].z = 100;  // the first plate now sorts last
    draw_target target;
    bind_target bound(target);
    cleardepth();
    s.draw();
    ASSERT_EQ(s.plate[0].colour, 7) << "the draw reordered the plates";
    ASSERT_TRUE(s.restore_pose(start));
    std::vector<uint8_t> out;
    ASSERT_TRUE(save_shape_bytes(s, out));
    EXPECT_EQ(out, made) << "corners bit for bit, plates in their first order";

    // Not this shape's pose: refused, the shape unchanged.
    shapetype other = load(triangle_file);
    EXPECT_FALSE(other.restore_pose(start));
    EXPECT_EQ(last_error().message, "the pose has 6 corners, the shape 3") << last_error().message;
    shapetype twin;
    ASSERT_TRUE(s.clone(twin));
    // The clone has equal counts and contents and is still refused. A pose belongs to the shape
    // that saved it, so a clone needs a pose of its own.
    EXPECT_FALSE(twin.restore_plate_order(start));
    EXPECT_EQ(last_error().message, "plate 0 is not one of the pose's plates");
    for (auto* shape : {&s, &other, &twin}) shape->freeme();
}

TEST_F(Draw, AShapeWhosePlateOrderIsResetDrawsAsAFreshOne) {
    // Two overlapping squares in one plane at equal depth, the file listing
    // the red one first: where they overlap the first drawn keeps the pixel.
    // Drawn once with the blue square nearer, the sort puts blue first and
    // keeps it there for the later tie; a reset puts red first again.
    auto square = [](float x, float y) {
        return std::vector<pointtype<float>>{pf(x, y, 0), pf(x + 40, y, 0), pf(x + 40, y + 40, 0), pf(x, y + 40, 0)};
    };
    // The squares run from -30 to 10 and from -10 to 30 on both axes, so they overlap in a 20 by
    // 20 area before projection. The different colours there show which plate was drawn first.
    std::vector<pointtype<float>> corners = square(-30, -30);
    for (const auto& c : square(-10, -10)) corners.push_back(c);
    const std::vector<shape_plate> plates = {{32, {0, 1, 2, 3}}, {96, {4, 5, 6, 7}}};
    auto frame_of = [&](shapetype& s) {
        cleardepth();
        cls();
        s.position.init(160, 100, 200);
        s.draw();
        return std::vector<uint8_t>(vmem, vmem + screen_bytes);
    };
    shapetype fresh, used;
    ASSERT_TRUE(make_shape(fresh, corners, plates));
    ASSERT_TRUE(make_shape(used, corners, plates));
    shape_pose file_order;
    ASSERT_TRUE(used.save_pose(file_order));
    for (int n = 4; n < 8; ++n) used.corner[n].z = -5;  // blue nearer
    // Run for its side effect on the plate order; the picture is not needed. Setting z back to 0
    // then makes a tie, which the stable sort leaves with blue in front.
    frame_of(used);
    for (int n = 4; n < 8; ++n) used.corner[n].z = 0;

    const std::vector<uint8_t> expected = frame_of(fresh);
    EXPECT_NE(frame_of(used), expected) << "without a reset the tie goes to the plate drawn first before";
    ASSERT_TRUE(used.restore_plate_order(file_order));
    EXPECT_EQ(frame_of(used), expected);
    fresh.freeme();
    used.freeme();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with macros, Clang through __has_feature. The latter is tested in a
// nested #if because a preprocessor without it could not parse the call within the same condition.
#define QUORVEX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUORVEX_SANITIZED 1
#endif
#endif

TEST(ShapeFile, OutOfMemoryLoadReturnsZeroAndSaysWhatTheShapeNeeds) {
#if defined(QUORVEX_SANITIZED)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#elif defined(_WIN32)
    GTEST_SKIP() << "the load short of memory is tried in a child with a smaller address space (fork, setrlimit)";
#else
    // 200 plates of 65535 indices each: a 26 MB file whose pointer arrays
    // take 105 MB, loaded in a child whose address space may grow by 48 MB
    // only.
    constexpr int plates = 200, per_plate = 65535;
    const std::string path = temp_path("large.s3d");
    {
        std::ofstream out(path, std::ios::binary);
        // One corner and 200 plates, the counts low byte first. Each record below is a colour
        // byte, the count 65535 as FF FF and indices that are all 0, so they refer to that one
        // corner.
        const uint8_t head[] = {1, 0, uint8_t(plates & 0xFF), uint8_t(plates >> 8)};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        out.write(std::string(12, '\0').data(), 12);
        const std::string record = std::string("\x05\xFF\xFF", 3) + std::string(2 * per_plate, '\0');
        for (int n = 0; n < plates; ++n) out.write(record.data(), std::streamsize(record.size()));
    }
    // The corner's 12 bytes, the plate array and the pointer arrays; with 8-byte pointers the last
    // part is 200 * 65535 * 8 = 104,856,000 bytes. The error text must give this same sum.
    const uint64_t needed = 12 + plates * sizeof(platetype) + uint64_t(plates) * per_plate * sizeof(void*);
    const std::string expected = std::string(shape_out_of_memory) + ": it needs " + std::to_string(needed) + " bytes";
    std::fflush(nullptr);
    // The limit is set in a child so that the test program keeps its memory. The child leaves
    // through _exit, which runs no exit handlers or static destructors of the parent's copy, and
    // its code says which step failed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0) _exit(10);
        // The first field of statm is the address space in pages. Adding 48 MB to what is already
        // mapped leaves room to read the 26 MB file but not for the 105 MB of pointers, so the
        // failure falls on the shape's arrays.
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(48) << 20);
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(11);
        shapetype s;
        if (s.load(path.c_str()) != 0) _exit(12);
        if (s.corner || s.plate || s.numcorners || s.numplates) _exit(13);
        if (last_error().file != path || last_error().message != expected) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Ending by a signal would mean that the failed allocation escaped the load instead of
    // becoming its return value of 0.
    ASSERT_TRUE(WIFEXITED(status)) << "the load ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: no limit set, 12: loaded, 13: not empty, 14: not the reason "
                                      << expected;
    // With the memory, the same file loads.
    shapetype s;
    // The limit held for the child alone, so the load must work here. It shows that the file is
    // sound and the child failed for lack of memory.
    EXPECT_EQ(s.load(path.c_str()), 1);
    EXPECT_EQ(shape_memory_bytes(s), needed);
    s.freeme();
    fs::remove(path);
#endif
}
