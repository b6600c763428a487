// Animated GIF pictures of frames through a palette, scaled with nearest
// sampling like the PNG pictures, encoded by giflib.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "colour/palclass.h"

struct GifFileType;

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

    // Starts a looping animation `scale` times 320 wide; with aspect43 each
    // frame row is 1.2 times as tall as a column is wide (320x240 per unit).
    bool open(int scale, bool aspect43, std::string& error);
    // Appends a frame of 64000 palette indices, shown for `hundredths`.
    // Only the rectangle that changed since the previous frame is stored.
    bool add(const uint8_t* frame, const palettetype& palette, int hundredths, std::string& error);
    long frames() const { return frames_; }
    // Ends the animation and writes it through a temporary file; an
    // existing file keeps its contents on any failure.
    bool save(const std::string& filename, std::string& error);

  private:
    bool failed(std::string& error);
    void close();

    GifFileType* gif_ = nullptr;
    std::vector<uint8_t> encoded_;
    int width_ = 0, height_ = 0, scale_ = 1;
    std::vector<uint8_t> previous_;  // the picture as shown so far, scaled
    uint8_t previous_rgb_[768] = {};
    long frames_ = 0;
};
