/*
 * Checks the demo at two levels: its stepping functions called directly with small hand-made
 * states, and the whole program run without a screen. For the second kind a fixture moves the
 * process into a folder of its own, a test puts data files there (or leaves one out), and run()
 * queues scripted input, calls quorvex_main() and keeps a copy of each frame shown. The tests then
 * compare exit status, captured output, display counts and pixels. The current folder, the display
 * refusal and the buffer hooks are shared by the whole process, so whatever a test changes there
 * has to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>
#include "app/quorvex.h"
#include "datafiles.h"
#include "frame_fixture.h"
#include <quorvex/machine/adapter.h>
#include "platform/headless/headless.h"
#include "app/services.h"
#include "temp_folder.h"

using namespace quorvex;
using namespace tools;
using namespace app;

namespace fs = std::filesystem;
using headless::frame_input;

namespace {
// Bit 1 of the mask is the left button and bit 2 the right; one such input feeds one frame.
frame_input buttons(uint8_t mask, int16_t dx = 0, int16_t dy = 0) { return frame_input{mask, dx, dy, false}; }
frame_input key() { return frame_input{0, 0, 0, true}; }

// Runs the whole program headless in a folder of its own.
class DemoRun : public ::testing::Test {
  protected:
    void SetUp() override {
        old_dir_ = fs::current_path();
        dir_ = temp_folder(std::string("quorvex_demo_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, so that a test for a missing file
        // really starts without it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Steps out of the folder before deleting it, since some systems refuse to remove a
        // process's current folder.
        fs::current_path(old_dir_);
        fs::remove_all(dir_);
        // The refusal outlives the test that sets it; left on, it would make later runs fail to
        // open a display.
        headless::refuse_display(false);
    }
    // Writes into the current folder, so it relies on SetUp() having moved there. It returns void
    // because the ASSERT macros need that, and a failure leaves only this helper, not the test
    // that called it.
    static void write_data_files() {
        shapetype ball;
        ASSERT_TRUE(make_sphere(ball, 8, 12, 20.0f));
        ASSERT_EQ(ball.save(shape_file_name), 1);
        ball.freeme();
        ASSERT_EQ(save_palette(make_demo_palette(), palette_file_name), 1);
    }
    int run(std::vector<frame_input> script, long max_frames) {
        // Drops the frames of an earlier run in the same test, so index 0 is the first frame of
        // this one.
        frames.clear();
        // Only sets up the input and the sink; the frames arrive while quorvex_main() runs. The
        // sink copies the bytes, so the tests can compare frames after the run is over.
        headless::start(std::move(script), max_frames,
                        [this](const uint8_t* f) { frames.emplace_back(f, f + adapter::frame_bytes); });
        return quorvex_main();
    }
    static int lit_pixels(const std::vector<uint8_t>& frame) {
        int n = 0;
        for (uint8_t p : frame) n += p != 0;
        return n;
    }
    // Centre of the drawn pixels.
    static std::pair<double, double> centroid(const std::vector<uint8_t>& frame) {
        double sx = 0, sy = 0;
        int n = 0;
        for (size_t p = 0; p < frame.size(); ++p)
            if (frame[p]) {
                // Pixels are stored row by row: with 320 columns, index 650 is column 10 of row 2.
                sx += double(p % screen_width);
                sy += double(p / screen_width);
                ++n;
            }
        // With no lit pixel this is 0.0 / 0, not a number, and a comparison with it fails; check
        // lit_pixels() first.
        return {sx / n, sy / n};
    }
    std::vector<std::vector<uint8_t>> frames;

  private:
    fs::path old_dir_, dir_;
};
}  // namespace

// Pins the generator's output for seed 1. The throws expected in ColourBandsAndThrows are worked
// out from the same values, so a change of generator breaks both tests.
TEST(Random, PortableGeneratorSequence) {
    quorvex_srand(1);
    EXPECT_EQ(quorvex_rand(), 16838);
    EXPECT_EQ(quorvex_rand(), 5758);
    EXPECT_EQ(quorvex_rand(), 10113);
}

// A press that counts uses up the latch, and only a frame with neither left nor right held gives
// it back. Hence 1, 3, 2 in a row changes the number once, and a press at the limit still has to
// be let go before the next one counts. The middle button does not hold the latch: going straight
// from 4 to 1 adds a ball.
TEST(Buttons, OneChangePerPressWithinTheLimits) {
    struct step {
        int8_t bp;
        int16_t numtodraw;
    };
    struct {
        const char* name;
        int16_t start;
        std::vector<step> steps;
    } cases[] = {
        {"holding left adds one", 6, {{1, 7}, {1, 7}, {1, 7}, {0, 7}, {1, 8}}},
        {"right removes one per press", 6, {{2, 5}, {2, 5}, {0, 5}, {2, 4}}},
        {"no more than 16", 16, {{1, 16}, {0, 16}, {1, 16}}},
        {"no fewer than 0", 0, {{2, 0}, {0, 0}, {2, 0}, {0, 0}, {1, 1}}},
        {"both buttons change nothing", 6, {{3, 6}, {0, 6}, {3, 6}}},
        {"left, then right too, then left up", 6, {{1, 7}, {3, 7}, {2, 7}, {2, 7}, {0, 7}, {2, 6}}},
        {"the middle button changes nothing", 6, {{4, 6}, {0, 6}, {4, 6}, {1, 7}}},
        {"the latch clears even at the limit", 16, {{1, 16}, {2, 16}, {0, 16}, {2, 15}}},
    };
    for (auto& c : cases) {
        // Count and latch start afresh for each case but carry over from step to step, since
        // press_buttons() updates both in place.
        int16_t numtodraw = c.start;
        int8_t released = 1;
        int frame = 0;
        for (auto& s : c.steps) {
            press_buttons(s.bp, numtodraw, released);
            EXPECT_EQ(numtodraw, s.numtodraw) << c.name << ", frame " << frame++;
        }
    }
}

// 125 steps of 0.05 make 6.25, still below two pi (6.2832); step 126 makes 6.30, and taking off a
// full turn leaves about 0.017.
TEST(Spin, FirstPassesTwoPiInFrame126) {
    float ang = 0.0f;
    for (int frame = 1; frame <= 125; ++frame) {
        ang = advance_spin(ang, 0.05f);
        ASSERT_LE(double(ang), 6.283185307179586) << frame;
        ASSERT_GT(ang, 0.0f);
    }
    float before = ang;
    ang = advance_spin(ang, 0.05f);
    EXPECT_LT(ang, before);
    EXPECT_NEAR(ang, 0.017, 0.001);
}

using Ball = FrameTest;

TEST_F(Ball, BouncesReverseOneComponentAndReturn) {
    vectortype<int16_t> gravity;
    gravity.init(0, 1, 0);
    auto ball_at = [](int16_t x, int16_t y, int16_t z, int16_t dx, int16_t dy, int16_t dz) {
        shapetype s;
        s.position.init(x, y, z);
        s.velocity.init(dx, dy, dz);
        return s;
    };
    // Gravity is added before the move: 9 + 1 = 10 carries the ball from 190 to 200. The bounce
    // leaves -11 rather than -10, so that the next step's gravity makes it -10 and the ball
    // returns to exactly 190.
    shapetype floor = ball_at(100, 190, 500, 0, 9, 0);
    step_ball(floor, gravity, 0);
    EXPECT_EQ(floor.position.y, 200);
    EXPECT_EQ(floor.velocity.deltay, -11);
    step_ball(floor, gravity, 0);
    EXPECT_EQ(floor.position.y, 190);
    EXPECT_EQ(floor.velocity.deltay, -10);

    // The ball is not pulled back to the edge: 318 + 3 = 321 stands, only the velocity turns, and
    // the next step brings it back to 318.
    shapetype wall = ball_at(318, 100, 500, 3, -1, 0);
    step_ball(wall, gravity, 0);
    EXPECT_EQ(wall.position.x, 321);
    EXPECT_EQ(wall.velocity.deltax, -3);
    step_ball(wall, gravity, 0);
    EXPECT_EQ(wall.position.x, 318);

    // Limits: a ball that lands on x 0..319 and z 50..874 flies on; one step
    // beyond reverses that component.
    struct {
        int16_t start, delta, delta_after;
    } x_cases[] = {{318, 1, 1}, {319, 1, -1}, {1, -1, -1}, {0, -1, 1}};
    for (auto& c : x_cases) {
        shapetype s = ball_at(c.start, 100, 500, c.delta, -1, 0);  // dy 0 once gravity is added
        step_ball(s, gravity, 0);
        EXPECT_EQ(s.velocity.deltax, c.delta_after) << "x " << c.start << " + " << c.delta;
    }
    struct {
        int16_t start, delta, delta_after;
    } z_cases[] = {{873, 1, 1}, {874, 1, -1}, {51, -1, -1}, {50, -1, 1}};
    for (auto& c : z_cases) {
        shapetype s = ball_at(100, 100, c.start, 0, -1, c.delta);
        step_ball(s, gravity, 0);
        EXPECT_EQ(s.velocity.deltaz, c.delta_after) << "z " << c.start << " + " << c.delta;
    }
}

// The expected values fit 36 - z / 32, rounded down and held to at most 32: z 129 gives 31.97, so
// 31, and z 500 gives 20.4, so 20. The upward velocity of 1 cancels gravity, so the ball stays
// where it was put.
TEST_F(Ball, ShadingRangeFollowsDepth) {
    vectortype<int16_t> gravity;
    gravity.init(0, 1, 0);
    struct {
        int16_t z, range;
    } cases[] = {{0, 32}, {128, 32}, {129, 31}, {200, 29}, {500, 20}, {874, 8}};
    for (auto& c : cases) {
        shapetype s;
        s.position.init(100, 100, c.z);
        s.velocity.init(0, -1, 0);
        step_ball(s, gravity, 0);
        EXPECT_EQ(shading_range, c.range) << "z " << c.z;
    }
}

TEST(Prepare, ColourBandsAndThrows) {
    // The plates come from new[] and belong to the shape until freeme() at the end of the test.
    auto plates = [](int count, uint8_t colour) {
        shapetype s;
        s.plate = new platetype[size_t(count)];
        s.numplates = static_cast<int16_t>(count);
        for (int m = 0; m < count; ++m) s.plate[m].colour = colour;
        return s;
    };
    quorvex_srand(1);
    shapetype even = plates(36, 0), odd = plates(36, 0), wraps = plates(2, 250);
    // This call has to come first after the seeding, because the velocities checked below are made
    // from the generator's first values.
    prepare_ball(even, 0);
    prepare_ball(odd, 1);
    prepare_ball(wraps, 0);
    for (int m = 0; m < 36; ++m) {
        // An even ball alternates plate by plate; an odd one changes every 12 plates, so plates
        // 0-11 get 32, 12-23 get 64 and 24-35 get 32 again.
        EXPECT_EQ(even.plate[m].colour, m % 2 == 0 ? 32 : 64) << m;
        EXPECT_EQ(odd.plate[m].colour, (m / 12) % 2 == 0 ? 32 : 64) << m;
    }
    // The band is added to the plate's own colour in eight bits: 250 + 32 = 282, which wraps to
    // 26.
    EXPECT_EQ(wraps.plate[0].colour, 26);
    // Ball 0's throw takes the first ten values: 16838 % 8 - 4, 5758 % 4 + 2, ...
    EXPECT_EQ(even.velocity.deltay, 16838 % 8 - 4);
    // 5758 % 4 + 2 is 4. Only the size is compared, so the direction of the throw is left open.
    EXPECT_EQ(std::abs(even.velocity.deltax), 5758 % 4 + 2);
    EXPECT_EQ(std::abs(even.velocity.deltaz), 5);
    EXPECT_GE(even.position.z, 200);
    EXPECT_LE(even.position.z, 823);
    for (auto* s : {&even, &odd, &wraps}) s->freeme();
}

TEST_F(DemoRun, RunEndsAfterTheFrameLimit) {
    write_data_files();
    // The run outlasts its empty script, so the frame limit alone ends it.
    EXPECT_EQ(run({}, 20), 0);
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_GT(lit_pixels(frames[0]), 1000) << "six balls are visible";
    EXPECT_NE(frames[0], frames[1]) << "the balls move";
    EXPECT_EQ(headless::displays_opened(), 1);
    EXPECT_EQ(headless::displays_closed(), 1);
}

TEST_F(DemoRun, KeyWaitingBeforeTheFirstFrameEndsAtOnce) {
    write_data_files();
    // With -1 no frame limit applies and the key has to end the run. It is looked at before
    // drawing, hence no frame at all.
    EXPECT_EQ(run({key()}, -1), 0);
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(kbhit()) << "the key is consumed";
    EXPECT_EQ(headless::displays_closed(), 1);
}

TEST_F(DemoRun, RightClicksEmptyTheSceneAndFrozenBallsResume) {
    write_data_files();
    // Twelve inputs for the clicks, 88 idle ones up to frame 99, the left press for frame 100,
    // then the key, which ends the run without a frame of its own: 101 frames in all.
    std::vector<frame_input> script;
    for (int n = 0; n < 6; ++n) {
        script.push_back(buttons(2));
        // Without a release in between, the next right press would not count.
        script.push_back(buttons(0));
    }
    for (int n = 0; n < 88; ++n) script.push_back(buttons(0, 0, 0));
    script.push_back(buttons(1));  // frame 100: ball 0 comes back
    script.push_back(key());
    EXPECT_EQ(run(script, -1), 0);
    ASSERT_EQ(frames.size(), 101u);
    // Frames 0-9 lose one ball every second frame; by frame 9 only ball 0 is left.
    EXPECT_GT(lit_pixels(frames[0]), lit_pixels(frames[9]));
    EXPECT_GT(lit_pixels(frames[9]), 0) << "ball 0 is still drawn in frame 9";
    // The sixth click falls on frame 10 and takes the last ball, so frames 10 to 99 are empty.
    for (size_t f = 10; f < 100; ++f) ASSERT_EQ(lit_pixels(frames[f]), 0) << "frame " << f << " is black";
    // Stops here if nothing is drawn, as centroid() needs at least one lit pixel.
    ASSERT_GT(lit_pixels(frames[100]), 0);
    // Frozen for 90 frames, the ball takes up one step from where it stood.
    auto [x9, y9] = centroid(frames[9]);
    auto [x100, y100] = centroid(frames[100]);
    // A ball outside the count is not stepped; had it kept moving, 90 frames of travel would show
    // here.
    EXPECT_LT(std::abs(x100 - x9), 8.0);
    EXPECT_LT(std::abs(y100 - y9), 25.0);
}

TEST_F(DemoRun, MouseMotionTurnsTheLight) {
    write_data_files();
    run({buttons(0), buttons(0)}, 2);
    // Has to be a copy, because the next run() clears frames.
    std::vector<uint8_t> still = frames[1];
    // The motion comes with the second input, so frame 1 is the one to compare.
    run({buttons(0), buttons(0, 150, -80)}, 2);
    EXPECT_EQ(frames[0].size(), still.size());
    EXPECT_NE(frames[1], still) << "the shading changes with the light";
}

TEST_F(DemoRun, MissingShapeFileDrawsNoFrame) {
    // Writes the palette alone, so the shape file is the only thing missing.
    ASSERT_EQ(save_palette(make_demo_palette(), palette_file_name), 1);
    testing::internal::CaptureStderr();
    EXPECT_NE(run({}, 10), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(frames.empty());
    EXPECT_NE(err.find("SPHERE2.S3D"), std::string::npos) << err;
    // One newline means the whole error is a single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(headless::displays_closed(), 1) << "the display is restored";
}

TEST_F(DemoRun, MalformedShapeFileIsNamedWithItsOffset) {
    write_data_files();
    // The file still opens but is cut to 100 bytes, so the failure comes from its contents and the
    // message goes on to a byte position.
    fs::resize_file(shape_file_name, 100);
    testing::internal::CaptureStderr();
    EXPECT_NE(run({}, 10), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(frames.empty());
    EXPECT_NE(err.find("SPHERE2.S3D: byte "), std::string::npos) << err;
}

TEST_F(DemoRun, MissingPaletteRunsAllBlack) {
    write_data_files();
    fs::remove(palette_file_name);
    testing::internal::CaptureStderr();
    // Unlike the shape file, the palette is optional: the run warns, shows its three frames and
    // ends with 0.
    EXPECT_EQ(run({}, 3), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("basics.plt"), std::string::npos) << err;
    EXPECT_EQ(frames.size(), 3u);
    // The OR of red, green and blue is 0 only when all three are.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(adapter::dac_level(i, 0) | adapter::dac_level(i, 1) | adapter::dac_level(i, 2), 0);
}

TEST_F(DemoRun, NoDisplayEndsWithAnErrorAndNoFrame) {
    write_data_files();
    headless::refuse_display(true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NE(run({}, 10), 0);
    // The error belongs on stderr alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open display"), std::string::npos) << err;
    EXPECT_TRUE(frames.empty());
}

namespace {
// Kept at namespace scope because the buffer hooks are plain function pointers and cannot carry
// state.
int allocations, releases, fail_at;
// Counts failed calls too, from 1: with fail_at 2, calls 1 and 3 return blocks and call 2 returns
// null.
uint8_t* failing_allocate(size_t bytes) { return ++allocations == fail_at ? nullptr : new uint8_t[bytes]; }
void counting_release(uint8_t* block) {
    ++releases;
    delete[] block;
}
}  // namespace

TEST_F(DemoRun, InsufficientMemoryForAnyOfTheThreeBuffers) {
    write_data_files();
    auto* const own_allocate = allocate_buffer;
    auto* const own_release = release_buffer;
    for (fail_at = 1; fail_at <= 3; ++fail_at) {
        allocations = releases = 0;
        // Both hooks change together, since blocks made with new[] have to go back through the
        // matching delete[].
        allocate_buffer = failing_allocate;
        release_buffer = counting_release;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = run({}, 5);
        std::string out = testing::internal::GetCapturedStdout();
        // The text is not needed, but the capture has to be ended before the next round starts
        // another.
        testing::internal::GetCapturedStderr();
        // Put back before the checks, so later tests get the program's own buffers whatever the
        // outcome here.
        allocate_buffer = own_allocate;
        release_buffer = own_release;
        EXPECT_NE(status, 0);
        EXPECT_EQ(out, "Insufficient memory") << "allocation " << fail_at;
        // All three buffers are requested even when the first request fails; the null one is not
        // passed to the release hook.
        EXPECT_EQ(allocations, 3);
        EXPECT_EQ(releases, 2) << "the two blocks obtained are released";
        EXPECT_EQ(headless::displays_opened(), 0) << "the display is never touched";
        EXPECT_TRUE(frames.empty());
    }
}

// The frame copy slows down many times when its source lies a few bytes
// below its destination modulo a page; both start a page so it never does.
TEST(Buffers, FrameBuffersAndDisplayMemoryStartAPage) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(adapter::display_memory) % adapter::page_bytes, 0u);
    uint8_t* block = allocate_buffer(screen_bytes);
    // A null pointer would pass the page check below, as 0 modulo a page is 0.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % adapter::page_bytes, 0u);
    release_buffer(block);
}
