// How every recorded picture is made from a frame of palette indices: the
// colours as 8-bit RGB, each level through level_8bit as the window shows
// it, and the picture's rows and columns by nearest sampling, 4:3 unless
// asked otherwise (machine/picture.h). Every format goes through these, so
// that a PNG, a GIF and a WebP frame of the same run are the same pixels.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>
#include <quorvex/colour/palclass.h>
#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>

namespace tools {
using namespace quorvex;

// 8-bit RGB of a palette entry.
void palette_rgb(const palettetype& colours, int index, uint8_t rgb[3]);

// The 256 colours of a frame as R, G, B bytes, entry after entry.
using colour_table = std::array<uint8_t, 768>;
colour_table colour_table_of(const palettetype& colours);

// The largest --scale: 16 times 320x240 is 5120x3840.
constexpr int max_scale = 16;

// A frame's size and the picture made of it: `scale` times as wide, and
// `scale` times as tall with aspect43 each frame row 1.2 times as tall as
// a column is wide (200 rows as 240), as a 4:3 screen showed them.
struct picture_shape {
    int frame_width = adapter::width, frame_height = adapter::height;
    int scale = 1;
    bool aspect43 = true;

    int width() const { return frame_width * scale; }
    int height() const { return (aspect43 ? frame_height * corrected_height / adapter::height : frame_height) * scale; }
    // The frame row that picture row y shows; never decreasing with y.
    int source_row(int y) const { return nearest_source(y, height(), frame_height); }
    // Which rows picture rows 0 to height() - 1 show.
    std::vector<int> source_rows() const;
};

// The picture of `frame` with each index as table[index]: indices
// (an identity table) or packed colours.
template <class Pixel>
void picture_of(const uint8_t* frame, const picture_shape& shape, const Pixel (&table)[256], Pixel* out) {
    const int width = shape.width(), height = shape.height(), scale = shape.scale;
    for (int y = 0; y < height; ++y, out += width) {
        const int row = shape.source_row(y);
        if (y > 0 && shape.source_row(y - 1) == row) {  // a row shown twice
            std::copy(out - width, out, out);
            continue;
        }
        const uint8_t* from = frame + size_t(row) * size_t(shape.frame_width);
        for (int x = 0; x < width; ++x) out[x] = table[from[x / scale]];
    }
}

}  // namespace tools
