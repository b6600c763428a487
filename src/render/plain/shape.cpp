// A whole shape, the plain way: plates sorted nearest first, then drawn at
// the shape's position seen in perspective.
#include <cstdint>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plate.h>

namespace quorvex {

namespace plain {

void draw_shape(shapetype& shape, polygon_filler fill) {
    // Past maxz + 50 the perspective numerator would wrap to a huge ratio.
    if (shape.position.z > int32_t(maxz) + 50) return;

    for (int16_t n = 0; n < shape.numplates; ++n) shape.plate[n].calc_avgz();

    // Exchange sort that steps back after a swap; stable, and nearly free
    // when the order of the previous frame still holds. The order is kept
    // in the shape, so the next frame starts from it.
    int16_t n = 1;
    while (n < shape.numplates) {
        if (shape.plate[n].avgz < shape.plate[n - 1].avgz) {
            platetype temp_plate = shape.plate[n - 1];
            shape.plate[n - 1] = shape.plate[n];
            shape.plate[n] = temp_plate;
            if (n > 1) n -= 2;
        }
        ++n;
    }

    // The position itself moves towards the screen centre with depth, by
    // the perspective of a point 50 units nearer.
    pointtype<int16_t> pos = shape.position;
    uint16_t numerator = static_cast<uint16_t>(maxz - static_cast<uint16_t>(pos.z) + 50);
    float ratio = static_cast<float>(double(numerator) / double(maxz));
    pos.x = trunc_int16(160.0 + (pos.x - 160.0) * ratio);
    pos.y = trunc_int16(100.0 + (pos.y - 100.0) * ratio);

    plain::drawplates(pos, shape, fill);
}

}  // namespace plain

}  // namespace quorvex
