#include <quorvex/shapes/shapes.h>

#include <new>

namespace quorvex {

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

}  // namespace quorvex
