// Animated GIF pictures of frames through a palette, scaled with nearest
// sampling like the PNG pictures, encoded by giflib.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "colour/palclass.h"

struct GifFileType;
class output_file;

// Delay of frame n (from 0) in hundredths of a second, so that the frames
// keep the pace of the tick counter, 1193182 / 65536 ticks a second: the
// delays run 5, 6, 5, 6, ... with an occasional 5, 5, averaging 5.49.
int tick_frame_delay(long n);

class gif_writer {
  public:
    gif_writer() = default;
    gif_writer(const gif_writer&) = delete;
    gif_writer& operator=(const gif_writer&) = delete;
    ~gif_writer();

    // Starts a looping animation `scale` times 320 wide, written to `out`
    // as the frames come; with aspect43 each frame row is 1.2 times as tall
    // as a column is wide (320x240 per unit).
    bool open(output_file& out, int scale, bool aspect43, std::string& error);
    // Encodes a frame of 64000 palette indices, shown for `hundredths`, and
    // writes it: only the previous picture is kept, never the animation.
    // Only the rectangle that changed since the previous frame is stored.
    bool add(const uint8_t* frame, const palettetype& colours, int hundredths, std::string& error);
    long frames() const { return frames_; }
    // Ends the animation (at least one frame); the caller commits `out`.
    bool finish(std::string& error);

  private:
    static int put(GifFileType* gif, const uint8_t* data, int length);
    bool failed(std::string& error);
    void close();

    GifFileType* gif_ = nullptr;
    output_file* out_ = nullptr;
    std::string write_error_;  // why the output refused bytes
    int width_ = 0, height_ = 0, scale_ = 1;
    std::vector<uint8_t> picture_;   // the frame being encoded, scaled
    std::vector<uint8_t> previous_;  // the picture as shown so far, scaled
    uint8_t previous_rgb_[768] = {};
    long frames_ = 0;
};
