// Shared pieces of the fuzz targets: a reader that takes fixed-width
// little-endian fields from the front of the input (zero once it runs out),
// and the three 64000-byte buffers (a draw_target: each plane its own heap
// block, so that AddressSanitizer sees any access beyond one).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <quorvex/render/buffers.h>
#include <quorvex/render/target.h>

using namespace quorvex;

// The checks that sweep whole 64000-byte buffers carry no coverage
// instrumentation: a comparison hook per pixel would make them the fuzzer's
// main cost and their branches say nothing about the library. They keep
// AddressSanitizer.
#if defined(__clang__)
#define FUZZ_CHECK __attribute__((no_sanitize("coverage"), noinline))
#else
#define FUZZ_CHECK  // the replay build (fuzz/replay_main.cpp) has no coverage
#endif

class fuzz_input {
  public:
    fuzz_input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Low byte first; each read is its own statement, since the operands of
    // one expression may be evaluated in either order.
    uint16_t u16() {
        uint16_t low = u8();
        uint16_t high = u8();
        return static_cast<uint16_t>(low | high << 8);
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        uint32_t low = u16();
        uint32_t high = u16();
        return low | high << 16;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    size_t left() const { return size_ - pos_; }
    const uint8_t* rest() const { return data_ + pos_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The target every call draws into, bound to the fuzzing thread for good
// on first use.
inline draw_target& fuzz_target() {
    static draw_target target;
    static bind_target bound(target);
    return target;
}

// Clears the fuzzing thread's frame and depth buffers (binding them first
// on the first call).
FUZZ_CHECK inline void fresh_buffers() { fuzz_target().clear(); }

// A copy of the frame and depth buffers, to compare before and after a call.
struct buffer_copy {
    uint8_t frame[screen_bytes], high[screen_bytes], low[screen_bytes];
    FUZZ_CHECK void take() {
        std::memcpy(frame, vmem, screen_bytes);
        std::memcpy(high, depth1, screen_bytes);
        std::memcpy(low, depth2, screen_bytes);
    }
    FUZZ_CHECK bool same_as_buffers() const {
        return std::memcmp(frame, vmem, screen_bytes) == 0 && std::memcmp(high, depth1, screen_bytes) == 0 &&
               std::memcmp(low, depth2, screen_bytes) == 0;
    }
    uint16_t depth(int p) const { return static_cast<uint16_t>(high[p] << 8 | low[p]); }
};

inline uint16_t depth_at(int p) { return static_cast<uint16_t>(depth1[p] << 8 | depth2[p]); }

// Every pixel whose depth changed since `before` now holds a nearer depth and
// the colour; every other pixel kept its colour. Returns the changed count.
// Rows left exactly as they were are passed over with one comparison each.
FUZZ_CHECK inline long check_depth_test(const buffer_copy& before, uint8_t colour) {
    long changed = 0;
    for (int row = 0; row < screen_bytes; row += screen_width) {
        if (std::memcmp(before.frame + row, vmem + row, screen_width) == 0 &&
            std::memcmp(before.high + row, depth1 + row, screen_width) == 0 &&
            std::memcmp(before.low + row, depth2 + row, screen_width) == 0)
            continue;
        for (int p = row; p < row + screen_width; ++p) {
            auto was = static_cast<uint16_t>(before.high[p] << 8 | before.low[p]);
            auto now = static_cast<uint16_t>(depth1[p] << 8 | depth2[p]);
            if (now != was) {
                if (!(now < was) || vmem[p] != colour) std::abort();
                ++changed;
            } else if (vmem[p] != before.frame[p]) {
                std::abort();
            }
        }
    }
    return changed;
}
