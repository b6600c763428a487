// Animated GIF pictures of frames through a palette, scaled with nearest
// sampling like the PNG pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "colour/palclass.h"
#include "gif_lzw.h"

class output_file;

// Delay of frame n (from 0) in hundredths of a second, so that the frames
// keep the pace of the tick counter, 1193182 / 65536 ticks a second: the
// delays run 5, 6, 5, 6, ... with an occasional 5, 5, averaging 5.49.
int tick_frame_delay(long n);

class gif_writer {
  public:
    // Starts a looping animation `scale` times 320 wide, written to `out`
    // as the frames come; with aspect43 each frame row is 1.2 times as tall
    // as a column is wide (320x240 per unit).
    bool open(output_file& out, int scale, bool aspect43, std::string& error);
    // Encodes a frame of 64000 palette indices, shown for `hundredths`, and
    // writes it: only the previous frame is kept, never the animation.
    bool add(const uint8_t* frame, const palettetype& palette, int hundredths, std::string& error);
    long frames() const { return frames_; }
    // Ends the animation (at least one frame); the caller commits `out`.
    bool finish(std::string& error);

  private:
    // The picture's pixels from frame rows top..bottom and columns
    // left..right into rect_, and which of them are unchanged.
    void take_rectangle(const uint8_t* frame, int top, int bottom, int left, int right);

    output_file* out_ = nullptr;
    bool open_ = false;
    int width_ = 0, height_ = 0;
    std::vector<int> source_row_, source_column_;  // the frame row / column each picture row / column shows
    std::vector<uint8_t> previous_;               // the frame last shown
    uint8_t global_rgb_[768] = {};                // the colours of the first frame
    uint8_t shown_rgb_[768] = {};                 // the colours of the frame last shown
    int rect_left_ = 0, rect_top_ = 0, rect_width_ = 0, rect_height_ = 0;  // in the picture
    std::vector<uint8_t> rect_;                   // its pixels, row after row
    std::vector<uint8_t> unchanged_;              // 1 where a pixel shows what it showed
    std::vector<uint8_t> bytes_, image_, other_image_;
    gif_lzw lzw_;
    long frames_ = 0;
};
