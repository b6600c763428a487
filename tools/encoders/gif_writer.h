// Animated GIF pictures of frames through a palette, scaled with nearest
// sampling like the PNG pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "encoders/frame_picture.h"
#include "encoders/frame_queue.h"
#include "encoders/gif_lzw.h"

namespace quorvex {
class output_file;
}

namespace tools {
using namespace quorvex;

// Delay of frame n (from 0) in hundredths of a second, so that the frames
// keep the pace of the tick counter, 1193182 / 65536 ticks a second: the
// delays run 5, 6, 5, 6, ... with an occasional 5, 5, averaging 5.49.
int tick_frame_delay(long n);

// Each frame stores only the rectangle that changed since the one before,
// each colour as the first index that has it, its unchanged pixels
// transparent where that codes shorter; only that frame is kept, never the
// animation. Frames are encoded and written on one thread of the writer's
// own (frame_queue) while the caller makes the next ones. Each frame is
// shown for one tick of the demo's clock (tick_frame_delay).
class gif_writer {
  public:
    gif_writer() = default;
    gif_writer(const gif_writer&) = delete;
    gif_writer& operator=(const gif_writer&) = delete;
    ~gif_writer() { queue_.drop(); }  // frames not yet written are dropped

    // Starts a looping animation of `shape`'s pictures, written to `out`
    // as the frames come.
    bool open(output_file& out, const picture_shape& shape, std::string& error);
    // Takes a frame of the shape's palette indices with its colours. A
    // failure to write an earlier frame is reported here or by finish.
    bool add(const uint8_t* frame, const colour_table& colours, std::string& error);
    long frames() const { return queue_.added(); }
    // Writes what is left and ends the animation (at least one frame); the
    // caller commits `out`.
    bool finish(std::string& error);

  private:
    static constexpr size_t queue_length = 4;

    bool encode(const frame_queue::frame& frame, std::string& error);  // the writer's thread
    // The frame into frame_, each index as the first one of its colour.
    void take_colours(const uint8_t* frame, const uint8_t* rgb);
    // The picture's pixels from frame rows top..bottom and columns
    // left..right into rect_, each unchanged one as `transparent` if that is
    // 0 to 255.
    void take_rectangle(const uint8_t* frame, int top, int bottom, int left, int right, int transparent);

    frame_queue queue_;
    bool open_ = false;

    // The thread's own.
    output_file* out_ = nullptr;
    int frame_width_ = 0, frame_height_ = 0, width_ = 0, height_ = 0, scale_ = 1;
    std::vector<int> source_row_;    // the frame row each picture row shows
    std::vector<uint8_t> frame_;     // the frame being written, through alias_
    std::vector<uint8_t> previous_;  // the frame last shown, through alias_
    // The first index of each index's colour in alias_rgb_; all black at
    // first, where every index is 0.
    uint8_t alias_[256] = {};
    uint8_t alias_rgb_[768] = {};
    uint8_t global_rgb_[768] = {};                                         // the colours of the first frame
    uint8_t shown_rgb_[768] = {};                                          // the colours of the frame last shown
    int rect_left_ = 0, rect_top_ = 0, rect_width_ = 0, rect_height_ = 0;  // in the picture
    std::vector<uint8_t> rect_;                                            // its pixels, row after row
    std::vector<uint8_t> bytes_;                                           // one frame's bytes of the file
    gif_lzw lzw_;
    long encoded_ = 0;
};

}  // namespace tools
