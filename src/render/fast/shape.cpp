// A whole shape, the fast way: the plain renderer's order and position, the
// order found by counting (or insertion), and the plates drawn by
// drawplates, which places each shared corner once.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/perspective.h>
#include <quorvex/render/plate.h>

namespace quorvex {

namespace fast {

namespace {

// Both sorts are stable, as the plain renderer's exchange sort is, so all
// leave the same order, ties in last frame's order.

// Insertion sort: a plate that moves is lifted out once and the plates it
// passes shift up by one, instead of being swapped with each.
void insertion_sort(platetype* plate, int16_t numplates) {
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
}

// Counting sort for depths lowest to highest, fewer than sorted_depths
// apart: a turning shape reorders most of its plates each frame, which costs
// the insertion sort a mispredicted branch and several shifts per plate.
constexpr int32_t sorted_depths = 1024;
void counting_sort(platetype* plate, int16_t numplates, int16_t lowest, int16_t highest) {
    thread_local std::vector<platetype> scratch;
    if (scratch.size() < size_t(numplates)) {
        try {
            scratch.resize(size_t(numplates));
        } catch (const std::bad_alloc&) {
            insertion_sort(plate, numplates);
            return;
        }
    }
    // first[d - lowest]: where the first plate of depth d goes.
    int16_t first[sorted_depths + 1];
    const int32_t depths = int32_t(highest) - lowest + 1;
    std::fill_n(first, depths + 1, int16_t(0));
    for (int16_t n = 0; n < numplates; ++n) ++first[plate[n].avgz - lowest + 1];
    for (int32_t d = 1; d < depths; ++d) first[d] = static_cast<int16_t>(first[d] + first[d - 1]);
    for (int16_t n = 0; n < numplates; ++n) scratch[size_t(first[plate[n].avgz - lowest]++)] = plate[n];
    std::copy_n(scratch.data(), numplates, plate);
}

}  // namespace

void draw_shape(shapetype& shape) {
    if (beyond_far_limit(shape.position)) return;
    platetype* const plate = shape.plate;
    const int16_t numplates = shape.numplates;

    int16_t lowest = INT16_MAX, highest = INT16_MIN;
    for (int16_t n = 0; n < numplates; ++n) {
        const int16_t z = plate[n].calc_avgz();
        lowest = z < lowest ? z : lowest;
        highest = z > highest ? z : highest;
    }
    if (numplates > 1 && int32_t(highest) - lowest < sorted_depths) {
        counting_sort(plate, numplates, lowest, highest);
    } else {
        insertion_sort(plate, numplates);
    }

    fast::drawplates(seen_position(shape.position),
                     shape);  // qualified: the public drawplates is found too, by the argument types
}

}  // namespace fast

}  // namespace quorvex
