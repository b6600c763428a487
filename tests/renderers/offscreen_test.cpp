// The fast renderer's span and polygon fillers skip what lies off the screen
// in one go (columns left and right of it, rows above and below it) instead
// of stepping through it. These tests hold them to the plain renderer, which
// steps through every column and row: the same pixels and the same depths,
// byte for byte, for coordinates anywhere in the 16-bit range and on depth
// buffers that already hold something.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>
#include <quorvex/render/buffers.h>
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/target.h>

using namespace quorvex;

namespace {
// Two sets of frame and depth buffers: the fast renderer draws into one, the
// plain renderer into the other, both starting from the same contents.
class Offscreen : public ::testing::Test {
  protected:
    void SetUp() override {
        for (auto* set : {&ours_, &theirs_})
            for (auto& b : *set) b.assign(screen_bytes, 0);
    }

    // Random depths (a quarter of them cleared) and colours in both sets.
    void scramble(std::mt19937& rng) {
        for (size_t p = 0; p < ours_[0].size(); ++p) {
            const uint32_t r = static_cast<uint32_t>(rng());
            bool clear = (r & 3) == 0;
            ours_[0][p] = static_cast<uint8_t>(r >> 8);
            ours_[1][p] = clear ? 0xFF : static_cast<uint8_t>(r >> 16);
            ours_[2][p] = clear ? 0xFF : static_cast<uint8_t>(r >> 24);
        }
        for (int k = 0; k < 3; ++k) theirs_[k] = ours_[k];
    }
    static frame_planes planes(std::vector<uint8_t> (&set)[3]) { return {set[0].data(), set[1].data(), set[2].data()}; }
    template <class Ours, class Theirs>::testing::AssertionResult same(Ours draw_ours, Theirs draw_theirs) {
        {
            bind_target bound(planes(ours_));
            draw_ours();
        }
        {
            bind_target bound(planes(theirs_));
            draw_theirs();
        }
        const char* names[] = {"frame", "depth high bytes", "depth low bytes"};
        for (int k = 0; k < 3; ++k)
            for (size_t p = 0; p < ours_[k].size(); ++p)
                if (ours_[k][p] != theirs_[k][p])
                    return ::testing::AssertionFailure()
                           << names[k] << " differ at column " << p % screen_width << ", row " << p / screen_width
                           << ": " << int(ours_[k][p]) << " instead of " << int(theirs_[k][p]);
        return ::testing::AssertionSuccess();
    }

    std::vector<uint8_t> ours_[3], theirs_[3];
};

// A coordinate from one of three ranges: on and near the screen, within the
// 16-bit safe range (below 2^13), or anywhere in 16 bits.
int16_t coordinate(std::mt19937& rng, int range) {
    switch (range) {
        case 0: return static_cast<int16_t>(std::uniform_int_distribution<int>(-400, 720)(rng));
        case 1: return static_cast<int16_t>(std::uniform_int_distribution<int>(-8191, 8191)(rng));
        default: return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng));
    }
}
}  // namespace

TEST_F(Offscreen, SpansCutAtTheScreenEdgesKeepTheDepthsOfTheWholeSpan) {
    std::mt19937 rng(4);
    for (int round = 0; round < 20; ++round) {
        scramble(rng);
        for (int n = 0; n < 200; ++n) {
            int range = n % 3;
            int16_t x1 = coordinate(rng, range), x2 = coordinate(rng, range);
            int16_t z1 = coordinate(rng, 2), z2 = coordinate(rng, 2);
            auto row = static_cast<int16_t>(std::uniform_int_distribution<int>(-2, 201)(rng));
            auto colour = static_cast<uint8_t>(rng());
            ASSERT_TRUE(same([&] { fast::XZline(x1, z1, x2, z2, row, colour); },
                             [&] { plain::XZline(x1, z1, x2, z2, row, colour); }))
                << "span (" << x1 << ", " << z1 << ") to (" << x2 << ", " << z2 << ") on row " << row;
        }
    }
    // Spans one column past each edge, and across the whole 16-bit range.
    for (auto ends : {std::pair{-5, 5}, {-1, 0}, {319, 320}, {320, 319}, {0, -1}, {-32768, 32767}, {32767, -32768}}) {
        auto x1 = static_cast<int16_t>(ends.first), x2 = static_cast<int16_t>(ends.second);
        ASSERT_TRUE(same([&] { fast::XZline(x1, 7, x2, 70, 100, 9); }, [&] { plain::XZline(x1, 7, x2, 70, 100, 9); }))
            << x1 << " to " << x2;
    }
}

TEST_F(Offscreen, PolygonsWithRowsOffTheScreenFillAsTheWholeWalkDoes) {
    std::mt19937 rng(44);
    // Polygons over the whole 16-bit range are few: the plain renderer steps
    // through tens of thousands of off-screen columns on every row.
    for (int round = 0; round < 20; ++round) {
        scramble(rng);
        for (int n = 0; n < 40; ++n) {
            int range = n == 39 ? 2 : n % 4 == 1 ? 1 : 0;
            std::vector<pointtype<int16_t>> corners(std::uniform_int_distribution<size_t>(3, range == 0 ? 12 : 6)(rng));
            for (auto& c : corners) c.init(coordinate(rng, range), coordinate(rng, range), coordinate(rng, 2));
            auto count = static_cast<int16_t>(corners.size());
            auto colour = static_cast<uint8_t>(rng());
            ASSERT_TRUE(same([&] { fast::polygon3d(corners.data(), count, colour); },
                             [&] { plain::polygon3d(corners.data(), count, colour); }))
                << "round " << round << ", polygon " << n << " of " << count << " corners in range " << range;
        }
    }
}

TEST_F(Offscreen, OutlinesThatLeaveAndReenterTheScreen) {
    // A zigzag whose corners alternate far above and far below the screen,
    // rows edges at the extremes, and a triangle wider than the screen on
    // both sides with its top and bottom far off it.
    std::vector<pointtype<int16_t>> zigzag;
    for (int k = 0; k < 40; ++k) {
        pointtype<int16_t> p;
        p.init(static_cast<int16_t>(-3000 + 160 * k), static_cast<int16_t>(k % 2 ? 30000 : -30000),
               static_cast<int16_t>(100 * k));
        zigzag.push_back(p);
    }
    pointtype<int16_t> rows[6], wide[3];
    rows[0].init(-500, -20000, 5);
    rows[1].init(900, -20000, 5);
    rows[2].init(900, 150, 9);
    rows[3].init(300, 150, 9);
    rows[4].init(300, 20000, 1);
    rows[5].init(-500, 20000, 1);
    wide[0].init(-30000, -20000, -30000);
    wide[1].init(30000, 100, 30000);
    wide[2].init(-100, 20000, 7);
    std::mt19937 rng(444);
    scramble(rng);
    EXPECT_TRUE(same([&] { fast::polygon3d(zigzag.data(), int16_t(zigzag.size()), 3); },
                     [&] { plain::polygon3d(zigzag.data(), int16_t(zigzag.size()), 3); }));
    EXPECT_TRUE(same([&] { fast::polygon3d(rows, 6, 4); }, [&] { plain::polygon3d(rows, 6, 4); }));
    EXPECT_TRUE(same([&] { fast::polygon3d(wide, 3, 5); }, [&] { plain::polygon3d(wide, 3, 5); }));
}
