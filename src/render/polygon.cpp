#include "render/polygon.h"

#include "render/buffers.h"

// The steppers work in 32 bits: for corners whose differences fit in 16 bits
// (every coordinate below 2^13 in magnitude) that is exactly the 16-bit
// arithmetic, and beyond it no difference wraps, so every walk still ends.

namespace {

inline void plot(int32_t x, int32_t y, int32_t depth, uint8_t colour) {
    if (x < 0 || x >= screen_width) return;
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

// The state an error-term stepper reaches after `steps` steps of `increment`
// against a limit above 0, in one go: the carries of all the steps are the
// whole quotient, the term what is left over. A term that starts in
// [0, limit) stays there after every step, so this is exactly `steps` calls
// of `term += increment; carry(term, limit, position, sign)`.
inline void advance(int32_t& term, int32_t increment, int32_t limit, int32_t& position, int32_t sign,
                    int32_t steps) {
    int64_t total = int64_t(term) + int64_t(increment) * steps;
    term = static_cast<int32_t>(total % limit);
    position += static_cast<int32_t>(total / limit) * sign;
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
    // Steps before the walker reaches its end row, where the edge may change;
    // 0 on a row edge, whose walker is at its end row at every step.
    int32_t steps_to_end() const { return deltayabs == 0 ? 0 : (y2 - drawy) * sgndeltay; }
    // `steps` calls of step() at once, for fewer steps than steps_to_end().
    void skip(int32_t steps) {
        advance(x, deltaxabs, deltayabs, drawx, sgndeltax, steps);
        advance(z, deltazabs, deltayabs, drawz, sgndeltaz, steps);
        drawy += sgndeltay * steps;
    }
    // Steps for which the walker's row stays off the screen (0 when it is on
    // it); a walker moving away from the screen never comes back on this edge.
    int32_t steps_off_screen() const {
        if (drawy < 0) return sgndeltay > 0 ? -drawy : INT32_MAX;
        if (drawy > screen_height - 1) return sgndeltay < 0 ? drawy - (screen_height - 1) : INT32_MAX;
        return 0;
    }
};

}  // namespace

void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    if (drawy < 0 || drawy > screen_height - 1) return;
    int32_t deltax = x2 - x1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
    int32_t deltazabs = deltaz < 0 ? -deltaz : deltaz;
    int32_t sgndeltax = sgn(deltax), sgndeltaz = sgn(deltaz);
    int32_t z = deltaxabs >> 1;
    int32_t drawx = x1, drawz = z1;
    // Only the steps whose column lies in 0-319 can draw; the depth of the
    // first of them is reached in one go, so a span drawn in part gives its
    // columns the depths the whole span gives them, at a cost that does not
    // grow with the columns off the screen.
    int32_t first, last;  // steps 0 (the start) to deltaxabs (the end)
    if (sgndeltax >= 0) {
        first = x1 < 0 ? -x1 : 0;
        last = screen_width - 1 - x1;
    } else {
        first = x1 > screen_width - 1 ? x1 - (screen_width - 1) : 0;
        last = x1;
    }
    if (last > deltaxabs) last = deltaxabs;
    if (first > last) return;
    if (first > 0) {
        advance(z, deltazabs, deltaxabs, drawz, sgndeltaz, first);
        drawx += sgndeltax * first;
    }
    plot(drawx, drawy, drawz, colour);
    for (int32_t n = first; n < last; ++n) {
        z += deltazabs;
        carry(z, deltaxabs, drawz, sgndeltaz);
        drawx += sgndeltax;
        plot(drawx, drawy, drawz, colour);
    }
}

void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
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
        // Rows off the screen draw nothing: step both walkers past them in
        // one go, up to the next row where either may change its edge.
        int32_t skip = a.steps_off_screen();
        if (skip > 0) {
            int32_t to_end = a.steps_to_end() < b.steps_to_end() ? a.steps_to_end() : b.steps_to_end();
            if (skip > to_end) skip = to_end;
            if (skip > 0) {
                a.skip(skip);
                b.skip(skip);
            }
        }
        XZline(static_cast<int16_t>(a.drawx), static_cast<int16_t>(a.drawz), static_cast<int16_t>(b.drawx),
               static_cast<int16_t>(b.drawz), static_cast<int16_t>(a.drawy), colour);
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
