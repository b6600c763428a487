// A frame's balls drawn on several threads: the merge of one thread's
// pixels into another's, and whole frames against the same frames drawn on
// one thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "app/quorvex.h"
#include "app/replay.h"
#include "app/split_frame.h"
#include "datafiles.h"
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>

using namespace quorvex;
using namespace tools;
using namespace app;

namespace {

struct buffers {
    std::vector<uint8_t> frame = std::vector<uint8_t>(screen_bytes, 0), high = std::vector<uint8_t>(screen_bytes, 0xFF),
                         low = high;
    void use() {
        vmem = frame.data();
        depth1 = high.data();
        depth2 = low.data();
    }
    void set(int x, int y, uint16_t depth, uint8_t colour) {
        const size_t p = size_t(y * screen_width + x);
        frame[p] = colour;
        high[p] = uint8_t(depth >> 8);
        low[p] = uint8_t(depth);
    }
    uint16_t depth(int x, int y) const {
        const size_t p = size_t(y * screen_width + x);
        return uint16_t(high[p] << 8 | low[p]);
    }
    uint8_t colour(int x, int y) const { return frame[size_t(y * screen_width + x)]; }
    frame_planes planes() { return {frame.data(), high.data(), low.data()}; }
    bool operator==(const buffers&) const = default;
};

std::string first_difference(const buffers& a, const buffers& b) {
    for (int p = 0; p < screen_bytes; ++p)
        if (a.frame[size_t(p)] != b.frame[size_t(p)] || a.high[size_t(p)] != b.high[size_t(p)] ||
            a.low[size_t(p)] != b.low[size_t(p)]) {
            char text[120];
            std::snprintf(text, sizeof text, "pixel (%d, %d): colour %d / %d, depth %d / %d", p % screen_width,
                          p / screen_width, a.frame[size_t(p)], b.frame[size_t(p)], a.depth(p % screen_width, p / screen_width),
                          b.depth(p % screen_width, p / screen_width));
            return text;
        }
    return "none";
}

struct kept_globals {
    vectortype<float> light = light_direction;
    int16_t range = shading_range;
    ~kept_globals() {
        vmem = depth1 = depth2 = nullptr;
        light_direction = light;
        shading_range = range;
    }
};

}  // namespace

// A pixel takes the other frame's colour and depth only where that depth is
// strictly less, compared as unsigned numbers; the other frame's depths in
// the box are reset to 65535, and nothing beyond a box of 16 columns or more
// is touched.
TEST(MergeFrame, TakesStrictlyNearerPixelsAndResetsTheOther) {
    kept_globals kept;
    struct pixel_case {
        int x;
        uint16_t own, other;
        bool taken;
    } cases[] = {
        {20, 500, 400, true},      // nearer
        {21, 500, 500, false},     // a tie stays with the frame drawn first
        {22, 500, 600, false},     // farther
        {23, 65535, 65535, false}, // neither drew
        {24, 0x8000, 0x7FFF, true},  // unsigned order across the top bit
        {25, 0x7FFF, 0x8000, false},
        {26, 65535, 0, true},
    };
    buffers own, other;
    for (const pixel_case& c : cases) {
        own.set(c.x, 50, c.own, 1);
        other.set(c.x, 50, c.other, 2);
    }
    other.set(19, 50, 10, 3);  // just outside the box
    other.set(40, 50, 10, 3);
    merge_frame(own.planes(), other.planes(), screen_box{20, 39, 50, 50});
    for (const pixel_case& c : cases) {
        EXPECT_EQ(own.colour(c.x, 50), c.taken ? 2 : 1) << "column " << c.x;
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
    kept_globals kept;
    const screen_box boxes[] = {{0, 0, 0, 0}, {319, 319, 199, 199}, {310, 319, 0, 2}, {5, 7, 198, 199}};
    for (const screen_box& box : boxes) {
        buffers own, other;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) other.set(x, y, uint16_t(100 + x), uint8_t(x));
        merge_frame(own.planes(), other.planes(), box);
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                EXPECT_EQ(own.depth(x, y), 100 + x) << x << ", " << y;
                EXPECT_EQ(own.colour(x, y), uint8_t(x)) << x << ", " << y;
                EXPECT_EQ(other.depth(x, y), 65535) << x << ", " << y;
            }
    }
}

// Threads sharing a merge by rows: one phase merges only its own rows, and
// all phases together merge as one call does.
TEST(MergeFrame, RowPhasesShareOneMerge) {
    const screen_box box{30, 80, 11, 29};
    buffers whole, own, other;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            whole.set(x, y, uint16_t(1000 + (x * 7 + y * 13) % 200), 1);
            other.set(x, y, uint16_t(1000 + (x * 11 + y * 5) % 200), 2);
        }
    own = whole;
    buffers other_copy = other;
    merge_frame(whole.planes(), other_copy.planes(), box);

    merge_frame(own.planes(), other.planes(), box, 1, 3);
    for (int y = box.top; y <= box.bottom; ++y)
        EXPECT_EQ(other.depth(40, y) == 65535, y % 3 == 1) << "row " << y;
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
    } cases[] = {{"1", 1}, {"3", 3}, {"4", 4}, {"0", machine}, {"5", machine}, {"2x", machine}, {"-1", machine}, {"", machine}};
    for (const auto& c : cases) {
        setenv("QUORVEX_THREADS", c.value, 1);
        EXPECT_EQ(default_threads(), c.threads) << "'" << c.value << "'";
    }
    unsetenv("QUORVEX_THREADS");
}

// The demo's run drawn on four threads gives every frame and depth buffer
// that one thread gives, while the balls are added, and with all sixteen out.
TEST(SplitFrame, RunOnFourThreadsEqualsOneThread) {
    kept_globals kept;
    auto make_ball = [](shapetype& s) { return make_sphere(s, 8, 12, 20.0f); };
    demo_replay one(1), four(4);
    ASSERT_TRUE(one.start("", make_ball));
    ASSERT_TRUE(four.start("", make_ball));
    ASSERT_NE(four.split(), nullptr);
    buffers by_one, by_four;
    int split_frames = 0;
    for (int f = 0; f < 400; ++f) {
        const mouse_input in{int8_t(f < 40 && f % 4 == 0 ? 1 : 0), int16_t(f % 7 - 3), int16_t(f % 5 - 2)};
        by_one.use();
        one.frame(in);
        by_four.use();
        four.frame(in);
        ASSERT_TRUE(by_one == by_four) << "frame " << f << ": " << first_difference(by_one, by_four);
        if (four.split()->last_parts() > 1) ++split_frames;
    }
    EXPECT_EQ(four.visible(), 16);
    EXPECT_GT(split_frames, 300) << "the frames were shared out";
}

// Balls that lie exactly on one another tie at every pixel: the first ball
// drawn keeps each one, whichever thread drew the others.
TEST(SplitFrame, TiesBetweenThreadsGoToTheFirstBall) {
    kept_globals kept;
    light_direction.init(0, 0, 0, -10, -10, -2);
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
    buffers by_one, by_four;
    bool split_seen = false;
    for (int f = 0; f < 6; ++f) {
        by_one.use();
        for (int16_t n = 0; n < sequential.numtodraw; ++n)
            step_ball(sequential.shape[n], sequential.gravity, sequential.ang, draw_ball);
        by_four.use();
        split.step_balls(shared, draw_ball);
        ASSERT_TRUE(by_one == by_four) << "frame " << f << ": " << first_difference(by_one, by_four);
        split_seen = split_seen || split.last_parts() > 1;
        // Every drawn pixel holds the first ball's shades (8 to 39).
        for (int p = 0; p < screen_bytes; ++p)
            if (by_four.high[size_t(p)] != 0xFF || by_four.low[size_t(p)] != 0xFF) {
                ASSERT_LT(by_four.frame[size_t(p)], 40) << "frame " << f << ", pixel " << p;
            }
        std::fill(by_one.high.begin(), by_one.high.end(), 0xFF);
        std::fill(by_one.low.begin(), by_one.low.end(), 0xFF);
        by_four.high = by_one.high;
        by_four.low = by_one.low;
    }
    EXPECT_TRUE(split_seen);
    for (int16_t n = 0; n < 4; ++n) {
        sequential.shape[n].freeme();
        shared.shape[n].freeme();
    }
}
