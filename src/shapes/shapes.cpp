#include "shapes/shapes.h"

#include <new>
#include "render/plate.h"

namespace {
// calc_avgz's value, inlined where all plates of a shape are averaged. The
// corners are summed in order either way; dividing by four, the corner
// count of most plates, is exactly multiplying by 0.25.
inline int16_t average_z(const platetype& plate) {
    const uint16_t count = plate.numcorners;
    if (count == 0) return 0;  // nothing to average
    float z = 0.0f;
    for (uint16_t m = 0; m < count; ++m) z = plate.corner[m]->z + z;
    return trunc_int16(count == 4 ? double(z) * 0.25 : double(z) / count);
}
}  // namespace

int16_t platetype::calc_avgz() {
    avgz = average_z(*this);
    return avgz;
}

int8_t platetype::init(int16_t newnumcorners) {
    freeme();
    numcorners = static_cast<uint16_t>(newnumcorners);
    corner = new (std::nothrow) pointtype<float>*[numcorners];
    return corner ? 1 : 0;
}

void platetype::freeme() {
    delete[] corner;
    corner = nullptr;
}

void shapetype::stretch(float xscale, float yscale, float zscale) {
    for (int16_t n = 0; n < numcorners; ++n) {
        corner[n].x = corner[n].x * xscale;
        corner[n].y = corner[n].y * yscale;
        corner[n].z = corner[n].z * zscale;
    }
}

void shapetype::setcolour(uint8_t newcolour) {
    for (int16_t n = 0; n < numplates; ++n) plate[n].colour = newcolour;
}

void shapetype::freeme() {
    if (plate) {
        for (int16_t n = 0; n < numplates; ++n) plate[n].freeme();
        delete[] plate;
        plate = nullptr;
    }
    if (corner) {
        delete[] corner;
        corner = nullptr;
    }
    numcorners = 0;
    numplates = 0;
}

void shapetype::draw() {
    // Past maxz + 50 the perspective numerator would wrap to a huge ratio.
    if (position.z > int32_t(maxz) + 50) return;

    // The averages, and the first plate found out of order: the sort below
    // passes over the plates before it without a swap.
    int16_t first_out_of_order = 0;
    for (int16_t n = 0; n < numplates; ++n) {
        plate[n].avgz = average_z(plate[n]);
        if (first_out_of_order == 0 && n > 0 && plate[n].avgz < plate[n - 1].avgz) first_out_of_order = n;
    }

    // Exchange sort that steps back after a swap; stable, and nearly free
    // when the order of the previous frame still holds.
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

    pointtype<int16_t> pos = position;
    uint16_t numerator = static_cast<uint16_t>(maxz - static_cast<uint16_t>(pos.z) + 50);
    float ratio = static_cast<float>(double(numerator) / double(maxz));
    pos.x = trunc_int16(160.0 + (pos.x - 160.0) * ratio);
    pos.y = trunc_int16(100.0 + (pos.y - 100.0) * ratio);

    drawplates(pos, *this);  // drawplate(pos, plate[m]) for each plate in order
}
