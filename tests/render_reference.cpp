#include "render_reference.h"

#include <cstdint>
#include <new>
#include <vector>
#include "render/buffers.h"
#include "render/plate.h"

long reference_pixels_considered = 0;

// The steppers work in 32 bits: for corners whose differences fit in 16 bits
// (every coordinate below 2^13 in magnitude) that is exactly the 16-bit
// arithmetic, and beyond it no difference wraps, so every walk still ends.

namespace {

inline void plot(int32_t x, int32_t y, int32_t depth, uint8_t colour) {
    if (x < 0 || x >= screen_width) return;
    ++reference_pixels_considered;
    auto d = static_cast<uint16_t>(depth);
    auto cx = static_cast<int16_t>(x), cy = static_cast<int16_t>(y);
    if (readdepth(cx, cy) > d) {
        vmem[y * screen_width + x] = colour;
        writedepth(cx, cy, d);
    }
}

// Moves an error-term stepper: term += increment, then while term >= limit,
// term -= limit (or 1 when limit is 0) and position += sign. Done by division,
// which gives exactly what the repeated subtraction gives.
inline void carry(int32_t& term, int32_t limit, int32_t& position, int32_t sign) {
    if (term < limit) return;
    if (limit == 0) {
        position += (term + 1) * sign;
        term = -1;
        return;
    }
    int32_t q = term / limit;
    term -= q * limit;
    position += q * sign;
}

// One side of the outline, walked from corner to corner one row at a time.
struct walker {
    int32_t x1, y1, z1, x2, y2, z2;
    int32_t deltaxabs, deltayabs, deltazabs;
    int32_t sgndeltax, sgndeltay, sgndeltaz;
    int32_t x, z;  // error terms for column and depth
    int32_t drawx, drawy, drawz;
    int32_t pointnum;

    void put(int32_t sx, int32_t sy, int32_t sz, const pointtype<int16_t>& end) {
        x1 = sx; y1 = sy; z1 = sz;
        x2 = end.x; y2 = end.y; z2 = end.z;
        int32_t deltax = x2 - x1, deltay = y2 - y1, deltaz = z2 - z1;
        deltaxabs = deltax < 0 ? -deltax : deltax;
        deltayabs = deltay < 0 ? -deltay : deltay;
        deltazabs = deltaz < 0 ? -deltaz : deltaz;
        sgndeltax = sgn(deltax);
        sgndeltay = sgn(deltay);
        sgndeltaz = sgn(deltaz);
        x = deltayabs >> 1;
        z = deltayabs >> 1;
        drawx = x1; drawy = y1; drawz = z1;
    }
    void step() {
        x += deltaxabs;
        carry(x, deltayabs, drawx, sgndeltax);
        z += deltazabs;
        carry(z, deltayabs, drawz, sgndeltaz);
        drawy += sgndeltay;
    }
};

}  // namespace

void reference_XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    if (drawy < 0 || drawy > screen_height - 1) return;
    int32_t deltax = x2 - x1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
    int32_t deltazabs = deltaz < 0 ? -deltaz : deltaz;
    int32_t sgndeltax = sgn(deltax), sgndeltaz = sgn(deltaz);
    int32_t z = deltaxabs >> 1;
    int32_t drawx = x1, drawz = z1;
    plot(drawx, drawy, drawz, colour);
    for (int32_t n = 0; n < deltaxabs; ++n) {
        z += deltazabs;
        carry(z, deltaxabs, drawz, sgndeltaz);
        drawx += sgndeltax;
        plot(drawx, drawy, drawz, colour);
    }
}

void reference_polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    bool done = false;
    if (numpoints < 3) return;

    int32_t minpoint = 0;
    for (int32_t n = 1; n < numpoints; ++n)
        if (point[n].y < point[minpoint].y) minpoint = n;

    const pointtype<int16_t>& top = point[minpoint];
    walker a, b;
    a.pointnum = (minpoint + 1) % numpoints;
    a.put(top.x, top.y, top.z, point[a.pointnum]);
    b.pointnum = minpoint - 1;
    if (b.pointnum < 0) b.pointnum += numpoints;
    b.put(top.x, top.y, top.z, point[b.pointnum]);

    auto meet = [&] { return a.y2 == b.y2 && a.x2 == b.x2; };
    while (!done) {
        reference_XZline(static_cast<int16_t>(a.drawx), static_cast<int16_t>(a.drawz),
                         static_cast<int16_t>(b.drawx), static_cast<int16_t>(b.drawz),
                         static_cast<int16_t>(a.drawy), colour);
        if (a.drawy == a.y2) {
            if (meet()) {
                done = true;
            } else {
                a.pointnum = (a.pointnum + 1) % numpoints;
                a.put(a.x2, a.y2, a.z2, point[a.pointnum]);
            }
        }
        a.step();
        if (b.drawy == b.y2) {
            if (meet()) {
                done = true;
            } else {
                b.pointnum = b.pointnum - 1;
                if (b.pointnum < 0) b.pointnum += numpoints;
                b.put(b.x2, b.y2, b.z2, point[b.pointnum]);
            }
        }
        b.step();
    }
}

void reference_line3d(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2, uint8_t colour) {
    int32_t deltax = x2 - x1, deltay = y2 - y1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
    int32_t deltayabs = deltay < 0 ? -deltay : deltay;
    int32_t deltazabs = deltaz < 0 ? -deltaz : deltaz;
    int32_t sgndeltax = sgn(deltax), sgndeltay = sgn(deltay), sgndeltaz = sgn(deltaz);
    int32_t x = deltayabs >> 1;
    int32_t y = deltaxabs >> 1;
    int32_t z;
    int32_t drawx = x1, drawy = y1, drawz = z1;

    auto plot = [&] {
        if (drawx < screen_width && drawx >= 0 && drawy < screen_height && drawy >= 0) {
            auto cx = static_cast<int16_t>(drawx), cy = static_cast<int16_t>(drawy);
            auto d = static_cast<uint16_t>(drawz);
            if (readdepth(cx, cy) > d) {
                vmem[drawy * screen_width + drawx] = colour;
                writedepth(cx, cy, d);
            }
        }
    };

    plot();
    if (deltaxabs >= deltayabs) {
        z = deltaxabs >> 1;
        for (int32_t n = 0; n < deltaxabs; ++n) {
            y += deltayabs;
            if (y >= deltaxabs) { y -= deltaxabs; drawy += sgndeltay; }
            z += deltazabs;
            while (z >= deltaxabs) { z -= deltaxabs; drawz += sgndeltaz; }
            drawx += sgndeltax;
            plot();
        }
    } else {
        z = deltayabs >> 1;
        for (int32_t n = 0; n < deltayabs; ++n) {
            x += deltaxabs;
            if (x >= deltayabs) { x -= deltayabs; drawx += sgndeltax; }
            z += deltazabs;
            while (z >= deltayabs) { z -= deltayabs; drawz += sgndeltaz; }
            drawy += sgndeltay;
            plot();
        }
    }
}

namespace {
constexpr double pi = 3.141592653589793;

// Edge vector between two corners: differences in double, truncated to 32 bits.
vectortype<int32_t> edge(const pointtype<float>& from, const pointtype<float>& to) {
    vectortype<int32_t> v;
    v.init(trunc_int32(double(to.x) - double(from.x)), trunc_int32(double(to.y) - double(from.y)),
           trunc_int32(double(to.z) - double(from.z)));
    return v;
}

// True when trunc(v) fits [lo, hi]; false for NaN and infinities.
bool truncates_into(double v, double lo, double hi) { return v > lo - 1.0 && v < hi + 1.0; }

// A plate is drawn only when every value it turns into an integer fits its
// type: the spanning edges in 32 bits, each screen point and depth in 16 bits.
// Corners that are not finite fail the same tests.
bool in_range(const pointtype<int16_t>& position, const platetype& plate, int16_t c2, int16_t c3) {
    const pointtype<float>& o = *plate.corner[0];
    for (int16_t c : {c2, c3}) {
        const pointtype<float>& p = *plate.corner[c];
        for (double d : {double(p.x) - double(o.x), double(p.y) - double(o.y), double(p.z) - double(o.z)})
            if (!truncates_into(d, INT32_MIN, INT32_MAX)) return false;
    }
    for (uint16_t n = 0; n < plate.numcorners; ++n) {
        const pointtype<float>& c = *plate.corner[n];
        float ratio = static_cast<float>((double(maxz) - double(c.z) - double(position.z)) / double(maxz));
        if (!truncates_into(double(position.x) + double(c.x) * double(ratio), INT16_MIN, INT16_MAX) ||
            !truncates_into(double(position.y) + double(c.y) * double(ratio), INT16_MIN, INT16_MAX) ||
            !truncates_into(double(position.z) + double(c.z), INT16_MIN, INT16_MAX))
            return false;
    }
    return true;
}
}  // namespace

void reference_drawplate(pointtype<int16_t> position, platetype plate, polygon_filler fill) {
    if (plate.numcorners < 3 || !plate.corner) return;  // no area to fill

    // Projected corners; the storage outlives the call so no plate allocates.
    static std::vector<pointtype<int16_t>> drawpoint;
    try {
        if (drawpoint.size() < plate.numcorners) drawpoint.resize(plate.numcorners);
    } catch (const std::bad_alloc&) {
        return;  // a plate without corner storage is left out
    }

    int16_t c1 = 0, c2, c3;
    if (plate.numcorners < 5) {
        c2 = 1;
        c3 = 2;
    } else {
        c2 = static_cast<int16_t>(plate.numcorners / 4);
        c3 = static_cast<int16_t>(plate.numcorners / 2);
    }
    if (!in_range(position, plate, c2, c3)) return;  // would leave its integer types
    vectortype<int32_t> v1 = edge(*plate.corner[c1], *plate.corner[c2]);
    vectortype<int32_t> v2 = edge(*plate.corner[c1], *plate.corner[c3]);
    vectortype<int32_t> normal = v1 * v2;
    if (normal.deltaz < 0) normal *= -1.0f;  // both faces of a plate shade alike

    double shade = double(rel_ang(light_direction, normal)) / pi * double(int16_t(shading_range - 1)) +
                   double(plate.colour);
    auto colour = static_cast<uint8_t>(trunc_int32(shade));

    for (uint16_t n = 0; n < plate.numcorners; ++n) {
        const pointtype<float>& c = *plate.corner[n];
        float ratio = static_cast<float>((double(maxz) - double(c.z) - double(position.z)) / double(maxz));
        drawpoint[n].init(trunc_int16(double(position.x) + double(c.x) * double(ratio)),
                          trunc_int16(double(position.y) + double(c.y) * double(ratio)),
                          trunc_int16(double(position.z) + double(c.z)));
    }
    fill(drawpoint.data(), static_cast<int16_t>(plate.numcorners), colour);
}

void reference_draw(shapetype& shape, polygon_filler fill) {
    // Past maxz + 50 the perspective numerator would wrap to a huge ratio.
    if (shape.position.z > int32_t(maxz) + 50) return;

    for (int16_t n = 0; n < shape.numplates; ++n) shape.plate[n].calc_avgz();

    // Exchange sort that steps back after a swap; stable, and nearly free
    // when the order of the previous frame still holds.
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

    pointtype<int16_t> pos = shape.position;
    uint16_t numerator = static_cast<uint16_t>(maxz - static_cast<uint16_t>(pos.z) + 50);
    float ratio = static_cast<float>(double(numerator) / double(maxz));
    pos.x = trunc_int16(160.0 + (pos.x - 160.0) * ratio);
    pos.y = trunc_int16(100.0 + (pos.y - 100.0) * ratio);

    for (int16_t m = 0; m < shape.numplates; ++m) reference_drawplate(pos, shape.plate[m], fill);
}
