/*
 * Checks the software renderer pixel by pixel: the split depth buffer and the copy to the visible
 * frame, then filled spans and polygons, 3D lines, and plates that are shaded and projected before
 * filling. A test draws into the 320 by 200 frame and reads the result back, chiefly from the
 * depth planes, where 65535 marks an untouched pixel. Depth left by one case would hide the next
 * or be mistaken for it, so loops over cases call cleardepth first. Plate tests also depend on the
 * light, shading range and far depth, set as globals or through a bound scene.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include "frame_fixture.h"
#include <quorvex/render/polygon.h>
#include <quorvex/render/scene.h>

using namespace quorvex;

namespace {
pointtype<int16_t> pt(int16_t x, int16_t y, int16_t z = 0) {
    pointtype<int16_t> p;
    p.init(x, y, z);
    return p;
}
}  // namespace

using Buffers = FrameTest;
using Polygon = FrameTest;
using Line = FrameTest;
using Plate = FrameTest;

TEST_F(Buffers, DepthPlanesHoldHighAndLowBytes) {
    EXPECT_EQ(readdepth(0, 0), 65535);
    EXPECT_EQ(readdepth(319, 199), 65535);
    writedepth(7, 3, 0x1234);
    // Pixel (7, 3) lies at 3 * 320 + 7 = 967 in both planes; the high byte goes to depth1, the low
    // byte to depth2.
    EXPECT_EQ(depth1[3 * 320 + 7], 0x12);
    EXPECT_EQ(depth2[3 * 320 + 7], 0x34);
    EXPECT_EQ(readdepth(7, 3), 0x1234);
    writedepth(319, 0, 200);
    EXPECT_EQ(depth1[319], 0);
    EXPECT_EQ(depth2[319], 200);
    EXPECT_EQ(readdepth(0, 1), 65535) << "(0, 1) follows (319, 0) at offset 320";
}

TEST_F(Buffers, PresentCopiesTheWholeFrame) {
    // The pattern repeats after 256 pixels while a row has 320, so neighbouring rows differ and a
    // copy shifted by one row would be caught.
    for (int p = 0; p < screen_bytes; ++p) vmem[p] = static_cast<uint8_t>(p * 7);
    update_screen();
    for (int p = 0; p < screen_bytes; ++p) ASSERT_EQ(mcgamem[p], static_cast<uint8_t>(p * 7)) << p;
    cls();
    for (int p = 0; p < screen_bytes; ++p) ASSERT_EQ(vmem[p], 0);
}

TEST_F(Polygon, TriangleSpansAndDepths) {
    pointtype<int16_t> tri[] = {pt(2, 0, 100), pt(8, 3, 160), pt(0, 6, 40)};
    // The edge from (2, 0) to (8, 3) moves 2 columns and 20 in depth a row, the one from (2, 0) to
    // (0, 6) a third of a column and 10. Columns round to the nearest: on row 5 the edge from (8,
    // 3) to (0, 6) is at 2.67, drawn as 3.
    polygon3d(tri, 3, 9);
    // (first column, depth) and (last column, depth) of each row.
    struct {
        int row, left, left_depth, right, right_depth;
    } spans[] = {
        {0, 2, 100, 2, 100}, {1, 2, 90, 4, 120}, {2, 1, 80, 6, 140}, {3, 1, 70, 8, 160},
        {4, 1, 60, 5, 120},  {5, 0, 50, 3, 80},  {6, 0, 40, 0, 40},
    };
    for (auto& s : spans) {
        EXPECT_EQ(row_extent(s.row), std::make_pair(s.left, s.right)) << "row " << s.row;
        EXPECT_EQ(readdepth(int16_t(s.left), int16_t(s.row)), s.left_depth) << "row " << s.row;
        EXPECT_EQ(readdepth(int16_t(s.right), int16_t(s.row)), s.right_depth) << "row " << s.row;
        EXPECT_EQ(pixel(s.left, s.row), 9);
    }
    EXPECT_EQ(drawn_pixels(), 28);
}

TEST_F(Polygon, SquareHasASinglePixelTopRowInEitherDirection) {
    pointtype<int16_t> orders[2][4] = {{pt(10, 0), pt(20, 0), pt(20, 10), pt(10, 10)},
                                       {pt(10, 0), pt(10, 10), pt(20, 10), pt(20, 0)}};
    for (auto& square : orders) {
        // Both outlines lie at depth 0 and equal depth is not redrawn, so without this the second
        // pass would check the first one's pixels.
        cleardepth();
        polygon3d(square, 4, 1);
        EXPECT_EQ(row_extent(0), std::make_pair(10, 10));
        for (int row = 1; row <= 10; ++row) EXPECT_EQ(row_extent(row), std::make_pair(10, 20)) << row;
        EXPECT_EQ(row_extent(11), std::make_pair(-1, -1));
        EXPECT_EQ(drawn_pixels(), 1 + 10 * 11);
    }
}

TEST_F(Polygon, FewerThanThreeCornersDrawNothing) {
    pointtype<int16_t> tri[] = {pt(2, 0), pt(8, 3), pt(0, 6)};
    for (int n : {2, 1, 0, -1, -32768}) polygon3d(tri, static_cast<int16_t>(n), 5);
    EXPECT_EQ(drawn_pixels(), 0);
}

TEST_F(Polygon, SpansClipToTheScreen) {
    XZline(-5, 0, 5, 10, 4, 3);
    EXPECT_EQ(row_extent(4), std::make_pair(0, 5));
    // Depths match those of the whole span: from column -5 at 0, one per column.
    for (int x = 0; x <= 5; ++x) EXPECT_EQ(readdepth(int16_t(x), 4), x + 5);
    XZline(0, 0, 319, 0, -1, 3);
    XZline(0, 0, 319, 0, 200, 3);
    XZline(315, 0, 330, 0, 199, 3);
    EXPECT_EQ(row_extent(199), std::make_pair(315, 319));
    EXPECT_EQ(drawn_pixels(), 6 + 5);
}

TEST_F(Polygon, SpanEndsAndDirection) {
    // Both ends share one column, so there is no width to divide the depth change by; the first
    // end's depth is kept.
    XZline(10, 50, 10, 90, 0, 1);
    EXPECT_EQ(row_extent(0), std::make_pair(10, 10));
    EXPECT_EQ(readdepth(10, 0), 50);
    XZline(20, 30, 10, 10, 1, 1);  // right to left
    EXPECT_EQ(readdepth(20, 1), 30);
    EXPECT_EQ(readdepth(10, 1), 10);
    EXPECT_EQ(readdepth(15, 1), 20);
}

TEST_F(Polygon, DepthTestKeepsTheFirstOfEqualDepthsAndUnsignedOrder) {
    XZline(0, 100, 3, 100, 0, 1);
    XZline(0, 100, 3, 100, 0, 2);  // equal depth: not drawn
    EXPECT_EQ(pixel(0, 0), 1);
    XZline(0, 99, 0, 99, 0, 3);  // nearer: drawn
    EXPECT_EQ(pixel(0, 0), 3);
    XZline(5, -1, 5, -1, 0, 4);  // -1 reads as 65535: never drawn on a clear buffer
    XZline(6, -2, 6, -2, 0, 4);  // -2 reads as 65534: drawn
    XZline(6, 10, 6, 10, 0, 5);  // and anything nearer replaces it
    EXPECT_EQ(pixel(5, 0), 0);
    EXPECT_EQ(pixel(6, 0), 5);
    EXPECT_EQ(readdepth(5, 0), 65535);
}

TEST_F(Polygon, AwkwardOutlinesStillEnd) {
    // Three corners on the top row, a self-crossing outline, repeated corners
    // and corners far outside the 16-bit safe range: each call must return
    // and touch nothing outside the buffers.
    pointtype<int16_t> flat_top[] = {pt(0, 0), pt(5, 0), pt(10, 0), pt(10, 10), pt(0, 10)};
    pointtype<int16_t> bow[] = {pt(0, 0), pt(20, 20), pt(20, 0), pt(0, 20)};
    pointtype<int16_t> repeated[] = {pt(5, 5), pt(5, 5), pt(5, 5), pt(5, 5)};
    pointtype<int16_t> huge[] = {pt(-32768, -32768, -32768), pt(32767, 100, 32767), pt(-32768, 32767, 0),
                                 pt(32767, -32768, 1)};
    polygon3d(flat_top, 5, 1);
    polygon3d(bow, 4, 2);
    polygon3d(repeated, 4, 3);
    polygon3d(huge, 4, 4);
    EXPECT_GT(drawn_pixels(), 0);
}

TEST_F(Line, PointsOfShallowSteepBackwardAndClippedLines) {
    struct plotted {
        int x, y, z;
    };
    // A line takes one step per unit of its longer axis and rounds the other values to the
    // nearest: towards (4, 2), the row at column 1 is 0.5, drawn as 1. A line of no length draws
    // its start at the starting depth, 30 and not 500. Clipping keeps the depths of the whole
    // line, so (-2, 0) to (2, 0) enters the screen at depth 2.
    struct {
        int16_t from[3], to[3];
        std::vector<plotted> points;
    } cases[] = {
        {{0, 0, 0}, {4, 2, 8}, {{0, 0, 0}, {1, 1, 2}, {2, 1, 4}, {3, 2, 6}, {4, 2, 8}}},
        {{0, 0, 0}, {2, 5, 3}, {{0, 0, 0}, {0, 1, 1}, {1, 2, 1}, {1, 3, 2}, {2, 4, 2}, {2, 5, 3}}},
        {{5, 0, 100}, {0, 0, 90}, {{5, 0, 100}, {4, 0, 98}, {3, 0, 96}, {2, 0, 94}, {1, 0, 92}, {0, 0, 90}}},
        {{7, 7, 30}, {7, 7, 500}, {{7, 7, 30}}},
        {{-2, 0, 0}, {2, 0, 4}, {{0, 0, 2}, {1, 0, 3}, {2, 0, 4}}},
    };
    for (auto& c : cases) {
        cleardepth();
        line3d(c.from[0], c.from[1], c.from[2], c.to[0], c.to[1], c.to[2], 6);
        for (auto& p : c.points) {
            EXPECT_EQ(readdepth(int16_t(p.x), int16_t(p.y)), p.z) << p.x << "," << p.y;
            EXPECT_EQ(pixel(p.x, p.y), 6);
        }
        EXPECT_EQ(drawn_pixels(), int(c.points.size()));
    }
}

TEST_F(Line, DepthTestAndWildCoordinates) {
    line3d(0, 0, 65535 - 65536, 3, 0, -1, 1);  // depth -1 reads 65535: nothing drawn
    EXPECT_EQ(drawn_pixels(), 0);
    line3d(-30000, -30000, 0, 30000, 30000, 100, 2);
    // Both ends have x + y = -1, so this line misses the screen and the pixels counted come from
    // the first diagonal. Its extent of 65535 does not fit in 16 signed bits.
    line3d(32767, -32768, 0, -32768, 32767, 0, 2);
    EXPECT_GT(drawn_pixels(), 0);
}

namespace {
// A plate over corners that the test owns.
struct plate_fixture {
    std::vector<pointtype<float>> corners;
    std::vector<pointtype<float>*> pointers;
    platetype plate;
    plate_fixture(std::initializer_list<std::array<float, 3>> list, uint8_t colour) {
        for (auto& c : list) {
            pointtype<float> p;
            p.init(c[0], c[1], c[2]);
            corners.push_back(p);
        }
        // The addresses are taken in a second loop because push_back may move the corners while
        // the vector grows.
        for (auto& c : corners) pointers.push_back(&c);
        plate.corner = pointers.data();
        plate.numcorners = static_cast<uint16_t>(pointers.size());
        plate.colour = colour;
    }
};

vectortype<float> light(float x, float y, float z) {
    vectortype<float> v;
    v.init(0, 0, 0, x, y, z);
    return v;
}

// The colour of the one plate drawn, read where it was drawn.
int drawn_colour() {
    // A pixel counts as drawn by its depth, since a plate's colour may be 0 like a cleared pixel.
    // Callers must clear the depth between plates.
    for (int p = 0; p < screen_bytes; ++p)
        if (depth1[p] != 0xFF || depth2[p] != 0xFF) return vmem[p];
    return -1;
}
}  // namespace

TEST_F(Plate, ShadeFromTheAngleToTheLight) {
    // The expected colour is base + (range - 1) * angle / pi, the offset truncated: 31 / 2 = 15.5
    // gives 64 + 15 = 79. The start-up light has cosine -2 / sqrt(204) = -0.14 to the normal, so
    // an angle of 1.71 and offset 16.
    struct {
        vectortype<float> light;
        int16_t range;
        uint8_t base;
        int colour;
    } cases[] = {
        {light(1, 0, 0), 32, 64, 79},   // pi/2: 15.5 truncated
        {light(0, 0, -1), 32, 64, 95},  // pi
        {light(0, 0, 1), 32, 64, 64},   // 0
        {light(1, 0, 0), 4, 64, 65},
        {light(-10, -10, -2), 32, 0, 16},                          // the start-up light against a facing plate
        {light(std::sin(1.07f), 0, std::cos(1.07f)), 32, 250, 4},  // offset 10 wraps past 255
    };
    for (auto& c : cases) {
        cleardepth();
        light_direction = c.light;
        shading_range = c.range;
        plate_fixture f({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, c.base);
        drawplate(pt(100, 100, 100), f.plate);
        EXPECT_EQ(drawn_colour(), c.colour);
    }
}

TEST_F(Plate, BothWindingsShadeAlike) {
    light_direction = light(-10, -10, -2);
    plate_fixture forward({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 32);
    // The other corner order reverses the cross product. Left so, the angle would be 1.43 and the
    // offset 14 instead of 16, so the normal must be brought to one side before shading.
    plate_fixture backward({{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}, 32);
    drawplate(pt(50, 50, 100), forward.plate);
    int first = drawn_colour();
    cleardepth();
    drawplate(pt(50, 50, 100), backward.plate);
    EXPECT_EQ(drawn_colour(), first);
}

TEST_F(Plate, EdgesAreTruncatedBeforeTheCrossProduct) {
    // Truncated edges (0,5,0) and (-3,0,2) give normal (10,0,15): offset 9 for
    // a light along +x; the untruncated edges would give 10.
    light_direction = light(1, 0, 0);
    // Normal (10, 0, 15) has cosine 10 / sqrt(325) = 0.555, an angle of 0.983 and an offset of 31
    // * 0.983 / pi = 9.7. Untruncated, the angle is 1.036 and the offset 10.2.
    plate_fixture f({{0, 0, 0}, {0.9f, 5.5f, 0}, {-3.7f, 0, 2.2f}}, 0);
    drawplate(pt(100, 100, 100), f.plate);
    EXPECT_EQ(drawn_colour(), 9);
}

TEST_F(Plate, CornerSelectionForLongOutlines) {
    // An octagon whose corners 0, 2, 4 span the x-y plane while 0, 1, 2 lie
    // on a line: only the corners a quarter and a half along give a normal.
    light_direction = light(1, 0, 0);
    plate_fixture octagon(
        {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}, {5, 10, 0}, {0, 10, 0}, {0, 5, 0}}, 64);
    drawplate(pt(100, 100, 100), octagon.plate);
    EXPECT_EQ(drawn_colour(), 79) << "normal along z, at pi/2 to the light";
}

TEST_F(Plate, PerCornerPerspective) {
    // A corner's offset from the position shrinks by (maxz - depth) / maxz, where depth is the
    // position's plus its own, and the sum is truncated. At depth 512 of 1024 the factor is 0.5:
    // 160 + 5 and 100 - 10.
    struct {
        float corner[3];
        int16_t pos[3];
        int x, y, depth;
    } cases[] = {
        {{10, -20, 0}, {160, 100, 512}, 165, 90, 512},
        {{10, -20, 12.5f}, {160, 100, 512}, 164, 90, 524},
        {{50, 50, 24}, {40, 60, 1000}, 40, 60, 1024},  // at maxz the corner falls on the position
        {{-7.8f, -4.9f, 0}, {10, 10, 0}, 2, 5, 0},     // 2.2 and 5.1 truncated
    };
    for (auto& c : cases) {
        cleardepth();
        plate_fixture f({{c.corner[0], c.corner[1], c.corner[2]},
                         {c.corner[0], c.corner[1], c.corner[2]},
                         {c.corner[0], c.corner[1], c.corner[2]}},
                        1);
        drawplate(pt(c.pos[0], c.pos[1], c.pos[2]), f.plate);
        EXPECT_EQ(drawn_pixels(), 1);
        EXPECT_EQ(readdepth(int16_t(c.x), int16_t(c.y)), c.depth) << c.x << "," << c.y;
    }
}

// A thread's own scene is drawn with in place of the program-wide light and
// far depth, which it leaves alone; unbound, the globals count again.
TEST_F(Plate, BoundSceneInPlaceOfTheGlobals) {
    light_direction = light(0, 0, 1);  // would give offset 0 below
    maxz = 1024;
    plate_fixture facing({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 64);
    plate_fixture corner({{50, 50, 24}, {50, 50, 24}, {50, 50, 24}}, 1);
    // The binding keeps this object's address, as the check of current_scene shows, so the scene
    // is declared first and outlives it.
    const drawing_scene scene{light(1, 0, 0), 1000};
    {
        bind_scene bound(scene);
        drawplate(pt(100, 100, 100), facing.plate);
        EXPECT_EQ(drawn_colour(), 79) << "the scene's light, pi/2 away";
        cleardepth();
        // Depth 976 + 24 reaches the scene's limit of 1000, so the offset shrinks to 0. Against
        // the global 1024 it would be 50 * 24 / 1024 = 1.17, landing at (41, 61).
        drawplate(pt(40, 60, 976), corner.plate);
        EXPECT_EQ(readdepth(40, 60), 1000) << "at the scene's far depth the corner falls on the position";
        {
            const drawing_scene inner{light(0, 0, -1), 1024};
            bind_scene nested(inner);
            cleardepth();
            drawplate(pt(100, 100, 100), facing.plate);
            EXPECT_EQ(drawn_colour(), 95);
        }
        // The inner binding has ended and must put back the scene it replaced, not clear it.
        EXPECT_EQ(current_scene, &scene);
    }
    EXPECT_EQ(current_scene, nullptr);
    EXPECT_EQ(light_direction.deltaz, 1.0f);
    EXPECT_EQ(maxz, 1024);
    cleardepth();
    drawplate(pt(100, 100, 100), facing.plate);
    EXPECT_EQ(drawn_colour(), 64) << "the program-wide light again";
}

TEST_F(Plate, PlatesWithoutAreaDrawNothing) {
    plate_fixture two({{0, 0, 0}, {10, 0, 0}}, 1);
    drawplate(pt(100, 100, 100), two.plate);
    platetype empty;
    drawplate(pt(100, 100, 100), empty);
    EXPECT_EQ(drawn_pixels(), 0);
}
