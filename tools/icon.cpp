/*
 * Turns one palette-indexed frame into small square RGB pictures. square_piece picks a rectangle
 * inside the frame, and icon_rgb averages the colours in it for one requested size, with coverage
 * giving the weights along rows and columns separately. Nothing is kept between calls, so one
 * piece can serve several sizes.
 */
#include "icon.h"

#include <algorithm>
#include <cmath>
#include <quorvex/machine/adapter.h>
#include <quorvex/machine/picture.h>

namespace tools {

frame_piece square_piece(const uint8_t* frame, int rows) {
    frame_piece piece;
    piece.rows = std::clamp(rows, 1, int(adapter::height));
    // Rows are taller than columns are wide, so a square needs more columns: 120 rows give 144 at
    // the 1.2 ratio.
    piece.columns = std::min(int(adapter::width), piece.rows * corrected_height / adapter::height);
    double sum_x = 0, sum_y = 0, lit = 0;
    for (int y = 0; y < adapter::height; ++y)
        for (int x = 0; x < adapter::width; ++x)
            if (frame[y * adapter::width + x]) {
                sum_x += x;
                sum_y += y;
                ++lit;
            }
    const double centre_x = lit > 0 ? sum_x / lit : adapter::width / 2.0;
    const double centre_y = lit > 0 ? sum_y / lit : adapter::height / 2.0;
    // Columns and rows are already limited to the frame, so the upper bounds never fall below
    // zero. Near an edge the piece goes off centre rather than outside.
    piece.left = std::clamp(int(std::lround(centre_x - piece.columns / 2.0)), 0, adapter::width - piece.columns);
    piece.top = std::clamp(int(std::lround(centre_y - piece.rows / 2.0)), 0, adapter::height - piece.rows);
    return piece;
}

namespace {
// How much of source cells 0..count-1 output cell `i` of `size` covers, in
// whole 1/size parts of a cell, so that equal shares weigh exactly the same.
std::vector<int> coverage(int i, int size, int count) {
    std::vector<int> weights(size_t(count), 0);
    const int from = i * count, to = (i + 1) * count;
    // With 120 cells going into 16, output cell 0 spans 0 to 120 sixteenths: source cells 0 to 6
    // weigh 16 each and cell 7 weighs 8, the half it shares with output cell 1.
    for (int s = from / size; s < count && s * size < to; ++s)
        weights[size_t(s)] = std::min(to, (s + 1) * size) - std::max(from, s * size);
    return weights;
}
}  // namespace

std::vector<uint8_t> icon_rgb(const uint8_t* frame, const colour_table& colours, const frame_piece& piece, int size) {
    std::vector<uint8_t> rgb(size_t(size) * size_t(size) * 3);
    for (int oy = 0; oy < size; ++oy) {
        const std::vector<int> row_weights = coverage(oy, size, piece.rows);
        for (int ox = 0; ox < size; ++ox) {
            const std::vector<int> column_weights = coverage(ox, size, piece.columns);
            double sum[3] = {}, total = 0;
            for (int y = 0; y < piece.rows; ++y) {
                if (row_weights[size_t(y)] == 0) continue;
                const uint8_t* row = frame + (piece.top + y) * adapter::width + piece.left;
                for (int x = 0; x < piece.columns; ++x) {
                    const double w = double(row_weights[size_t(y)] * column_weights[size_t(x)]);
                    if (w == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += w * colours[size_t(row[x]) * 3 + size_t(c)];
                    total += w;
                }
            }
            uint8_t* out = &rgb[(size_t(oy) * size_t(size) + size_t(ox)) * 3];
            // The weights add up to rows times columns, so total is above zero for any piece from
            // square_piece.
            for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(sum[c] / total));
        }
    }
    return rgb;
}

}  // namespace tools
