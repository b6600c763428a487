#include "render/polygon.h"

#include <initializer_list>
#include "render/buffers.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The steppers work in 32 bits: for corners whose differences fit in 16 bits
// (every coordinate below 2^13 in magnitude) that is exactly the 16-bit
// arithmetic, and beyond it no difference wraps, so every walk still ends.
//
// An error-term stepper starts its term at half its limit N, adds D each
// step and, while the term reaches N, takes N off and moves one unit. After
// i steps it has therefore moved floor((N / 2 + i * D) / N) units, and its
// term is the remainder. The code below works from that closed form: a step
// moves D / N units, plus one when the term, advanced by D % N, reaches N;
// a span's first visible pixel is found by one division; and sixteen pixels
// of a span get their depths at once, each from the span's state.

namespace {

// One error-term stepper in that form. A limit of 0 (a horizontal edge)
// keeps the plain rule: the term loses 1 per unit until it is below 0.
struct stepper {
    int32_t term, limit, whole, rest, sign;

    void set(int32_t deltaabs, int32_t limit_, int32_t sign_) {
        term = limit_ >> 1;
        limit = limit_;
        sign = sign_;
        whole = limit > 0 ? deltaabs / limit : 0;
        rest = limit > 0 ? deltaabs % limit : deltaabs;
        whole *= sign;
    }
    void step(int32_t& position) {
        term += rest;
        position += whole;
        if (limit == 0) {
            if (term >= 0) {
                position += (term + 1) * sign;
                term = -1;
            }
            return;
        }
        int32_t over = -int32_t(term >= limit);  // all ones when the term has reached the limit
        term -= limit & over;
        position += sign & over;
    }
};

constexpr int lanes = 16;
// Spans of fewer pixels are walked one pixel at a time.
constexpr int32_t short_span = 8;
// Widest span whose lane sums (below 16 times its width) fit in 16 bits.
constexpr int32_t widest_lane_span = 2047;

// Sixteen neighbouring pixels of one span, from the given places on: the
// pixel in lane p is `offset[p]` steps past the span state (term, depth),
// and is drawn only when that is below `count`. Every lane is read and
// written back, a losing or unused one unchanged. In 16-bit lanes: the sum
// of a lane's term stays below 16 times the limit (widest_lane_span), and
// depths wrap to 16 bits as they are stored.
#ifdef __SSE2__
inline void draw_lanes(uint8_t* colours, uint8_t* high, uint8_t* low, const int16_t* offset, int32_t count,
                       int32_t term, int32_t depth, const stepper& z, uint8_t colour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));  // unsigned order through signed compares
    const __m128i rest = _mm_set1_epi16(int16_t(z.rest)), whole = _mm_set1_epi16(int16_t(z.whole));
    const __m128i sign = _mm_set1_epi16(int16_t(z.sign)), start = _mm_set1_epi16(int16_t(depth));
    const __m128i t = _mm_set1_epi16(int16_t(term)), n = _mm_set1_epi16(int16_t(count < lanes ? count : lanes));
    const __m128i old_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    const __m128i old_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i old_colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours));

    __m128i wins[2], depths[2];
    for (int half = 0; half < 2; ++half) {
        __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offset + 8 * half));
        // floor(sum / limit) for 0 <= sum < 16 * limit, by halving.
        __m128i sum = _mm_add_epi16(t, _mm_mullo_epi16(k, rest));
        __m128i carries = zero;
        for (int part : {8, 4, 2, 1}) {
            __m128i amount = _mm_set1_epi16(int16_t(part * z.limit));
            __m128i reached = _mm_cmpgt_epi16(sum, _mm_sub_epi16(amount, _mm_set1_epi16(1)));
            sum = _mm_sub_epi16(sum, _mm_and_si128(amount, reached));
            carries = _mm_add_epi16(carries, _mm_and_si128(_mm_set1_epi16(int16_t(part)), reached));
        }
        __m128i d = _mm_add_epi16(start, _mm_add_epi16(_mm_mullo_epi16(k, whole), _mm_mullo_epi16(carries, sign)));
        __m128i stored = half == 0 ? _mm_unpacklo_epi8(old_low, old_high) : _mm_unpackhi_epi8(old_low, old_high);
        __m128i nearer = _mm_cmpgt_epi16(_mm_xor_si128(stored, bias), _mm_xor_si128(d, bias));
        wins[half] = _mm_and_si128(nearer, _mm_cmpgt_epi16(n, k));
        depths[half] = d;
    }
    const __m128i win = _mm_packs_epi16(wins[0], wins[1]);  // 0 or -1 per byte
    const __m128i mask = _mm_set1_epi16(0xFF);
    const __m128i new_high = _mm_packus_epi16(_mm_srli_epi16(depths[0], 8), _mm_srli_epi16(depths[1], 8));
    const __m128i new_low = _mm_packus_epi16(_mm_and_si128(depths[0], mask), _mm_and_si128(depths[1], mask));
    auto blend = [&](__m128i fresh, __m128i old) {
        return _mm_or_si128(_mm_and_si128(win, fresh), _mm_andnot_si128(win, old));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colours), blend(_mm_set1_epi8(char(colour)), old_colour));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), blend(new_high, old_high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), blend(new_low, old_low));
}
#else
// The same lane by lane, written so that a compiler can vectorise it.
inline void draw_lanes(uint8_t* __restrict colours, uint8_t* __restrict high, uint8_t* __restrict low,
                       const int16_t* __restrict offset, int32_t count, int32_t term, int32_t depth, const stepper& z,
                       uint8_t colour) {
    auto limit = static_cast<int16_t>(z.limit);
    auto limit2 = static_cast<int16_t>(2 * limit), limit4 = static_cast<int16_t>(4 * limit),
         limit8 = static_cast<int16_t>(8 * limit);
    auto rest = static_cast<int16_t>(z.rest);
    auto whole = static_cast<uint16_t>(z.whole);
    auto sign = static_cast<uint16_t>(z.sign);
    auto start = static_cast<uint16_t>(depth);
    auto t = static_cast<int16_t>(term);
    auto n = static_cast<int16_t>(count < lanes ? count : lanes);
    for (int p = 0; p < lanes; ++p) {
        int16_t k = offset[p];
        // floor(sum / limit) for 0 <= sum < 16 * limit, by halving.
        auto sum = static_cast<int16_t>(t + k * rest);
        int16_t carries = 0;
        auto take = [&](int16_t part, int16_t amount) {
            auto reached = static_cast<int16_t>(-(sum >= amount));  // all ones or zero
            sum = static_cast<int16_t>(sum - (amount & reached));
            carries = static_cast<int16_t>(carries + (part & reached));
        };
        take(8, limit8);
        take(4, limit4);
        take(2, limit2);
        take(1, limit);
        // Depths wrap to 16 bits, as they are stored.
        auto d = static_cast<uint16_t>(start + k * whole + carries * sign);
        auto stored = static_cast<uint16_t>(high[p] << 8 | low[p]);
        auto wins = static_cast<uint8_t>(-((k < n) & (stored > d)));  // all ones or zero
        colours[p] = static_cast<uint8_t>((colour & wins) | (colours[p] & ~wins));
        high[p] = static_cast<uint8_t>(((d >> 8) & wins) | (high[p] & ~wins));
        low[p] = static_cast<uint8_t>((d & wins) | (low[p] & ~wins));
    }
}
#endif

// Lane offsets for a span drawn rightward and for one drawn leftward, whose
// pixels lie in memory in the opposite order.
constexpr int16_t ascending[lanes] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int16_t descending[lanes] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// One pixel at a time: the depth test and write at (column, row offset).
inline void plot(int32_t at, int32_t depth, uint8_t colour) {
    auto d = static_cast<uint16_t>(depth);
    auto stored = static_cast<uint16_t>(depth1[at] << 8 | depth2[at]);
    if (stored > d) {
        vmem[at] = colour;
        depth1[at] = static_cast<uint8_t>(d >> 8);
        depth2[at] = static_cast<uint8_t>(d);
    }
}

// The span of XZline on a row already known to be on screen.
void span(int32_t x1, int32_t z1, int32_t x2, int32_t z2, int32_t drawy, uint8_t colour) {
    int32_t deltax = x2 - x1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
    int32_t deltazabs = deltaz < 0 ? -deltaz : deltaz;
    int32_t sgndeltax = sgn(deltax);

    // Pixel i (0 to deltaxabs) lies in column x1 + i * sgndeltax; keep the
    // indices whose columns are on screen.
    bool rightward = sgndeltax >= 0;
    int32_t first = rightward ? -x1 : x1 - (screen_width - 1);
    int32_t last = rightward ? screen_width - 1 - x1 : x1;
    first = first > 0 ? first : 0;
    last = last < deltaxabs ? last : deltaxabs;
    if (first > last) return;
    const int32_t row = drawy * screen_width;

    if (first == 0 && last < short_span) {
        // A short span: the error-term walk costs less than setting up lanes.
        int32_t term = deltaxabs >> 1, column = x1, drawz = z1, sgndeltaz = sgn(deltaz);
        plot(row + column, drawz, colour);
        for (int32_t n = 0; n < last; ++n) {
            term += deltazabs;
            if (term >= deltaxabs) {
                int32_t units = term / deltaxabs;
                term -= units * deltaxabs;
                drawz += units * sgndeltaz;
            }
            column += sgndeltax;
            plot(row + column, drawz, colour);
        }
        return;
    }

    // State at the first visible pixel: z1 moved floor((N / 2 + first * D) / N)
    // units. A span of one pixel (N = 0) never steps; a limit of 1 serves it.
    stepper z;
    z.set(deltazabs, deltaxabs > 0 ? deltaxabs : 1, sgn(deltaz));
    int32_t drawz = z1;
    if (first > 0) {
        int64_t sum = int64_t(z.term) + int64_t(first) * deltazabs;
        drawz += static_cast<int32_t>(sum / deltaxabs) * z.sign;
        z.term = static_cast<int32_t>(sum % deltaxabs);
    }

    int32_t column = x1 + first * sgndeltax;
    int32_t count = last - first + 1;
    if (deltaxabs <= widest_lane_span) {
        // Sixteen pixels at a time while their memory lies within the row;
        // the state then moves on sixteen steps.
        stepper sixteen = z;
        if (count > lanes) sixteen.set(deltazabs * lanes, z.limit, z.sign);
        while (count > 0) {
            int32_t left = rightward ? column : column - (lanes - 1);
            if (left < 0 || left + lanes > screen_width) break;
            int32_t at = row + left;
            draw_lanes(vmem + at, depth1 + at, depth2 + at, rightward ? ascending : descending, count, z.term, drawz, z,
                       colour);
            if (count <= lanes) return;
            sixteen.term = z.term;
            sixteen.step(drawz);
            z.term = sixteen.term;
            column += lanes * sgndeltax;
            count -= lanes;
        }
    }
    // The rest one pixel at a time.
    for (; count > 0; --count) {
        plot(row + column, drawz, colour);
        z.step(drawz);
        column += sgndeltax;
    }
}

// One side of the outline, walked from corner to corner one row at a time.
struct walker {
    int32_t x2, y2, z2;
    int32_t sgndeltay;
    stepper x, z;
    int32_t drawx, drawy, drawz;
    int32_t pointnum;

    void put(int32_t x1, int32_t y1, int32_t z1, const pointtype<int16_t>& end) {
        x2 = end.x; y2 = end.y; z2 = end.z;
        int32_t deltax = x2 - x1, deltay = y2 - y1, deltaz = z2 - z1;
        int32_t deltayabs = deltay < 0 ? -deltay : deltay;
        sgndeltay = sgn(deltay);
        x.set(deltax < 0 ? -deltax : deltax, deltayabs, sgn(deltax));
        z.set(deltaz < 0 ? -deltaz : deltaz, deltayabs, sgn(deltaz));
        drawx = x1; drawy = y1; drawz = z1;
    }
    void step() {
        x.step(drawx);
        z.step(drawz);
        drawy += sgndeltay;
    }
};

}  // namespace

void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    if (drawy < 0 || drawy > screen_height - 1) return;
    span(x1, z1, x2, z2, drawy, colour);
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
        // The span takes the walkers' places as 16-bit values, as XZline does.
        auto row = static_cast<int16_t>(a.drawy);
        if (row >= 0 && row < screen_height)
            span(static_cast<int16_t>(a.drawx), static_cast<int16_t>(a.drawz), static_cast<int16_t>(b.drawx),
                 static_cast<int16_t>(b.drawz), row, colour);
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
