// The fast renderer against the plain renderer: both draw the same polygons,
// spans, plates and whole demo frames into buffers of their own, which must
// then agree byte for byte, frame and depth planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>
#include "app/quorvex.h"
#include <quorvex/colour/palclass.h>
#include "datafiles.h"
#include "app/replay.h"
#include <quorvex/machine/adapter.h>
#include "golden_input.h"
#include "platform/headless/headless.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/fast/hidden.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/target.h>
#include "temp_folder.h"

using namespace quorvex;
using namespace tools;
using namespace app;

namespace fs = std::filesystem;

namespace {

// A frame buffer and a depth buffer that can be bound, copied and compared.
struct buffers {
    std::vector<uint8_t> frame = std::vector<uint8_t>(screen_bytes), high = frame, low = frame;
    frame_planes planes() { return {frame.data(), high.data(), low.data()}; }
    bool operator==(const buffers&) const = default;
};

// Where two sets of buffers first differ, for the failure message.
std::string first_difference(const buffers& a, const buffers& b) {
    for (size_t p = 0; p < a.frame.size(); ++p)
        if (a.frame[p] != b.frame[p] || a.high[p] != b.high[p] || a.low[p] != b.low[p]) {
            char text[120];
            std::snprintf(text, sizeof text, "pixel (%zu, %zu): colour %d / %d, depth %d / %d", p % 320, p / 320,
                          a.frame[p], b.frame[p], a.high[p] * 256 + a.low[p], b.high[p] * 256 + b.low[p]);
            return text;
        }
    return "none";
}

// Small seeded generator of its own, so that the cases are the same with
// every standard library.
struct random_source {
    uint64_t state;
    explicit random_source(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
    int16_t any16() { return static_cast<int16_t>(next()); }
    bool one_in(int n) { return next() % static_cast<uint32_t>(n) == 0; }
};

pointtype<int16_t> pt(int x, int y, int z) {
    pointtype<int16_t> p;
    p.init(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z));
    return p;
}

// Kinds of polygon the cases cover.
enum class outline { small, screen, clipped, offscreen, huge, degenerate, flat_rows };

std::vector<pointtype<int16_t>> make_polygon(random_source& r, outline kind) {
    int corners = r.in(3, 9);
    std::vector<pointtype<int16_t>> p;
    int cx = r.in(-20, 340), cy = r.in(-20, 220), z = r.in(0, 2000);
    for (int n = 0; n < corners; ++n) {
        switch (kind) {
            case outline::small: {  // a convex ball plate: corners around a centre, in order
                double a = 6.283185307179586 * n / corners, radius = r.in(1, 15);
                p.push_back(pt(cx + int(radius * std::cos(a)), cy + int(radius * std::sin(a)), z + r.in(-40, 40)));
                break;
            }
            case outline::screen: p.push_back(pt(r.in(0, 319), r.in(0, 199), r.in(-100, 66000))); break;
            case outline::clipped: p.push_back(pt(r.in(-400, 720), r.in(-300, 500), r.in(0, 65535))); break;
            case outline::offscreen: p.push_back(pt(r.in(-2000, -1), r.in(-100, 300), z)); break;
            case outline::huge: p.push_back(pt(r.any16(), r.any16(), r.any16())); break;
            case outline::degenerate:  // repeated corners, a line, or one point
                p.push_back(n > 0 && r.one_in(2) ? p.back() : pt(cx + r.in(0, 3) * n, cy, z + n));
                break;
            case outline::flat_rows:  // several corners on one row
                p.push_back(pt(r.in(0, 319), cy + 10 * r.in(0, 2), r.in(0, 5000)));
                break;
        }
    }
    return p;
}

// Cases whose drawing changed the buffers, so that a test can tell that its
// cases draw something at all.
int cases_drawn = 0;

// Runs the same drawing with the plain renderer and with the fast one,
// each into buffers of its own that start alike (cleared, or with depths left
// by a random scribble), with the light and shading range given, and
// compares the results.
template <class Draw>
::testing::AssertionResult same_pixels(Draw draw, bool scribbled, uint32_t seed,
                                       const vectortype<float>& light = light_direction,
                                       int16_t range = shading_range) {
    buffers ours, theirs;
    std::fill(ours.high.begin(), ours.high.end(), 0xFF);
    std::fill(ours.low.begin(), ours.low.end(), 0xFF);
    if (scribbled) {
        random_source r(seed);
        for (size_t p = 0; p < ours.frame.size(); ++p) {
            ours.frame[p] = static_cast<uint8_t>(r.next());
            ours.high[p] = static_cast<uint8_t>(r.in(0, 3) == 0 ? 0xFF : r.in(0, 8));
            ours.low[p] = static_cast<uint8_t>(r.next());
        }
    }
    const buffers start = ours;
    theirs = ours;
    {
        bind_target bound(theirs.planes(), light, range);
        draw(true);
    }
    {
        bind_target bound(ours.planes(), light, range);
        draw(false);
    }
    if (!(theirs == start)) ++cases_drawn;
    if (ours == theirs) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference (fast / plain) at " << first_difference(ours, theirs);
}

}  // namespace

TEST(SamePixels, RandomPolygons) {
    cases_drawn = 0;
    struct {
        outline kind;
        const char* name;
        int cases;
    } kinds[] = {
        {outline::small, "small", 400},
        {outline::screen, "on screen", 300},
        {outline::clipped, "clipped", 300},
        {outline::offscreen, "off screen", 100},
        {outline::huge, "huge", 40},
        {outline::degenerate, "degenerate", 200},
        {outline::flat_rows, "flat rows", 200},
    };
    for (auto& k : kinds) {
        for (int c = 0; c < k.cases; ++c) {
            uint32_t seed = static_cast<uint32_t>(c * 31 + int(k.kind));
            random_source r(seed);
            // A few polygons over each other, so that later ones meet stored depths.
            std::vector<std::vector<pointtype<int16_t>>> polygons;
            std::vector<int16_t> counts;
            for (int n = 0; n < 4; ++n) {
                polygons.push_back(make_polygon(r, k.kind));
                // Now and then a count below 3, or fewer corners than listed.
                int count = int(polygons.back().size());
                if (r.one_in(10)) count = r.in(-2, 2);
                else if (r.one_in(10)) count = r.in(3, count);
                counts.push_back(static_cast<int16_t>(count));
            }
            auto draw = [&](bool plain_renderer) {
                for (size_t n = 0; n < polygons.size(); ++n) {
                    uint8_t colour = static_cast<uint8_t>(n * 40 + 7);
                    if (plain_renderer) plain::polygon3d(polygons[n].data(), counts[n], colour);
                    else fast::polygon3d(polygons[n].data(), counts[n], colour);
                }
            };
            ASSERT_TRUE(same_pixels(draw, c % 3 == 0, seed)) << k.name << " polygons, case " << c;
        }
    }
    EXPECT_GT(cases_drawn, 1000) << "of 1540 cases, most draw something";
}

// A polygon said to be hidden changes nothing when filled. The candidates lie
// in and around a rectangle drawn first at one depth, with depths a unit or
// two either side of it and corners on shared rows, where a walker steps one
// column and one depth past a corner; and the test does find hidden ones.
TEST(SamePixels, HiddenPolygonsChangeNothing) {
    int hidden = 0, shown = 0;
    for (int c = 0; c < 3000; ++c) {
        random_source r(uint32_t(30000 + c));
        buffers b;
        std::fill(b.high.begin(), b.high.end(), 0xFF);
        std::fill(b.low.begin(), b.low.end(), 0xFF);
        bind_target bound(b.planes());
        int x0 = r.in(-20, 300), y0 = r.in(-20, 180), x1 = x0 + r.in(2, 60), y1 = y0 + r.in(2, 40);
        int depth = r.in(1, 5000);
        pointtype<int16_t> rectangle[] = {pt(x0, y0, depth), pt(x1, y0, depth), pt(x1, y1, depth), pt(x0, y1, depth)};
        plain::polygon3d(rectangle, 4, 1);
        std::vector<pointtype<int16_t>> p;
        int corners = r.in(3, 6), row = r.in(y0, y1);
        if (c % 2 == 0) {
            for (int n = 0; n < corners; ++n) {
                int x = r.one_in(3) ? (r.one_in(2) ? x0 : x1) : r.in(x0 - 2, x1 + 2);  // often on the rectangle's sides
                p.push_back(pt(x, r.one_in(2) ? row : r.in(y0 - 2, y1 + 2), depth + r.in(-2, 3)));
            }
        } else {
            // A convex outline, corner by corner around a centre near the rectangle's rim.
            int cx = r.one_in(2) ? (r.one_in(2) ? x0 : x1) : r.in(x0, x1), cy = r.in(y0 - 2, y1 + 2);
            double radius = r.in(1, 12), turn = r.in(0, 99) / 100.0;
            for (int n = 0; n < corners; ++n) {
                double a = 6.283185307179586 * (n + turn) / corners;
                p.push_back(pt(cx + int(radius * std::cos(a)), cy + int(radius * std::sin(a)), depth + r.in(-2, 3)));
            }
        }
        if (!fast::polygon_hidden(p.data(), static_cast<int16_t>(p.size()))) {
            ++shown;
        } else {
            ++hidden;
            buffers before = b;
            plain::polygon3d(p.data(), static_cast<int16_t>(p.size()), 2);
            ASSERT_TRUE(b == before) << "case " << c << ": " << first_difference(b, before);
        }
    }
    EXPECT_GT(hidden, 100);
    EXPECT_GT(shown, 300);
}

// The culling check's yardstick: polygon_would_draw says exactly whether the
// plain renderer's fill changes the buffers, over random polygons on
// scribbled depths, and leaves them as they were; check_hidden stops the
// program, naming the test, for a polygon that draws, and lets one that
// does not pass.
TEST(CullingCheck, WouldDrawIsTheFillsOwnAnswer) {
    int draws = 0, keeps = 0;
    for (int c = 0; c < 1500; ++c) {
        random_source r(uint32_t(70000 + c));
        buffers b;
        for (size_t p = 0; p < b.frame.size(); ++p) {
            b.high[p] = static_cast<uint8_t>(r.in(0, 3) == 0 ? 0xFF : r.in(0, 8));
            b.low[p] = static_cast<uint8_t>(r.next());
        }
        bind_target bound(b.planes());
        const outline kind = c % 3 == 0 ? outline::flat_rows : c % 3 == 1 ? outline::small : outline::clipped;
        std::vector<pointtype<int16_t>> p = make_polygon(r, kind);
        for (auto& corner : p) corner.z = int16_t(r.in(1500, 2400));  // near the scribble's depths: either answer
        const auto count = static_cast<int16_t>(p.size());
        const buffers before = b;
        const bool would = fast::polygon_would_draw(p.data(), count);
        ASSERT_TRUE(b == before) << "case " << c << ": the question wrote at " << first_difference(b, before);
        plain::polygon3d(p.data(), count, 9);
        ASSERT_EQ(would, !(b == before)) << "case " << c;
        (would ? draws : keeps) += 1;
    }
    EXPECT_GT(draws, 300);
    EXPECT_GT(keeps, 100);
}

TEST(CullingCheckDeathTest, StopsAtAPolygonThatDraws) {
    buffers b;
    std::fill(b.high.begin(), b.high.end(), 0xFF);
    std::fill(b.low.begin(), b.low.end(), 0xFF);
    bind_target bound(b.planes());
    pointtype<int16_t> square[] = {pt(10, 0, 5), pt(20, 0, 5), pt(20, 10, 5), pt(10, 10, 5)};
    EXPECT_DEATH(fast::check_hidden(square, 4, "the box test"),
                 "culling check: the box test found hidden a polygon that draws, 4 corners: \\(10, 0, 5\\)");
    plain::polygon3d(square, 4, 1);
    fast::check_hidden(square, 4, "the box test");  // now behind itself: passes
}

// Plates of a mesh share their edges, and along the mesh's rim the pixels
// just outside a plate are not drawn: only a walk of the plate's own outline
// tells it hidden there. A mesh of quads (and some of them as triangles) is
// drawn, then each plate again: as it was but farther by its own depth
// range, which its first copy hides pixel for pixel, and with its corners
// turned or reversed and its depth moved a little, which the walkers step
// through differently. Whatever is said hidden must change nothing.
TEST(SamePixels, HiddenAlongSharedEdges) {
    int farther_hidden = 0, farther = 0, moved_hidden = 0;
    for (int c = 0; c < 200; ++c) {
        random_source r(uint32_t(50000 + c));
        buffers b;
        std::fill(b.high.begin(), b.high.end(), 0xFF);
        std::fill(b.low.begin(), b.low.end(), 0xFF);
        bind_target bound(b.planes());
        const int columns = r.in(2, 6), rows = r.in(2, 6), step = r.in(3, 14);
        const int x0 = r.in(-10, 300 - columns * step), y0 = r.in(-5, 195 - rows * step);
        std::vector<pointtype<int16_t>> grid;
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= columns; ++i)
                grid.push_back(pt(x0 + i * step + r.in(-1, 1) * (step / 3), y0 + j * step + r.in(-1, 1) * (step / 3),
                                  r.in(100, 140)));
        std::vector<std::vector<pointtype<int16_t>>> plates;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                auto at = [&](int di, int dj) { return grid[size_t((j + dj) * (columns + 1) + i + di)]; };
                if (r.one_in(4)) {
                    plates.push_back({at(0, 0), at(1, 0), at(1, 1)});
                    plates.push_back({at(0, 0), at(1, 1), at(0, 1)});
                } else {
                    plates.push_back({at(0, 0), at(1, 0), at(1, 1), at(0, 1)});
                }
            }
        for (size_t n = 0; n < plates.size(); ++n)
            plain::polygon3d(plates[n].data(), int16_t(plates[n].size()), uint8_t(n + 1));

        auto check = [&](std::vector<pointtype<int16_t>> p, const char* what) {
            if (!fast::polygon_hidden(p.data(), static_cast<int16_t>(p.size()))) return false;
            buffers before = b;
            plain::polygon3d(p.data(), static_cast<int16_t>(p.size()), 255);
            EXPECT_TRUE(b == before) << "case " << c << ", " << what << ": " << first_difference(b, before);
            b = before;
            return true;
        };
        for (const auto& plate : plates) {
            auto [low, high] = std::minmax_element(plate.begin(), plate.end(),
                                                   [](const auto& a, const auto& e) { return a.z < e.z; });
            auto p = plate;
            for (auto& corner : p) corner.z = int16_t(corner.z + high->z - low->z);
            ++farther;
            farther_hidden += check(p, "farther");

            p = plate;
            if (r.one_in(2)) std::reverse(p.begin(), p.end());
            std::rotate(p.begin(), p.begin() + r.in(0, int(p.size()) - 1), p.end());
            int shift = r.in(-1, 2);
            for (auto& corner : p) corner.z = int16_t(corner.z + shift);
            moved_hidden += check(p, "turned");
        }
        if (HasFailure()) return;
    }
    // Nearly every farther copy is found hidden, not only those whose box is.
    EXPECT_GT(farther_hidden, farther * 9 / 10) << "of " << farther;
    EXPECT_GT(moved_hidden, 60);
}

TEST(SamePixels, RandomSpans) {
    cases_drawn = 0;
    for (int c = 0; c < 300; ++c) {
        random_source r(uint32_t(1000 + c));
        struct span {
            int16_t x1, z1, x2, z2, y;
        };
        std::vector<span> spans;
        for (int n = 0; n < 30; ++n) {
            bool wide = r.one_in(4);
            auto column = [&] { return static_cast<int16_t>(wide ? r.in(-2000, 2300) : r.in(-10, 330)); };
            auto depth = [&] { return r.one_in(8) ? r.any16() : static_cast<int16_t>(r.in(0, 3000)); };
            spans.push_back({column(), depth(), column(), depth(), static_cast<int16_t>(r.in(-3, 203))});
        }
        if (c % 50 == 0) spans.push_back({-32768, -32768, 32767, 32767, 5});  // the widest span there is
        auto draw = [&](bool plain_renderer) {
            for (auto& s : spans) {
                if (plain_renderer) plain::XZline(s.x1, s.z1, s.x2, s.z2, s.y, 3);
                else fast::XZline(s.x1, s.z1, s.x2, s.z2, s.y, 3);
            }
        };
        ASSERT_TRUE(same_pixels(draw, c % 2 == 0, uint32_t(c))) << "case " << c;
    }
    EXPECT_EQ(cases_drawn, 300);
}

TEST(SamePixels, RandomPlates) {
    cases_drawn = 0;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (int c = 0; c < 400; ++c) {
        random_source r(uint32_t(9000 + c));
        struct plate_case {
            std::vector<pointtype<float>> corners;
            std::vector<pointtype<float>*> pointers;
            platetype plate;
            pointtype<int16_t> position;
        };
        maxz = c % 3 == 0 ? 1000 : 1024;  // a depth limit that is not a power of two, too
        std::vector<plate_case> plates(6);
        for (auto& p : plates) {
            int corners = r.in(0, 12);
            float scale = r.one_in(6) ? 30000.0f : 40.0f;
            for (int n = 0; n < corners; ++n) {
                pointtype<float> q;
                auto coord = [&] { return scale * float(int(r.next() % 20001) - 10000) / 10000.0f; };
                q.init(coord(), coord(), coord());
                if (r.one_in(60)) q.x = r.one_in(2) ? inf : nan;
                p.corners.push_back(q);
            }
            // Now and then a corner at the depth limit, which lands on the
            // position however far out it lies, so far out that the edges
            // from it do not fit 32 bits: the plate is left out.
            p.position = pt(r.in(-50, 370), r.in(-50, 250), r.in(-200, 1300));
            if (corners >= 3 && r.one_in(8)) {
                pointtype<float>& q = p.corners[size_t(r.in(1, 2))];
                q.init(r.one_in(2) ? 3e9f : -3e9f, q.y, float(int(maxz) - p.position.z));
            }
            for (auto& q : p.corners) p.pointers.push_back(&q);
            p.plate.corner = p.pointers.data();
            p.plate.numcorners = static_cast<uint16_t>(corners);
            p.plate.colour = static_cast<uint8_t>(r.next());
        }
        vectortype<float> light;
        light.init(0, 0, 0, float(r.in(-20, 20)), float(r.in(-20, 20)), float(r.in(-20, 20)));
        const auto range = static_cast<int16_t>(r.in(1, 40));
        auto draw = [&](bool plain_renderer) {
            for (auto& p : plates) {
                if (plain_renderer) plain::drawplate(p.position, p.plate);
                else fast::drawplate(p.position, p.plate);
            }
        };
        ASSERT_TRUE(same_pixels(draw, c % 2 == 0, uint32_t(c), light, range)) << "case " << c;
    }
    maxz = 1024;
    EXPECT_GT(cases_drawn, 300) << "of 400 cases, most draw something";
}

// Whole shapes drawn by both renderers: plates that share
// corners, plates that point at a corner outside the shape's own array,
// plates of fewer than three corners, and corners that cannot be placed.
TEST(SamePixels, RandomShapes) {
    cases_drawn = 0;
    for (int c = 0; c < 200; ++c) {
        random_source r(uint32_t(20000 + c));
        shapetype shape;
        shape.numcorners = static_cast<int16_t>(r.in(0, 12));
        shape.corner = new pointtype<float>[size_t(shape.numcorners)];
        for (int16_t n = 0; n < shape.numcorners; ++n) {
            float scale = r.one_in(15) ? 40000.0f : 30.0f;
            auto coord = [&] { return scale * float(int(r.next() % 2001) - 1000) / 1000.0f; };
            shape.corner[n].init(coord(), coord(), coord());
        }
        pointtype<float> outside[2];
        outside[0].init(5, -7, 3);
        outside[1].init(float(r.in(-20, 20)), 9, -4);
        shape.numplates = static_cast<int16_t>(r.in(0, 10));
        shape.plate = new platetype[size_t(shape.numplates)];
        for (int16_t m = 0; m < shape.numplates; ++m) {
            platetype& plate = shape.plate[m];
            plate.init(static_cast<int16_t>(r.in(1, 6)));
            plate.colour = static_cast<uint8_t>(r.next());
            for (uint16_t n = 0; n < plate.numcorners; ++n)
                plate.corner[n] = shape.numcorners == 0 || r.one_in(8) ? &outside[r.in(0, 1)]
                                                                       : &shape.corner[r.in(0, shape.numcorners - 1)];
        }
        shape.position.init(static_cast<int16_t>(r.in(-40, 360)), static_cast<int16_t>(r.in(-40, 240)),
                            static_cast<int16_t>(r.in(0, 1074)));
        // Both draws start from the same plate order, and the order a draw
        // leaves behind is part of its result.
        std::vector<platetype> unsorted(shape.plate, shape.plate + shape.numplates);
        std::vector<pointtype<float>**> order[2];
        auto draw = [&](bool plain_renderer) {
            std::copy(unsorted.begin(), unsorted.end(), shape.plate);
            if (plain_renderer) plain::draw_shape(shape);
            else fast::draw_shape(shape);
            for (int16_t m = 0; m < shape.numplates; ++m) order[plain_renderer].push_back(shape.plate[m].corner);
        };
        ASSERT_TRUE(same_pixels(draw, c % 2 == 0, uint32_t(c))) << "case " << c;
        ASSERT_EQ(order[0], order[1]) << "case " << c;
        shape.freeme();
    }
    EXPECT_GT(cases_drawn, 100) << "of 200 cases, most draw something";
}

namespace {

// What the demo reads from the mouse in a frame of the script.
mouse_input mouse_of(const headless::frame_input& in) { return {static_cast<int8_t>(in.buttons), in.dx, in.dy}; }

// Runs two replays of the demo in step, one drawn by the fast renderer and
// one by the plain renderer, and compares every frame and depth buffer.
void compare_replays(const std::vector<headless::frame_input>& script,
                     const std::function<bool(shapetype&)>& make_shape, const std::string& shape_file,
                     std::vector<std::vector<uint8_t>>* library_frames = nullptr) {
    demo_replay ours_run, theirs_run;
    ASSERT_TRUE(ours_run.start(shape_file, make_shape));
    ASSERT_TRUE(theirs_run.start(shape_file, make_shape));
    buffers ours, theirs;
    for (size_t f = 0; f < script.size(); ++f) {
        ours_run.frame(ours.planes(), mouse_of(script[f]), [](shapetype& s) { fast::draw_shape(s); });
        theirs_run.frame(theirs.planes(), mouse_of(script[f]), [](shapetype& s) { plain::draw_shape(s); });
        ASSERT_TRUE(ours == theirs) << "frame " << f << ": " << first_difference(ours, theirs);
        if (library_frames) library_frames->push_back(ours.frame);
    }
}
}  // namespace

// The demo's 600 recorded frames: the replay drawn by the fast renderer
// matches the plain one, and the replay is the demo itself (its frames are
// the ones the headless demo presents).
TEST(SamePixels, DemoFrames) {
    auto script = golden_frames_input();
    ASSERT_EQ(script.size(), 600u);
    std::vector<std::vector<uint8_t>> replayed;
    compare_replays(script, nullptr, QUORVEX_TEST_DATA "/ball.s3d", &replayed);
    ASSERT_EQ(replayed.size(), 600u);

    fs::path old_dir = fs::current_path();
    fs::path dir = temp_folder("quorvex_equivalence_demo");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(QUORVEX_TEST_DATA "/ball.s3d", dir / shape_file_name);
    ASSERT_EQ(save_palette(make_demo_palette(), (dir / palette_file_name).c_str()), 1);
    fs::current_path(dir);
    std::vector<std::vector<uint8_t>> presented;
    headless::start(script, long(script.size()),
                    [&](const uint8_t* f) { presented.emplace_back(f, f + adapter::frame_bytes); });
    int status = quorvex_main();
    fs::current_path(old_dir);
    fs::remove_all(dir);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(presented.size(), replayed.size());
    for (size_t f = 0; f < presented.size(); ++f) ASSERT_EQ(presented[f], replayed[f]) << "frame " << f;
}

// All sixteen balls at the finest sphere resolution the benchmarks use.
TEST(SamePixels, SixteenFineBalls) {
    std::vector<headless::frame_input> script;
    for (int n = 0; n < 10; ++n) {
        script.push_back({1, 0, 0, false});
        script.push_back({0, 3, -2, false});
    }
    script.resize(60, {0, 0, 0, false});
    compare_replays(
        script, [](shapetype& s) { return make_sphere(s, 24, 48, 20.0f); }, "");
}
