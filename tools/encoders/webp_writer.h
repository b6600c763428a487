// Animated lossless WebP pictures of frames through a palette, scaled with
// nearest sampling like the PNG and GIF pictures, through libwebp's
// animation encoder (which stores each frame as the rectangle that changed,
// blended over the one before or not, whichever codes shorter).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "encoders/frame_picture.h"
#include "encoders/frame_queue.h"

struct WebPAnimEncoder;
namespace quorvex {
class output_file;
}

namespace tools {
using namespace quorvex;

// Time at which frame n (from 0) starts, in milliseconds: the start of
// tick n of the tick counter (1193182 / 65536 ticks a second) to the
// nearest millisecond, so that the frames last 54 or 55 ms and the
// animation never drifts from the demo's pace by more than half of one.
// 64 bits on every system: long is 32 on Windows.
int64_t tick_frame_start_ms(int64_t n);

// The frames a WebP animation can time: its timestamps are whole
// milliseconds in an int, about 24.8 days of frames.
int64_t webp_most_frames();

// libwebp keeps every encoded frame until the animation is put together
// (its header gives the whole file's size), so the memory grows with the
// encoded animation, not with its pictures: a few kB a frame of the demo.
// Frames are encoded on one thread of the writer's own (frame_queue) while
// the caller makes the next ones; the file is written by finish.
class webp_writer {
  public:
    webp_writer() = default;
    webp_writer(const webp_writer&) = delete;
    webp_writer& operator=(const webp_writer&) = delete;
    ~webp_writer();  // frames not yet written are dropped

    // Starts a looping animation of `shape`'s pictures, to go to `out`.
    bool open(output_file& out, const picture_shape& shape, std::string& error);
    // Takes a frame of the shape's palette indices with its colours, shown
    // for one tick. A failure to encode an earlier frame is reported here
    // or by finish.
    bool add(const uint8_t* frame, const colour_table& colours, std::string& error);
    // Encodes what is left and writes the animation (at least one frame);
    // the caller commits `out`.
    bool finish(std::string& error);

  private:
    static constexpr size_t queue_length = 4;

    bool encode(const frame_queue::frame& frame, std::string& error);  // the writer's thread
    void close();

    frame_queue queue_;
    bool open_ = false;
    size_t frame_bytes_ = 0;

    // The thread's own.
    output_file* out_ = nullptr;
    picture_shape shape_;
    WebPAnimEncoder* encoder_ = nullptr;
    std::vector<uint32_t> argb_;  // the picture, one ARGB word a pixel
};

}  // namespace tools
