/*
 * Builds two kinds of demo data in memory: a sphere mesh and a 256-entry palette. The sphere
 * builder checks the counts, allocates both arrays, places the corners, then links plates to them
 * by pointer, so the corner array must stay where it is while the plates are in use. The palette
 * builder is independent of it and works in integers, with levels from 0 to 63.
 */
#include "datafiles.h"

#include <cmath>
#include <new>

namespace tools {
using namespace quorvex;


bool make_sphere(shapetype& shape, int rings, int segments, float radius) {
    // Comes before the count checks, so a call that returns false has still run freeme on the
    // caller's shape.
    shape.freeme();
    if (rings < 2 || segments < 3) return false;
    // The poles are single corners and only the rings - 1 inner latitudes carry a full circle: 8
    // rings of 12 segments give 86 corners and 96 plates.
    const long corners = 2L + long(rings - 1) * segments;
    const long plates = long(rings) * segments;
    if (corners > 32767 || plates > 32767) return false;

    shape.corner = new (std::nothrow) pointtype<float>[size_t(corners)];
    shape.plate = new (std::nothrow) platetype[size_t(plates)];
    if (!shape.corner || !shape.plate) {
        shape.freeme();
        return false;
    }
    shape.numcorners = static_cast<int16_t>(corners);
    shape.numplates = static_cast<int16_t>(plates);

    // Corner 0 is the top pole, then each inner latitude, then the bottom pole.
    const double pi = 3.141592653589793;
    shape.corner[0].init(0, -radius, 0);
    for (int r = 1; r < rings; ++r) {
        double polar = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            double azimuth = 2 * pi * s / segments;
            shape.corner[1 + (r - 1) * segments + s].init(float(radius * std::sin(polar) * std::cos(azimuth)),
                                                          float(-radius * std::cos(polar)),
                                                          float(radius * std::sin(polar) * std::sin(azimuth)));
        }
    }
    const long bottom = corners - 1;
    shape.corner[bottom].init(0, radius, 0);

    // Valid for r from 1 to rings - 1. The modulo closes the seam: with 12 segments, s = 12 gives
    // the same corner as s = 0.
    auto ring_corner = [&](int r, int s) { return &shape.corner[1 + (r - 1) * segments + (s % segments)]; };
    long p = 0;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s, ++p) {
            platetype& plate = shape.plate[p];
            plate.colour = 0;
            // With rings == 2 both rows are caps and no quads are made.
            bool cap = r == 0 || r == rings - 1;
            if (!plate.init(cap ? 3 : 4)) {
                shape.freeme();
                return false;
            }
            // Same corner order as the quads below, with the two corners at the pole merged into
            // one.
            if (r == 0) {
                plate.corner[0] = &shape.corner[0];
                plate.corner[1] = ring_corner(1, s + 1);
                plate.corner[2] = ring_corner(1, s);
            } else if (r == rings - 1) {
                plate.corner[0] = ring_corner(r, s);
                plate.corner[1] = ring_corner(r, s + 1);
                plate.corner[2] = &shape.corner[bottom];
            } else {
                plate.corner[0] = ring_corner(r, s);
                plate.corner[1] = ring_corner(r, s + 1);
                plate.corner[2] = ring_corner(r + 1, s + 1);
                plate.corner[3] = ring_corner(r + 1, s);
            }
        }
    }
    return true;
}

palettetype make_demo_palette() {
    // Six clearly different hues as (red, green, blue) at full brightness.
    static const uint8_t hues[6][3] = {
        {63, 16, 8}, {16, 56, 16}, {16, 28, 63}, {63, 56, 8}, {48, 16, 63}, {8, 56, 60},
    };
    palettetype p{};
    for (int i = 0; i < 256; ++i) {
        int band = i / 32, offset = i % 32;
        if (i == 0) {
            p.colour[i].init(0, 0, 0);
        } else if (band >= 1 && band <= 6) {
            // Dark to bright: a quarter of full brightness at offset 0.
            const uint8_t* h = hues[band - 1];
            // Multiplies before dividing to keep precision: full 63 gives 15 at offset 0, 37 at
            // offset 15 and 63 at offset 31.
            auto level = [&](int full) { return static_cast<uint8_t>(full * (8 + offset * 24 / 31) / 32); };
            p.colour[i].init(level(h[0]), level(h[1]), level(h[2]));
        } else {
            auto g = static_cast<uint8_t>(offset * 63 / 31);
            p.colour[i].init(g, g, g);
        }
    }
    return p;
}

}  // namespace tools
