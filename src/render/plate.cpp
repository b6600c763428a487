#include "render/plate.h"

#include <new>
#include <vector>
#include "render/polygon.h"

vectortype<float> light_direction;
int16_t shading_range = 32;
uint16_t maxz = 1024;
int16_t centerx = 160;
int16_t centery = 100;

namespace {
constexpr double pi = 3.141592653589793;

// True when trunc(v) fits [lo, hi]; false for NaN and infinities.
bool truncates_into(double v, double lo, double hi) { return (v > lo - 1.0) & (v < hi + 1.0); }

// Edge vector between two corners: differences in double, truncated to 32
// bits; false when a difference does not fit (or is not finite).
bool edge(const pointtype<float>& from, const pointtype<float>& to, vectortype<int32_t>& v) {
    double dx = double(to.x) - double(from.x), dy = double(to.y) - double(from.y), dz = double(to.z) - double(from.z);
    if (!(truncates_into(dx, INT32_MIN, INT32_MAX) & truncates_into(dy, INT32_MIN, INT32_MAX) &
          truncates_into(dz, INT32_MIN, INT32_MAX)))
        return false;
    // In range, the conversion truncates toward zero.
    v.init(static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dz));
    return true;
}
}  // namespace

void drawplate(pointtype<int16_t> position, platetype plate) {
    if (plate.numcorners < 3 || !plate.corner) return;  // no area to fill

    // Projected corners; the storage outlives the call so no plate allocates.
    static std::vector<pointtype<int16_t>> drawpoint;
    try {
        if (drawpoint.size() < plate.numcorners) drawpoint.resize(plate.numcorners);
    } catch (const std::bad_alloc&) {
        return;  // a plate without corner storage is left out
    }

    // A plate is drawn only when every value it turns into an integer fits
    // its type: the spanning edges in 32 bits, each screen point and depth in
    // 16 bits. Corners that are not finite fail the same tests. Dividing by
    // a power of two is exact, and so is multiplying by its inverse.
    const double depth_range = maxz;
    const bool exact_inverse = maxz != 0 && (maxz & (maxz - 1)) == 0;
    const double inverse = 1.0 / depth_range;
    for (uint16_t n = 0; n < plate.numcorners; ++n) {
        const pointtype<float>& c = *plate.corner[n];
        double numerator = depth_range - double(c.z) - double(position.z);
        float ratio = static_cast<float>(exact_inverse ? numerator * inverse : numerator / depth_range);
        double x = double(position.x) + double(c.x) * double(ratio);
        double y = double(position.y) + double(c.y) * double(ratio);
        double z = double(position.z) + double(c.z);
        if (!(truncates_into(x, INT16_MIN, INT16_MAX) & truncates_into(y, INT16_MIN, INT16_MAX) &
              truncates_into(z, INT16_MIN, INT16_MAX)))
            return;
        drawpoint[n].init(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z));
    }

    int16_t c1 = 0, c2, c3;
    if (plate.numcorners < 5) {
        c2 = 1;
        c3 = 2;
    } else {
        c2 = static_cast<int16_t>(plate.numcorners / 4);
        c3 = static_cast<int16_t>(plate.numcorners / 2);
    }
    vectortype<int32_t> v1, v2;
    if (!edge(*plate.corner[c1], *plate.corner[c2], v1) || !edge(*plate.corner[c1], *plate.corner[c3], v2)) return;
    vectortype<int32_t> normal = v1 * v2;
    // Both faces of a plate shade alike. Scaling by -1 negates each component
    // exactly, with -2^31 wrapping onto itself as the 32-bit conversion does.
    auto negated = [](int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); };
    if (normal.deltaz < 0) normal.init(negated(normal.deltax), negated(normal.deltay), negated(normal.deltaz));

    // The angle lies in 0..pi, so the shade is finite and its conversion truncates.
    double shade = double(rel_ang(light_direction, normal)) / pi * double(int16_t(shading_range - 1)) +
                   double(plate.colour);
    auto colour = static_cast<uint8_t>(static_cast<int32_t>(shade));

    polygon3d(drawpoint.data(), static_cast<int16_t>(plate.numcorners), colour);
}
