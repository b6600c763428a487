// Spans and polygons, the plain way: one pixel at a time.
//
// A polygon is filled row by row. Two walkers start at its top corner and
// go down its outline, one forward through the corner list and one backward;
// on each row the span between them is drawn. Columns and depths move along
// an edge by error terms (Bresenham's idea): a term gathers the change per
// row and hands on whole units as they fill up, so no division or fraction
// is needed and every pixel lands where integer steps put it.
#include <cstdint>
#include <quorvex/render/buffers.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plain/plot.h>

namespace quorvex {

// The steppers work in 32 bits: for corners whose differences fit in 16 bits
// (every coordinate below 2^13 in magnitude) that is exactly the 16-bit
// arithmetic, and beyond it no difference wraps, so every walk still ends.

namespace plain {

constinit thread_local long pixels_tested = 0;

namespace {

// A pixel of a span, put to the depth test. Rows are checked by the caller;
// columns off the screen are stepped over here.
void plot(int32_t x, int32_t y, int32_t depth, uint8_t colour) {
    if (x < 0 || x >= screen_width) return;
    ++pixels_tested;
    depth_tested_plot(x, y, depth, colour);
}

// Moves an error-term stepper: term += increment (done by the caller), then
// while term >= limit, term -= limit (or 1 when limit is 0) and
// position += sign. Done by one division, which gives exactly what the
// repeated subtraction gives, so a steep edge costs no more than a flat one.
void carry(int32_t& term, int32_t limit, int32_t& position, int32_t sign) {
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
// Its column and its depth each have a stepper whose limit is the edge's
// row count; both terms start at half of it, so the steps fall mid-way.
struct walker {
    int32_t x1, y1, z1, x2, y2, z2;
    int32_t deltaxabs, deltayabs, deltazabs;
    int32_t sgndeltax, sgndeltay, sgndeltaz;
    int32_t x, z;  // error terms for column and depth
    int32_t drawx, drawy, drawz;
    int32_t pointnum;

    // Starts on the edge from (sx, sy, sz) to end.
    void put(int32_t sx, int32_t sy, int32_t sz, const pointtype<int16_t>& end) {
        x1 = sx;
        y1 = sy;
        z1 = sz;
        x2 = end.x;
        y2 = end.y;
        z2 = end.z;
        int32_t deltax = x2 - x1, deltay = y2 - y1, deltaz = z2 - z1;
        deltaxabs = deltax < 0 ? -deltax : deltax;
        deltayabs = deltay < 0 ? -deltay : deltay;
        deltazabs = deltaz < 0 ? -deltaz : deltaz;
        sgndeltax = sgn(deltax);
        sgndeltay = sgn(deltay);
        sgndeltaz = sgn(deltaz);
        x = deltayabs >> 1;
        z = deltayabs >> 1;
        drawx = x1;
        drawy = y1;
        drawz = z1;
    }
    // One row down the edge.
    void step() {
        x += deltaxabs;
        carry(x, deltayabs, drawx, sgndeltax);
        z += deltazabs;
        carry(z, deltayabs, drawz, sgndeltaz);
        drawy += sgndeltay;
    }
};

}  // namespace

// A span is a one-row line: the column moves one pixel each step and the
// depth follows by its own error term, whose limit is the span's width.
void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    observed_call seen(colour, true);
    if (drawy < 0 || drawy > screen_height - 1) return;
    if (drawn_area) note_drawn_box(x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, drawy, drawy);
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

void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    bool done = false;
    observed_call seen(colour, numpoints >= 3);
    if (numpoints < 3) return;  // no area
    if (frame_observer* record = seen.opened()) record->set_screen_corners(point, static_cast<uint16_t>(numpoints));

    // Both walkers start at the topmost corner (the first of equals).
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

    // The walk ends when both walkers' edges end at the same screen point.
    auto meet = [&] { return a.y2 == b.y2 && a.x2 == b.x2; };
    while (!done) {
        // The span's row is walker A's; B gives its other end. Places are
        // taken as 16-bit values, as XZline takes them.
        XZline(static_cast<int16_t>(a.drawx), static_cast<int16_t>(a.drawz), static_cast<int16_t>(b.drawx),
               static_cast<int16_t>(b.drawz), static_cast<int16_t>(a.drawy), colour);
        // A walker on its end row moves on to its next edge, then steps.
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

}  // namespace plain

}  // namespace quorvex
