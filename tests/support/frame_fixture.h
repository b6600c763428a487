// Allocates the frame and depth buffers for a test and clears them.
#pragma once
#include <gtest/gtest.h>

#include <vector>
#include <quorvex/render/buffers.h>
#include <quorvex/render/plate.h>

using namespace quorvex;

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame_.assign(screen_bytes, 0);
        high_.assign(screen_bytes, 0);
        low_.assign(screen_bytes, 0);
        vmem = frame_.data();
        depth1 = high_.data();
        depth2 = low_.data();
        cleardepth();
        cls();
        saved_light_ = light_direction;
        saved_range_ = shading_range;
    }
    void TearDown() override {
        vmem = depth1 = depth2 = nullptr;
        light_direction = saved_light_;
        shading_range = saved_range_;
    }
    static uint8_t pixel(int x, int y) { return vmem[y * screen_width + x]; }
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
    std::vector<uint8_t> frame_, high_, low_;
    vectortype<float> saved_light_;
    int16_t saved_range_ = 32;
};
