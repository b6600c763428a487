// A whole shape, the fast way: the plain renderer's order and position, the
// order found by insertion, and the plates drawn by drawplates, which places
// each shared corner once.
#include <cstdint>
#include "render/fast/fast.h"
#include "render/plate.h"

namespace fast {

void draw_shape(shapetype& shape) {
    // Past maxz + 50 the perspective numerator would wrap to a huge ratio.
    if (shape.position.z > int32_t(maxz) + 50) return;
    platetype* const plate = shape.plate;
    const int16_t numplates = shape.numplates;

    for (int16_t n = 0; n < numplates; ++n) plate[n].calc_avgz();

    // Insertion sort: stable, as the plain renderer's exchange sort is, so
    // both leave the same order, ties included. Plates keep last frame's
    // order, so most stay put; one that moves is lifted out once and the
    // plates it passes shift up by one, instead of being swapped with each.
    for (int16_t n = 1; n < numplates; ++n) {
        if (!(plate[n].avgz < plate[n - 1].avgz)) continue;
        const platetype moving = plate[n];
        int16_t m = n;
        do {
            plate[m] = plate[m - 1];
            --m;
        } while (m > 0 && moving.avgz < plate[m - 1].avgz);
        plate[m] = moving;
    }

    pointtype<int16_t> pos = shape.position;
    uint16_t numerator = static_cast<uint16_t>(maxz - static_cast<uint16_t>(pos.z) + 50);
    float ratio = static_cast<float>(double(numerator) / double(maxz));
    pos.x = trunc_int16(160.0 + (pos.x - 160.0) * ratio);
    pos.y = trunc_int16(100.0 + (pos.y - 100.0) * ratio);

    fast::drawplates(pos, shape);  // qualified: the public drawplates is found too, by the argument types
}

}  // namespace fast
