// The program's icon: a square piece of a demo frame, as it shows on a 4:3
// screen, scaled to the sizes of the desktop's icon theme.
#pragma once
#include <cstdint>
#include <vector>
#include "encoders/frame_picture.h"

namespace tools {
using namespace quorvex;

// The icon sizes a desktop asks for (hicolor NxN/apps).
inline constexpr int icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// A rectangle of frame pixels that shows square on a 4:3 screen (each row
// 1.2 times as tall as a column is wide).
struct frame_piece {
    int left = 0, top = 0, columns = 0, rows = 0;
};

// The piece `rows` tall, centred on the lit (non-zero) pixels' centroid as
// far as the frame allows; centred on the frame when nothing is lit.
frame_piece square_piece(const uint8_t* frame, int rows);

// The piece as a size x size RGB picture, each icon pixel the average of
// the frame area it covers (parts of pixels weighed by their share).
std::vector<uint8_t> icon_rgb(const uint8_t* frame, const colour_table& colours, const frame_piece& piece, int size);

}  // namespace tools
