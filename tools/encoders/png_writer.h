// PNG pictures of frames through a palette, scaled with nearest sampling
// (the same rows and colours as the window shows; machine/picture.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <quorvex/colour/palclass.h>

namespace tools {
using namespace quorvex;

// 8-bit RGB of a palette entry, each level through level_8bit as the window shows it.
void palette_rgb(const palettetype& colours, int index, uint8_t rgb[3]);

// The 320x200 frame as the bytes of a PNG picture `scale` times 320 wide;
// with aspect43 each frame row is 1.2 times as tall as a column is wide
// (320x240 per unit of scale); false on any failure.
bool encode_frame_png(const uint8_t* frame, const palettetype& colours, int scale, bool aspect43,
                      std::vector<uint8_t>& encoded, std::string& error);

}  // namespace tools
