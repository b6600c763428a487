// The plain renderer's one pixel: drawn only where the stored depth, read
// as an unsigned number, is greater than its own, which it then becomes.
// Its spans and its line both plot through it, and it tells the calling
// thread's observer, when there is one, of every test (render/observe.h).
#pragma once
#include <quorvex/version.h>
#include <cstdint>
#include <quorvex/render/buffers.h>
#include <quorvex/render/observe.h>

namespace quorvex {

namespace plain {

// Pixel (x, y) of the screen, which the caller has made sure it is on.
inline void depth_tested_plot(int32_t x, int32_t y, int32_t depth, uint8_t colour) {
    auto d = static_cast<uint16_t>(depth);
    auto cx = static_cast<int16_t>(x), cy = static_cast<int16_t>(y);
    const uint16_t met = readdepth(cx, cy);
    const bool won = met > d;
    if (won) {
        vmem[pixel_at(x, y)] = colour;
        writedepth(cx, cy, d);
    }
    if (frame_observer* seen = current_observer) seen->tested(x, y, d, met, won);
}

// For the length of one drawing call: a record of it in the calling
// thread's observer, unless there is none or a call around it (the plate a
// polygon belongs to) has one open already.
class observed_call {
  public:
    observed_call(uint8_t colour, bool has_area)
        : seen_(current_observer), opened_(seen_ && seen_->open_plate(colour, has_area)) {}
    observed_call(const observed_call&) = delete;
    observed_call& operator=(const observed_call&) = delete;
    ~observed_call() {
        if (opened_) seen_->close_plate();
    }
    // The observer when this call opened the record, else null.
    frame_observer* opened() const { return opened_ ? seen_ : nullptr; }

  private:
    frame_observer* seen_;
    bool opened_;
};

}  // namespace plain

}  // namespace quorvex
