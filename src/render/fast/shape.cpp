// A whole shape, the fast way: the plain renderer's sort and position, the
// sort started at the first plate out of order, and the plates drawn by
// drawplates, which places each shared corner once.
#include <cstdint>
#include "render/fast/fast.h"
#include "render/plate.h"

namespace fast {

void draw_shape(shapetype& shape) {
    // Past maxz + 50 the perspective numerator would wrap to a huge ratio.
    if (shape.position.z > int32_t(maxz) + 50) return;
    platetype* const plate = shape.plate;
    const int16_t numplates = shape.numplates;

    // The averages, and the first plate found out of order: the exchange
    // sort passes over the plates before it without a swap.
    int16_t first_out_of_order = 0;
    for (int16_t n = 0; n < numplates; ++n) {
        plate[n].calc_avgz();
        if (first_out_of_order == 0 && n > 0 && plate[n].avgz < plate[n - 1].avgz) first_out_of_order = n;
    }

    if (first_out_of_order > 0) {
        int16_t n = first_out_of_order;
        while (n < numplates) {
            if (plate[n].avgz < plate[n - 1].avgz) {
                platetype temp_plate = plate[n - 1];
                plate[n - 1] = plate[n];
                plate[n] = temp_plate;
                if (n > 1) n -= 2;
            }
            ++n;
        }
    }

    pointtype<int16_t> pos = shape.position;
    uint16_t numerator = static_cast<uint16_t>(maxz - static_cast<uint16_t>(pos.z) + 50);
    float ratio = static_cast<float>(double(numerator) / double(maxz));
    pos.x = trunc_int16(160.0 + (pos.x - 160.0) * ratio);
    pos.y = trunc_int16(100.0 + (pos.y - 100.0) * ratio);

    fast::drawplates(pos, shape);  // qualified: the public drawplates is found too, by the argument types
}

}  // namespace fast
