// PNG pictures of frames through a palette, scaled with nearest sampling
// (the same rows and colours as the window shows; machine/picture.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "encoders/frame_picture.h"

namespace tools {
using namespace quorvex;

// The frame as the bytes of a PNG picture of `shape` in those colours;
// false on any failure.
bool encode_frame_png(const uint8_t* frame, const colour_table& colours, const picture_shape& shape,
                      std::vector<uint8_t>& encoded, std::string& error);

// A width x height picture of R, G, B bytes, row after row, as the bytes of
// a PNG; false on any failure.
bool encode_rgb_png(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& encoded, std::string& error);

}  // namespace tools
