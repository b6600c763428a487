// A cleared frame and depth buffer bound for each test; the light and the
// shading range are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/target.h>

using namespace quorvex;

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override { bound_.emplace(target_, light_direction, shading_range); }
    void TearDown() override { bound_.reset(); }
    static uint8_t pixel(int x, int y) { return vmem[pixel_at(x, y)]; }
    static int drawn_pixels() {
        int n = 0;
        for (int p = 0; p < screen_bytes; ++p) n += (depth1[p] != 0xFF || depth2[p] != 0xFF);
        return n;
    }
    // Columns drawn on one row, as [first, last]; {-1, -1} when none.
    static std::pair<int, int> row_extent(int y) {
        int first = -1, last = -1;
        for (int x = 0; x < screen_width; ++x)
            if (readdepth(int16_t(x), int16_t(y)) != 0xFFFF) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

  private:
    draw_target target_;
    std::optional<bind_target> bound_;
};
