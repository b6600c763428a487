// The emulated PC's clock and the rules by which its picture reaches a
// modern screen or file.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <quorvex/machine/picture.h>
#include <quorvex/machine/tick_clock.h>

using namespace quorvex;

namespace {
using u128 = unsigned __int128;
constexpr uint64_t ns = 1000000000;

// The clock's rules in 128-bit arithmetic, where no product can overflow.
uint64_t ticks_wide(uint64_t time, uint64_t units) { return uint64_t(u128(time) * 1193182 / (u128(65536) * units)); }
uint64_t start_wide(uint64_t t, uint64_t units) {
    const u128 n = u128(t) * 65536 * units;
    return uint64_t((n + 1193182 - 1) / 1193182);
}
}  // namespace

TEST(TickClock, TicksAtKnownTimes) {
    struct {
        uint64_t time, units, ticks;
    } cases[] = {
        {0, ns, 0},
        {54925401, ns, 0},       // just before the first tick ends (65536 / 1193182 s)
        {54925402, ns, 1},       // just after
        {ns, ns, 18},            // 18.2 ticks a second
        {3600 * ns, ns, 65543},  // an hour: past the 16-bit counter's wrap
        {100, 100, 18},          // the same second in hundredths
        {0xFFFFFFFFFFFFFFFFull, ns, ticks_wide(0xFFFFFFFFFFFFFFFFull, ns)},  // 584 years of nanoseconds
    };
    for (const auto& c : cases) EXPECT_EQ(tick_clock::ticks_at(c.time, c.units), c.ticks) << c.time << " / " << c.units;
}

// The start of tick t is the first time at which t ticks have begun, for
// times in nanoseconds and in hundredths, from the first ticks to ticks
// centuries away, and both agree with arithmetic that cannot overflow.
TEST(TickClock, TickStartIsTheFirstTimeTheTickHasBegun) {
    std::mt19937_64 rng(7);
    for (uint64_t units : {ns, uint64_t(100)}) {
        for (int i = 0; i < 20000; ++i) {
            const uint64_t t = i < 1000 ? uint64_t(i) : rng() % (uint64_t(1) << 36);
            const uint64_t start = tick_clock::tick_start(t, units);
            ASSERT_EQ(start, start_wide(t, units)) << "tick " << t;
            ASSERT_EQ(tick_clock::ticks_at(start, units), t) << "tick " << t;
            if (start > 0) {
                ASSERT_EQ(tick_clock::ticks_at(start - 1, units), t - 1) << "tick " << t;
            }
            const uint64_t time = rng() % (units << 34);  // up to 544 years
            ASSERT_EQ(tick_clock::ticks_at(time, units), ticks_wide(time, units)) << "time " << time;
        }
    }
}

TEST(TickClock, RoundedStartAndTheCounterWrap) {
    // 65536 ticks take 3599.59... seconds; to the hundredth, 359959.
    EXPECT_EQ(tick_clock::tick_start_rounded(65536, 100), 359959u);
    EXPECT_EQ(tick_clock::tick_start_rounded(1, 100), 5u);   // 5.49 hundredths
    EXPECT_EQ(tick_clock::tick_start_rounded(2, 100), 11u);  // 10.98
    EXPECT_EQ(tick_clock::tick_start_rounded(0, 100), 0u);
    EXPECT_EQ(tick_clock::counter(65535), 65535);
    EXPECT_EQ(tick_clock::counter(65536), 0);
    EXPECT_EQ(tick_clock::counter(65543), 7);
}

TEST(PictureRules, SixBitLevelsAsEightBit) {
    struct {
        uint8_t level, shown;
    } cases[] = {{0, 0},    {1, 4},    {31, 125}, {32, 130},
                 {62, 251}, {63, 255}, {64, 0},   {0xFF, 255}};  // the top two bits are not kept
    for (const auto& c : cases) EXPECT_EQ(level_8bit(c.level), c.shown) << int(c.level);
    for (int v = 1; v < 64; ++v) ASSERT_GT(level_8bit(uint8_t(v)), level_8bit(uint8_t(v - 1)));
}

// 200 rows at 240: each shown row is the frame row under its centre; every
// fifth frame row is shown twice, beginning with row 2 (the window and the
// recorded pictures share this).
TEST(PictureRules, NearestRowsAt240) {
    int shown[200] = {};
    for (int y = 0; y < 240; ++y) {
        const int from = nearest_source(y, 240, 200);
        ASSERT_GE(from, 0);
        ASSERT_LT(from, 200);
        ASSERT_LE(from, (2 * y + 1) * 200.0 / 480.0) << y;
        ASSERT_GT(from + 1, (2 * y + 1) * 200.0 / 480.0) << y;
        ++shown[from];
    }
    for (int r = 0; r < 200; ++r) ASSERT_EQ(shown[r], r % 5 == 2 ? 2 : 1) << "row " << r;
    EXPECT_EQ(nearest_source(0, 240, 200), 0);
    EXPECT_EQ(nearest_source(239, 240, 200), 199);
    // A whole multiple repeats each row: 1280 columns show 320 four times each.
    for (int x = 0; x < 1280; ++x) ASSERT_EQ(nearest_source(x, 1280, 320), x / 4);
    // Shrinking picks the centre too: 100 rows from 200 take the odd ones.
    for (int y = 0; y < 100; ++y) ASSERT_EQ(nearest_source(y, 100, 200), 2 * y + 1);
}
