// Any float corners, position and shading_range into drawplate, checked
// against the plate rules worked through independently: a plate whose corners
// are not finite, or whose edges, screen points or depths do not fit their
// integer types, draws nothing; any other plate draws exactly the polygon
// those rules give.
// Input: position x, y, z (int16), shading_range (int16), colour, then
// 12-byte corners (x, y, z as floats), all of them in one plate.
#include <cmath>
#include <vector>
#include "fuzz_input.h"
#include <quorvex/render/plate.h>
#include <quorvex/render/polygon.h>

using namespace quorvex;

namespace {
constexpr double pi = 3.141592653589793;

bool fits(double v, double lo, double hi) { return std::isfinite(v) && std::trunc(v) >= lo && std::trunc(v) <= hi; }

// The screen polygon and colour of the plate, or false when it must be skipped.
bool expected_polygon(pointtype<int16_t> position, const std::vector<pointtype<float>>& c,
                      std::vector<pointtype<int16_t>>& out, uint8_t& colour, uint8_t base) {
    const size_t n = c.size();
    size_t c2 = n < 5 ? 1 : n / 4, c3 = n < 5 ? 2 : n / 2;
    vectortype<int32_t> v[2];
    size_t ends[2] = {c2, c3};
    for (int k = 0; k < 2; ++k) {
        double d[3] = {double(c[ends[k]].x) - double(c[0].x), double(c[ends[k]].y) - double(c[0].y),
                       double(c[ends[k]].z) - double(c[0].z)};
        for (double e : d)
            if (!fits(e, INT32_MIN, INT32_MAX)) return false;
        v[k].init(int32_t(std::trunc(d[0])), int32_t(std::trunc(d[1])), int32_t(std::trunc(d[2])));
    }
    vectortype<int32_t> normal = v[0] * v[1];
    if (normal.deltaz < 0) normal *= -1.0f;
    double shade = double(rel_ang(light_direction, normal)) / pi * double(int16_t(shading_range - 1)) + double(base);
    colour = static_cast<uint8_t>(static_cast<int32_t>(std::trunc(shade)));

    out.assign(n, pointtype<int16_t>());
    for (size_t m = 0; m < n; ++m) {
        float ratio = static_cast<float>((double(maxz) - double(c[m].z) - double(position.z)) / double(maxz));
        double x = double(position.x) + double(c[m].x) * double(ratio);
        double y = double(position.y) + double(c[m].y) * double(ratio);
        double z = double(position.z) + double(c[m].z);
        if (!fits(x, INT16_MIN, INT16_MAX) || !fits(y, INT16_MIN, INT16_MAX) || !fits(z, INT16_MIN, INT16_MAX))
            return false;
        out[m].init(int16_t(std::trunc(x)), int16_t(std::trunc(y)), int16_t(std::trunc(z)));
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    pointtype<int16_t> position;
    position.x = in.i16();
    position.y = in.i16();
    position.z = in.i16();
    const int16_t range = in.i16();
    vectortype<float> light;
    light.init(0, 0, 0, -10, -10, -2);
    platetype plate;
    plate.colour = in.u8();
    std::vector<pointtype<float>> corners;
    while (in.left() >= 12 && corners.size() < 65535) {
        float x = in.f32(), y = in.f32(), z = in.f32();
        corners.emplace_back().init(x, y, z);
    }
    std::vector<pointtype<float>*> pointers;
    for (auto& c : corners) pointers.push_back(&c);
    plate.corner = pointers.data();
    plate.numcorners = static_cast<uint16_t>(corners.size());

    // What the rules give, drawn by polygon3d into a second target.
    draw_target& drawn = fuzz_target();
    static draw_target expected;
    {
        bind_target bound(expected, light, range);
        expected.clear();
        std::vector<pointtype<int16_t>> screen;
        uint8_t colour = 0;
        if (corners.size() >= 3 && expected_polygon(position, corners, screen, colour, plate.colour))
            polygon3d(screen.data(), static_cast<int16_t>(screen.size()), colour);
    }

    bind_target bound(drawn, light, range);
    drawn.clear();
    drawplate(position, plate);
    if (!(drawn == expected)) std::abort();
    return 0;
}
