// A frame's balls drawn on several threads: the merge of one thread's
// pixels into another's, and whole frames against the same frames drawn on
// one thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "environment.h"
#include "app/quorvex.h"
#include "app/replay.h"
#include "app/split_frame.h"
#include "datafiles.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>
#include <quorvex/render/target.h>

using namespace quorvex;
using namespace tools;
using namespace app;

namespace {

void set(draw_target& t, int x, int y, uint16_t depth, uint8_t colour) {
    const int p = pixel_at(x, y);
    t.colour()[p] = colour;
    t.high()[p] = uint8_t(depth >> 8);
    t.low()[p] = uint8_t(depth);
}

void copy(draw_target& into, const draw_target& from) {
    std::memcpy(into.colour(), from.colour(), screen_bytes);
    std::memcpy(into.high(), from.high(), screen_bytes);
    std::memcpy(into.low(), from.low(), screen_bytes);
}

std::string first_difference(const draw_target& a, const draw_target& b) {
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y) || a.depth(x, y) != b.depth(x, y)) {
                char text[120];
                std::snprintf(text, sizeof text, "pixel (%d, %d): colour %d / %d, depth %d / %d", x, y, a.pixel(x, y),
                              b.pixel(x, y), a.depth(x, y), b.depth(x, y));
                return text;
            }
    return "none";
}

pointtype<int16_t> pt(int x, int y, int z) {
    pointtype<int16_t> p;
    p.init(int16_t(x), int16_t(y), int16_t(z));
    return p;
}

}  // namespace

// A pixel takes the other frame's colour and depth only where that depth is
// strictly less, compared as unsigned numbers; the other frame's depths in
// the box are reset to 65535, and nothing beyond a box of 16 columns or more
// is touched.
TEST(MergeFrame, TakesStrictlyNearerPixelsAndResetsTheOther) {
    struct pixel_case {
        int x;
        uint16_t own, other;
        bool taken;
    } cases[] = {
        {20, 500, 400, true},        // nearer
        {21, 500, 500, false},       // a tie stays with the frame drawn first
        {22, 500, 600, false},       // farther
        {23, 65535, 65535, false},   // neither drew
        {24, 0x8000, 0x7FFF, true},  // unsigned order across the top bit
        {25, 0x7FFF, 0x8000, false}, {26, 65535, 0, true},
    };
    draw_target own, other;
    for (const pixel_case& c : cases) {
        set(own, c.x, 50, c.own, 1);
        set(other, c.x, 50, c.other, 2);
    }
    set(other, 19, 50, 10, 3);  // just outside the box
    set(other, 40, 50, 10, 3);
    merge_frame(own.planes(), other.planes(), screen_box{20, 39, 50, 50});
    for (const pixel_case& c : cases) {
        EXPECT_EQ(own.pixel(c.x, 50), c.taken ? 2 : 1) << "column " << c.x;
        EXPECT_EQ(own.depth(c.x, 50), c.taken ? c.other : c.own) << "column " << c.x;
    }
    for (int x = 20; x <= 39; ++x) EXPECT_EQ(other.depth(x, 50), 65535) << "column " << x;
    EXPECT_EQ(own.depth(19, 50), 65535);
    EXPECT_EQ(own.depth(40, 50), 65535);
    EXPECT_EQ(other.depth(19, 50), 10);
    EXPECT_EQ(other.depth(40, 50), 10);
}

// Boxes narrower than the sixteen columns merged at once, at either edge
// of the screen and on the last row, merge every pixel they hold.
TEST(MergeFrame, NarrowBoxesAtTheScreenEdges) {
    const screen_box boxes[] = {{0, 0, 0, 0}, {319, 319, 199, 199}, {310, 319, 0, 2}, {5, 7, 198, 199}};
    for (const screen_box& box : boxes) {
        draw_target own, other;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) set(other, x, y, uint16_t(100 + x), uint8_t(x));
        merge_frame(own.planes(), other.planes(), box);
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                EXPECT_EQ(own.depth(x, y), 100 + x) << x << ", " << y;
                EXPECT_EQ(own.pixel(x, y), uint8_t(x)) << x << ", " << y;
                EXPECT_EQ(other.depth(x, y), 65535) << x << ", " << y;
            }
    }
}

// Threads sharing a merge by rows: one phase merges only its own rows, and
// all phases together merge as one call does.
TEST(MergeFrame, RowPhasesShareOneMerge) {
    const screen_box box{30, 80, 11, 29};
    draw_target whole, own, other;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            set(whole, x, y, uint16_t(1000 + (x * 7 + y * 13) % 200), 1);
            set(other, x, y, uint16_t(1000 + (x * 11 + y * 5) % 200), 2);
        }
    copy(own, whole);
    draw_target other_copy;
    copy(other_copy, other);
    merge_frame(whole.planes(), other_copy.planes(), box);

    merge_frame(own.planes(), other.planes(), box, 1, 3);
    for (int y = box.top; y <= box.bottom; ++y) EXPECT_EQ(other.depth(40, y) == 65535, y % 3 == 1) << "row " << y;
    merge_frame(own.planes(), other.planes(), box, 0, 3);
    merge_frame(own.planes(), other.planes(), box, 2, 3);
    EXPECT_TRUE(own == whole) << first_difference(own, whole);
    EXPECT_TRUE(other == other_copy) << first_difference(other, other_copy);
}

// QUORVEX_THREADS takes 1 to 4; anything else leaves the machine's count.
TEST(SplitFrame, ThreadCountFromTheEnvironment) {
    unsetenv("QUORVEX_THREADS");
    const int machine = default_threads();
    EXPECT_GE(machine, 1);
    EXPECT_LE(machine, 4);
    const struct {
        const char* value;
        int threads;
    } cases[] = {{"1", 1},       {"3", 3},        {"4", 4},        {"0", machine},
                 {"5", machine}, {"2x", machine}, {"-1", machine}, {"", machine}};
    for (const auto& c : cases) {
        setenv("QUORVEX_THREADS", c.value, 1);
        EXPECT_EQ(default_threads(), c.threads) << "'" << c.value << "'";
    }
    unsetenv("QUORVEX_THREADS");
}

// The demo's run drawn on four threads gives every frame and depth buffer
// that one thread gives, while the balls are added, and with all sixteen out.
TEST(SplitFrame, RunOnFourThreadsEqualsOneThread) {
    auto make_ball = [](shapetype& s) { return make_sphere(s, 8, 12, 20.0f); };
    demo_replay one(1), four(4);
    ASSERT_TRUE(one.start("", make_ball));
    ASSERT_TRUE(four.start("", make_ball));
    ASSERT_NE(four.split(), nullptr);
    draw_target by_one, by_four;
    int split_frames = 0;
    for (int f = 0; f < 400; ++f) {
        const mouse_input in{int8_t(f < 40 && f % 4 == 0 ? 1 : 0), int16_t(f % 7 - 3), int16_t(f % 5 - 2)};
        one.frame(by_one.planes(), in);
        four.frame(by_four.planes(), in);
        ASSERT_TRUE(by_one == by_four) << "frame " << f << ": " << first_difference(by_one, by_four);
        if (four.split()->last_parts() > 1) ++split_frames;
    }
    EXPECT_EQ(four.visible(), 16);
    EXPECT_GT(split_frames, 300) << "the frames were shared out";
}

// Balls that lie exactly on one another tie at every pixel: the first ball
// drawn keeps each one, whichever thread drew the others.
TEST(SplitFrame, TiesBetweenThreadsGoToTheFirstBall) {
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    auto make_state = [](demo_state& demo) {
        demo.numtodraw = 4;
        for (int16_t n = 0; n < demo.numtodraw; ++n) {
            ASSERT_TRUE(make_sphere(demo.shape[n], 8, 12, 30.0f));
            demo.shape[n].setcolour(uint8_t(40 * n + 8));
            demo.shape[n].position.init(160, 100, 300);
        }
    };
    demo_state sequential, shared;
    make_state(sequential);
    make_state(shared);
    split_frame split(4);
    ASSERT_EQ(split.threads(), 4);
    auto step = [&shared](int n) { step_ball(shared.shape[n], shared.gravity, shared.ang, draw_ball); };
    bool split_seen = false;
    for (int f = 0; f < 6; ++f) {
        draw_target by_one, by_four;
        {
            bind_target bound(by_one, light);
            for (int16_t n = 0; n < sequential.numtodraw; ++n)
                step_ball(sequential.shape[n], sequential.gravity, sequential.ang, draw_ball);
        }
        {
            bind_target bound(by_four, light);
            split.run(shared.numtodraw, step);
        }
        ASSERT_TRUE(by_one == by_four) << "frame " << f << ": " << first_difference(by_one, by_four);
        split_seen = split_seen || split.last_parts() > 1;
        // Every drawn pixel holds the first ball's shades (8 to 39).
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x)
                if (by_four.depth(x, y) != 0xFFFF) {
                    ASSERT_LT(by_four.pixel(x, y), 40) << "frame " << f << ", pixel " << x << ", " << y;
                }
    }
    EXPECT_TRUE(split_seen);
    for (int16_t n = 0; n < 4; ++n) {
        sequential.shape[n].freeme();
        shared.shape[n].freeme();
    }
}

// The split knows nothing of balls: any numbered drawing work, more items
// than the demo has balls or fewer than it has threads, is done once per
// item with a target bound, and leaves the frame one thread leaves. The
// squares overlap, some at equal depths.
TEST(SplitFrame, AnyNumberOfItemsDrawnAsOneThreadDraws) {
    split_frame split(4);
    for (int items : {0, 1, 3, 40}) {
        std::vector<std::array<pointtype<int16_t>, 4>> squares;
        for (int n = 0; n < items; ++n) {
            const int x = (n * 37) % 280, y = (n * 23) % 160, z = 100 + (n % 5) * 10;
            squares.push_back({pt(x, y, z), pt(x + 40, y, z + n % 3), pt(x + 40, y + 40, z), pt(x, y + 40, z + 1)});
        }
        std::vector<std::atomic<int>> calls(size_t(items) + 1);
        std::atomic<bool> unbound{false};
        auto draw = [&](int n) {
            calls[size_t(n)]++;
            if (!target_ready()) unbound = true;
            polygon3d(squares[size_t(n)].data(), 4, uint8_t(n + 1));
        };
        draw_target by_one, shared;
        {
            bind_target bound(by_one);
            for (int n = 0; n < items; ++n) draw(n);
        }
        for (auto& c : calls) c = 0;
        for (int frame = 0; frame < 3; ++frame) {  // later frames cut by the times of the first
            shared.clear();
            bind_target bound(shared);
            split.run(items, draw);
            ASSERT_TRUE(by_one == shared)
                << items << " items, frame " << frame << ": " << first_difference(by_one, shared);
        }
        for (int n = 0; n < items; ++n) EXPECT_EQ(calls[size_t(n)], 3) << "item " << n;
        EXPECT_FALSE(unbound);
        if (items >= 4) {
            EXPECT_GT(split.last_parts(), 1);
        }
    }
}

// Three helpers handed jobs after gaps shorter and longer than their spin,
// so that each goes to sleep between jobs hundreds of times while the
// others are woken: every job runs and every wait ends. A wake-up lost
// between a helper's last look and its sleep hangs finish(); the watchdog
// turns that into a failure instead of a test that never ends.
TEST(HelperThread, WakesForEveryJobAfterSleeping) {
    constexpr int helpers = 3, rounds = 400;
    std::atomic<bool> finished{false}, threadless{false};
    int counts[helpers] = {};
    std::thread driver([&] {
        std::vector<std::unique_ptr<helper_thread>> threads;
        for (int i = 0; i < helpers; ++i) threads.push_back(std::make_unique<helper_thread>());
        for (auto& t : threads)
            if (!t->available()) {
                threadless = true;
                finished = true;
                return;
            }
        const auto count = [](void* c) { ++*static_cast<int*>(c); };
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < helpers; ++i) threads[size_t(i)]->start(count, &counts[i]);
            for (auto& t : threads) t->finish();
            std::this_thread::sleep_for(std::chrono::microseconds(round % 3 == 0 ? 50 : 700));
        }
        finished = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!finished) {
        std::fprintf(stderr, "helper jobs hung: %d, %d, %d of %d done\n", counts[0], counts[1], counts[2], rounds);
        std::fflush(stderr);
        std::_Exit(1);  // the hung thread cannot be joined
    }
    driver.join();
    if (threadless) GTEST_SKIP() << "no helper threads here";
    for (int i = 0; i < helpers; ++i) EXPECT_EQ(counts[i], rounds) << "helper " << i;
}
