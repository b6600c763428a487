/*
 * Events add up between reads, and a read clears what it takes, except buttons still held; there
 * is no lock inside, so callers must keep the two from overlapping.
 */
#include "platform/input_latch.h"

#include <algorithm>

namespace platform {

namespace {
// Held to a range far past any real motion between reads, so that no sum overflows.
constexpr int64_t motion_limit = int64_t(1) << 40;
int64_t added(int64_t sum, int32_t step) { return std::clamp(sum + step, -motion_limit, motion_limit); }
int16_t in_16_bits(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
}  // namespace

void input_latch::press(uint8_t bit) {
    down_ |= bit;
    pressed_since_ |= bit;
}

void input_latch::release(uint8_t bit) { down_ &= static_cast<uint8_t>(~bit); }

void input_latch::move(int32_t dx, int32_t dy) {
    motion_x_ = added(motion_x_, dx);
    motion_y_ = added(motion_y_, dy);
}

void input_latch::take_motion(int16_t& dx, int16_t& dy) {
    // Motion beyond 16 bits is dropped, not carried over: a sum of 40000 gives 32767 and the next
    // read starts from 0.
    dx = in_16_bits(motion_x_);
    dy = in_16_bits(motion_y_);
    motion_x_ = motion_y_ = 0;
}

uint8_t input_latch::take_buttons() {
    // After press(1) and release(1), down_ is 0 and pressed_since_ 1: this read gives 1, the next
    // 0.
    const uint8_t mask = down_ | pressed_since_;
    pressed_since_ = 0;
    return mask;
}

int input_latch::take_key() {
    if (keys_.empty()) return 0;
    const int k = keys_.front();
    keys_.pop_front();
    return k;
}

void input_latch::reset_mouse() {
    motion_x_ = motion_y_ = 0;
    pressed_since_ = 0;
}

}  // namespace platform
