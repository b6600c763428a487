// Observation: an observed frame is the frame drawn unobserved, and what
// the observer reports of its pixels and plates agrees with the planes.
// Then the views made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <quorvex/render/observe.h>
#include <quorvex/render/polygon.h>
#include <quorvex/render/target.h>
#include <quorvex/render/views.h>
#include <vector>
#include "frame_fixture.h"

using namespace quorvex;

namespace {

// Draws two overlapping balls with and without an observer, and checks the observer's account of
// each plate and pixel against the colour and depth planes. A target and an observer are bound for
// a scope, draw_two draws into them, and the records are read afterwards. Balls keep their turns
// and their sorted plate order from one draw to the next, so frames to be compared need separate
// balls taken through the same calls. The view tests draw one scene and check the pictures made
// from its planes and records.
pointtype<int16_t> pt(int16_t x, int16_t y, int16_t z = 0) {
    pointtype<int16_t> p;
    p.init(x, y, z);
    return p;
}

// The demo's ball, each plate's base colour its file index times two, so
// that with a shading range of 1 the colour it is drawn in names it.
struct ball {
    shapetype shape;
    ball() {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor
        // does not allow that.
        EXPECT_EQ(shape.load(QUORVEX_TEST_DATA "/ball.s3d"), 1);
        // The cast keeps the low eight bits, and the test that reads the number back casts the
        // same way, so both wrap alike.
        for (int16_t m = 0; m < shape.numplates; ++m) shape.plate[m].colour = static_cast<uint8_t>(m * 2);
        shape.stretch(1.5f, 1.5f, 1.5f);
    }
    // The raw shape's arrays are given back here by hand, so a test that stops early at an ASSERT
    // still releases them.
    ~ball() { shape.freeme(); }
};

vectortype<float> demo_light() {
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    return light;
}

// Two balls, the second partly behind the first, turned between frames.
void draw_two(ball& a, ball& b, int turn) {
    // rotate turns the corners in place, so the turns add up: turn 2 adds 0.6 to what turns 0 and
    // 1 left. The same turn number gives the same pose only after the same earlier calls.
    a.shape.rotate(0.3f * float(turn), 0.2f, 0.1f);
    b.shape.rotate(0.1f, 0.25f * float(turn), 0.3f);
    // The second ball is 40 deeper and a little to the side, and it is drawn last, so where the
    // two overlap its plates meet nearer depths and lose.
    a.shape.position.init(150, 100, 300);
    b.shape.position.init(175, 110, 340);
    // set_ball marks the plates that follow, so it has to come before each ball's draw. With
    // nothing bound the pointer is null and the drawing is the same.
    if (current_observer) current_observer->set_ball(0);
    a.shape.draw();
    if (current_observer) current_observer->set_ball(1);
    b.shape.draw();
}

}  // namespace

TEST(Observed, SameFrameAsUnobserved) {
    // One pair for each way of drawing; a shared pair would be turned twice in each round and the
    // frames would differ for that reason.
    ball a, b, a2, b2;
    frame_observer seen;
    for (int turn = 0; turn < 5; ++turn) {
        draw_target plain_frame, observed_frame;
        {
            bind_target bound(plain_frame, demo_light(), 32);
            draw_two(a, b, turn);
        }
        {
            bind_target bound(observed_frame, demo_light(), 32);
            seen.clear();
            // Ends with this block, so the next turn's plain frame is again drawn with no
            // observer.
            bind_observer watched(seen);
            draw_two(a2, b2, turn);
        }
        ASSERT_TRUE(plain_frame == observed_frame) << "turn " << turn;
        // Guards against a pass in which the observer was never reached and the two frames matched
        // for free.
        ASSERT_FALSE(seen.plates().empty());
    }
}

TEST(Observed, PixelsPlatesAndFatesAgree) {
    ball a, b;
    frame_observer seen;
    // Has to come before the first draw, while the plates still stand in file order and their
    // colours match their numbers.
    ASSERT_TRUE(seen.number_plates(a.shape));
    ASSERT_TRUE(seen.number_plates(b.shape));
    draw_target frame;
    for (int turn = 0; turn < 4; ++turn) {  // each draw sorts the plates further
        // Frame and records are cleared together at the start of each turn, so after the loop both
        // describe the last turn and can be compared.
        frame.clear();
        seen.clear();
        bind_target bound(frame, demo_light(), 1);
        bind_observer watched(seen);
        draw_two(a, b, turn);
    }
    const auto& plates = seen.plates();
    ASSERT_EQ(plates.size(), size_t(a.shape.numplates + b.shape.numplates));

    // Each ball's plates keep their file numbers through the sorts: the
    // colour drawn (range 1: the base colour) is twice the number.
    std::vector<int> numbered(size_t(a.shape.numplates) * 2, 0);
    for (const auto& plate : plates) {
        ASSERT_TRUE(plate.ball == 0 || plate.ball == 1);
        ASSERT_GE(plate.plate, 0);
        ASSERT_LT(plate.plate, a.shape.numplates);
        EXPECT_EQ(plate.colour, uint8_t(plate.plate * 2));
        ++numbered[size_t(plate.ball * a.shape.numplates + plate.plate)];
    }
    // Exactly 1 in each slot: no plate lost by the sorts and none reported twice.
    EXPECT_TRUE(std::all_of(numbered.begin(), numbered.end(), [](int n) { return n == 1; }));

    int64_t tests = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const int32_t writer = seen.writer_at(x, y);
            // Added before the undrawn pixels are skipped, so that the sum covers the whole screen
            // and can equal the plates' own total below.
            tests += seen.tests_at(x, y);
            // 65535 is the depth of a pixel nobody has written, so it has no writer.
            if (frame.depth(x, y) == 65535) {
                ASSERT_EQ(writer, -1) << x << "," << y;
                continue;
            }
            ASSERT_GE(seen.tests_at(x, y), 1) << x << "," << y;
            ASSERT_GE(writer, 0) << x << "," << y;
            // The writer is an index into the records in drawing order, not a plate's file number,
            // so it leads straight to the colour.
            ASSERT_EQ(plates[size_t(writer)].colour, frame.pixel(x, y)) << x << "," << y;
        }
    int64_t tested = 0;
    for (const auto& plate : plates) tested += plate.tested;
    EXPECT_EQ(tested, tests);

    const auto counts = seen.fate_counts();
    // The counts add up to the number of records, so each plate has one fate.
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), int(plates.size()));
    EXPECT_GT(counts[size_t(plate_fate::wrote_pixels)], 0);
    EXPECT_GT(counts[size_t(plate_fate::won_none)], 0) << "the balls' far sides win nothing";
    for (const auto& plate : plates) {
        if (plate.fate == plate_fate::wrote_pixels) {
            EXPECT_GT(plate.written, 0);
        } else if (plate.fate == plate_fate::won_none) {
            EXPECT_TRUE(plate.tested > 0 && plate.written == 0);
        }
    }
}

TEST(Observed, HistoryOfAPixel) {
    ball a, b;
    frame_observer seen;
    draw_target frame;
    bind_target bound(frame, demo_light(), 32);
    // Pixels inside both balls, one of them on the first ball's rim.
    for (auto [x, y] : {std::pair{168, 106}, std::pair{160, 104}, std::pair{180, 112}}) {
        frame.clear();
        seen.clear();
        // Set before the draw, because the history is gathered while the pixels are being tested.
        seen.watch(x, y);
        {
            bind_observer watched(seen);
            draw_two(a, b, 1);
        }
        const auto& history = seen.history();
        ASSERT_EQ(history.size(), size_t(seen.tests_at(x, y)));
        ASSERT_GE(history.size(), 2u) << "both balls cover " << x << "," << y;
        // Replays the depth test from an empty pixel. Each touch has to meet the depth the last
        // winner left, and wins only if strictly nearer: a plate at 300 meeting 300 loses.
        uint16_t stored = 65535;
        const pixel_touch* last_win = nullptr;
        for (const auto& touch : history) {
            EXPECT_EQ(touch.met, stored);
            EXPECT_EQ(touch.won, touch.met > touch.depth);
            if (touch.won) {
                stored = touch.depth;
                last_win = &touch;
            }
        }
        ASSERT_NE(last_win, nullptr);
        EXPECT_EQ(seen.plates()[last_win->plate].colour, frame.pixel(x, y));
        EXPECT_EQ(last_win->depth, frame.depth(x, y));
        EXPECT_EQ(int32_t(last_win->plate), seen.writer_at(x, y));
    }
    // Columns run from 0 to 319, so 320 is the first one off the screen.
    seen.watch(320, 0);
    EXPECT_FALSE(seen.watching()) << "a pixel off the screen keeps no history";
}

using ObservedCalls = FrameTest;

// Each drawing call on its own is one record, with the fate its pixels give.
TEST_F(ObservedCalls, FatesOfSingleCalls) {
    frame_observer seen;
    bind_observer watched(seen);
    pointtype<int16_t> square[] = {pt(10, 10, 100), pt(30, 10, 100), pt(30, 30, 100), pt(10, 30, 100)};
    // Lies wholly inside the first square and twice as deep, so each of its pixels is tested and
    // lost.
    pointtype<int16_t> behind[] = {pt(12, 12, 200), pt(28, 12, 200), pt(28, 28, 200), pt(12, 28, 200)};
    pointtype<int16_t> away[] = {pt(-90, 10, 50), pt(-60, 10, 50), pt(-60, 30, 50)};
    polygon3d(square, 4, 7);
    polygon3d(behind, 4, 8);
    polygon3d(away, 3, 9);
    // The same corners with a count of 2: the count alone decides that there are too few.
    polygon3d(square, 2, 10);
    XZline(0, 5, 40, 5, -1, 11);
    line3d(0, 0, 5, 5, 0, 5, 12);

    platetype two_corners;
    pointtype<float> c[2];
    pointtype<float>* corner_of[2] = {&c[0], &c[1]};
    // The plate borrows a local array for its corner list.
    two_corners.corner = corner_of;
    two_corners.numcorners = 2;
    drawplate(pt(100, 100, 100), two_corners);

    const plate_fate expected[] = {plate_fate::wrote_pixels,    plate_fate::won_none,   plate_fate::off_screen,
                                   plate_fate::too_few_corners, plate_fate::off_screen, plate_fate::wrote_pixels,
                                   plate_fate::too_few_corners};
    // An ASSERT, since the loop below indexes the records by the number of expected fates.
    ASSERT_EQ(seen.plates().size(), std::size(expected));
    for (size_t n = 0; n < std::size(expected); ++n) {
        EXPECT_EQ(seen.plates()[n].fate, expected[n]) << "call " << n << ": " << fate_name(seen.plates()[n].fate);
        // number_plates was not called here, so the observer falls back to counting the calls from
        // 0.
        EXPECT_EQ(seen.plates()[n].plate, int32_t(n)) << "numbered in the order drawn";
    }
    // Columns 10 to 30 are 21 pixels and rows 11 to 30 are 20, so 421 with the single pixel of row
    // 10.
    EXPECT_EQ(seen.plates()[0].written, 21 * 20 + 1);  // rows 11-30 full, row 10 its top corner
    // Columns 12 to 28 over rows 13 to 28, and one pixel of row 12: 273 tests, although nothing
    // was written.
    EXPECT_EQ(seen.plates()[1].tested, 17 * 16 + 1);
    EXPECT_EQ(seen.plates()[0].screen_corners, 4);
    // The list is not the plate's own, so the plate lets go of it before it goes out of scope.
    two_corners.corner = nullptr;
}

TEST(Observed, EachPlateAsItIsDrawn) {
    ball a, b;
    frame_observer seen;
    draw_target frame;
    std::vector<std::vector<uint8_t>> steps;
    // Copies the colour plane after each plate. The copy is needed because the next plate draws
    // over the same memory.
    seen.after_each_plate(
        [&](const observed_plate&) { steps.emplace_back(frame.colour(), frame.colour() + screen_bytes); });
    {
        bind_target bound(frame, demo_light(), 32);
        bind_observer watched(seen);
        draw_two(a, b, 2);
    }
    // One step for each record, including plates that wrote nothing.
    ASSERT_EQ(steps.size(), seen.plates().size());
    EXPECT_TRUE(std::equal(steps.back().begin(), steps.back().end(), frame.colour()));
    EXPECT_NE(steps.front(), steps.back());

    // A ball too far to place: every plate handed in, none on the screen.
    seen.clear();
    a.shape.position.init(160, 100, 2000);
    bind_target bound(frame);
    bind_observer watched(seen);
    a.shape.draw();
    int cornerless = 0;  // this ball has a plate of no corners and one of two
    // Too few corners is reported even when the ball is out of reach, so these plates have to be
    // taken from the off-screen count.
    for (int16_t m = 0; m < a.shape.numplates; ++m) cornerless += a.shape.plate[m].numcorners < 3;
    EXPECT_EQ(cornerless, 2);
    EXPECT_EQ(seen.fate_counts()[size_t(plate_fate::off_screen)], a.shape.numplates - cornerless);
    EXPECT_EQ(seen.fate_counts()[size_t(plate_fate::too_few_corners)], cornerless);
}

namespace {
struct observed_scene {
    ball a, b;
    frame_observer seen;
    draw_target frame;
    palettetype colours{};
    observed_scene() {
        // A grey ramp in the palette's levels of 0 to 63, four entries to a level: entry 7 is
        // level 1 and entry 255 is level 63.
        for (int i = 0; i < 256; ++i) colours.colour[i].init(uint8_t(i / 4), uint8_t(i / 4), uint8_t(i / 4));
        // Both bindings end with the constructor; the views are made later from the planes and
        // records that the members keep.
        bind_target bound(frame, demo_light(), 32);
        bind_observer watched(seen);
        draw_two(a, b, 1);
    }
    view_picture view(view_kind kind) {
        view_picture out;
        // EXPECT again, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(make_view(kind, frame.planes(), colours, seen, out));
        return out;
    }
};
}  // namespace

TEST(Views, NamesRoundTrip) {
    // Relies on the kinds being numbered from 0 without gaps.
    for (int k = 0; k < view_kind_count; ++k) {
        view_kind kind{};
        ASSERT_TRUE(view_from_name(view_name(view_kind(k)), kind));
        EXPECT_EQ(int(kind), k);
    }
    view_kind kind{};
    // Names have to match in case, and an empty one is refused.
    EXPECT_FALSE(view_from_name("Depth", kind));
    EXPECT_FALSE(view_from_name("", kind));
}

TEST(Views, DepthIsTheDepthPlanes) {
    observed_scene s;
    const view_picture depth = s.view(view_kind::depth);
    // Nearer is brighter, nothing drawn is black: the order of the greys is
    // the order of the depths read from the planes.
    std::vector<std::pair<uint16_t, uint8_t>> seen_depths;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const uint8_t level = depth.pixels[size_t(pixel_at(x, y))];
            // Checked both ways: black means undrawn, so no drawn pixel may be black however far
            // it is.
            ASSERT_EQ(level == 0, s.frame.depth(x, y) == 65535) << x << "," << y;
            seen_depths.emplace_back(s.frame.depth(x, y), level);
        }
    // Pairs sort by depth and then by level. Since the level may not rise along the list, two
    // pixels of the same depth must also have the same grey.
    std::sort(seen_depths.begin(), seen_depths.end());
    for (size_t n = 1; n < seen_depths.size(); ++n)
        if (seen_depths[n].first != 65535) {
            ASSERT_LE(seen_depths[n].second, seen_depths[n - 1].second);
        }
    // The frame's nearest pixel white, its farthest the darkest grey.
    EXPECT_EQ(seen_depths.front().second, 255);
    // Undrawn pixels sort to the end, so the search runs backwards past them to the deepest one
    // drawn.
    const auto farthest = std::find_if(seen_depths.rbegin(), seen_depths.rend(),
                                       [](const auto& d) { return d.first != 65535; });
    EXPECT_EQ(farthest->second, 1);
    // Nearest and farthest are equal here, so there is no span to divide by.
    EXPECT_EQ(depth_view_level(300, 300, 300), 255) << "a frame of one depth";
    // A depth beyond the farthest, 900, stays at the darkest grey instead of running below it.
    EXPECT_EQ(depth_view_level(40000, 100, 900), 1);

    const view_picture high = s.view(view_kind::depth_high), low = s.view(view_kind::depth_low);
    for (size_t p = 0; p < size_t(screen_bytes); ++p) {
        ASSERT_EQ(high.pixels[p] == 0, depth.pixels[p] == 0);
        // Depths 256 apart share the low plane's grey.
        if (depth.pixels[p] != 0) {
            // A low byte of 10 gives 245. A low byte of 255 would give 0, the black of undrawn
            // pixels, so it is raised to 1.
            ASSERT_EQ(low.pixels[p], std::max(1, 255 - s.frame.low()[p]));
        }
    }
}

TEST(Views, OverdrawPlatesFateAndWire) {
    observed_scene s;
    const view_picture overdraw = s.view(view_kind::overdraw), plates = s.view(view_kind::plates),
                       fate = s.view(view_kind::fate), wire = s.view(view_kind::wire);
    int outlines = 0, lost_outlines = 0, wire_lines = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const size_t p = size_t(pixel_at(x, y));
            const bool drawn = s.frame.depth(x, y) != 65535;
            // The view stops counting at 8, so a pixel tested eleven times shows the same as one
            // tested eight times.
            ASSERT_EQ(overdraw.pixels[p], std::min<int>(s.seen.tests_at(x, y), 8));
            if (drawn) {
                ASSERT_GE(overdraw.pixels[p], 1);
            }
            // Outlines may pass a pixel beyond a ball's rim; elsewhere a
            // plate colour exactly where something was drawn.
            outlines += plates.pixels[p] == 255;
            if (plates.pixels[p] != 255) {
                ASSERT_EQ(plates.pixels[p] != 0, drawn) << x << "," << y;
            }
            // 33 marks the outline of a plate that won no pixel. It may cross drawn and undrawn
            // pixels alike, so it is left out of the range check below.
            lost_outlines += fate.pixels[p] == 33;
            if (drawn && fate.pixels[p] != 33) {
                ASSERT_TRUE(fate.pixels[p] >= 1 && fate.pixels[p] <= 32);
            }
            // Away from the outlines, the wire view has to be the lit frame pixel for pixel.
            if (wire.pixels[p] == 255) ++wire_lines;
            else ASSERT_EQ(wire.pixels[p], s.frame.pixel(x, y));
        }
    EXPECT_GT(outlines, 100);
    EXPECT_EQ(wire_lines, outlines) << "the same outlines over the lit frame";
    EXPECT_GT(lost_outlines, 100) << "the far sides' outlines";
    // The wire view shows the frame's own colours, so it has to carry the palette it was given.
    EXPECT_EQ(wire.colours.colour[7].red, s.colours.colour[7].red);
}
