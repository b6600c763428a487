/*
 * Turns palette entries into 8-bit RGB and lists the frame row behind each picture row.
 */
#include "encoders/frame_picture.h"

namespace tools {

void palette_rgb(const palettetype& colours, int index, uint8_t rgb[3]) {
    // The mask keeps the lookup within 256 entries: 256 reads entry 0.
    const colourtype& c = colours.colour[index & 0xFF];
    rgb[0] = level_8bit(c.red);
    rgb[1] = level_8bit(c.green);
    rgb[2] = level_8bit(c.blue);
}

colour_table colour_table_of(const palettetype& colours) {
    colour_table rgb{};
    // Entry 255 fills bytes 765 to 767, the table's last.
    for (int i = 0; i < 256; ++i) palette_rgb(colours, i, &rgb[size_t(i) * 3]);
    return rgb;
}

std::vector<int> picture_shape::source_rows() const {
    std::vector<int> rows(static_cast<size_t>(height()));
    for (int y = 0; y < height(); ++y) rows[size_t(y)] = source_row(y);
    return rows;
}

}  // namespace tools
