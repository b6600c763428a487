// Edge walking: the two sides of a polygon's outline, walked from corner to
// corner one row at a time, and the fill that draws a span between them on
// each row.
//
// An edge walker's column and depth are error-term steppers whose limit N
// is the edge's row count: after i rows one has moved
// floor((N / 2 + i * D) / N) units, that is D / N units a row, plus one
// when its term, advanced by D % N, reaches N. The walkers step by that rule.
// They work in 32 bits: for corners whose differences fit in 16 bits that is
// exactly the plain renderer's arithmetic, and beyond it no difference wraps,
// so every walk still ends.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <quorvex/render/fast/spans.h>

namespace quorvex {

namespace fast {

// Edges of fewer rows than this divide by a product with ceil(2^32 / N)
// shifted down 32 bits: for a dividend D below 2^16 (any difference of two
// 16-bit values) the product errs by less than D / 2^32 < 1 / N, so the
// quotient is exact. N = 0 divides as by 1.
inline constexpr int32_t short_edge = 256;
struct short_edge_inverses {
    uint64_t of[short_edge];
    constexpr short_edge_inverses() : of{} {
        for (uint64_t n = 0; n < uint64_t(short_edge); ++n)
            of[n] = n < 2 ? uint64_t(1) << 32 : ((uint64_t(1) << 32) + n - 1) / n;
    }
};
inline constexpr short_edge_inverses short_edge_inverse{};

// Walker 0 (A) goes forward through the corner list, walker 1 (B) backward.
// The four steppers are kept in the lanes of vectors (A's column, A's
// depth, B's column, B's depth) and stepped together. On a horizontal edge
// (limit 0) only the first step counts, since the walker then stands on its
// end row and moves on, or the fill ends, before the next: that step moves
// the walker one unit past its end corner, which whole = D * sign and a term
// that reaches the limit at once give.
struct walker_pair {
    __m128i term = _mm_setzero_si128(), reach = term, limit = term, whole = term, rest = term, sign = term,
            position = term;  // reach: limit - 1
    int32_t x2[2], y2[2], z2[2], drawy[2], sgndeltay[2], pointnum[2];

    // Replaces the lanes of walker w (2w and 2w + 1) by the low two of pair.
    static void set_lanes(__m128i& v, int w, __m128i pair) {
        v = w == 0 ? _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(v), _mm_castsi128_pd(pair)))
                   : _mm_unpacklo_epi64(v, pair);
    }
    // Puts walker w on the edge from (x1, y1, z1) to end. The column and
    // depth are worked in two lanes; their quotients by the row count (by 1
    // on a horizontal edge, so that the whole move is one step) come from a
    // product with the count's inverse on the short edges plates have, and
    // otherwise from double precision, exact for operands below 2^17.
    void put(int w, int32_t x1, int32_t y1, int32_t z1, const pointtype<int16_t>& end) {
        x2[w] = end.x;
        y2[w] = end.y;
        z2[w] = end.z;
        int32_t deltay = y2[w] - y1;
        int32_t rows = deltay < 0 ? -deltay : deltay;
        sgndeltay[w] = sgn(deltay);
        drawy[w] = y1;
        const __m128i from = _mm_unpacklo_epi32(_mm_cvtsi32_si128(x1), _mm_cvtsi32_si128(z1));
        const __m128i to = _mm_unpacklo_epi32(_mm_cvtsi32_si128(end.x), _mm_cvtsi32_si128(end.z));
        const __m128i delta = _mm_sub_epi32(to, from);
        const __m128i negative = _mm_srai_epi32(delta, 31);
        const __m128i deltaabs = _mm_sub_epi32(_mm_xor_si128(delta, negative), negative);
        const __m128i direction = _mm_sub_epi32(negative, _mm_cmpgt_epi32(delta, _mm_setzero_si128()));
        const int32_t divisor = rows > 0 ? rows : 1;
        __m128i quotient, remainder;
        if (rows < short_edge) {
            const uint64_t inverse = short_edge_inverse.of[rows];
            const auto dx = static_cast<uint32_t>(_mm_cvtsi128_si32(deltaabs));
            const auto dz = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(deltaabs, 1)));
            const auto qx = static_cast<int32_t>((dx * inverse) >> 32), qz = static_cast<int32_t>((dz * inverse) >> 32);
            quotient = _mm_unpacklo_epi32(_mm_cvtsi32_si128(qx), _mm_cvtsi32_si128(qz));
            remainder = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(dx) - qx * divisor),
                                           _mm_cvtsi32_si128(int32_t(dz) - qz * divisor));
        } else {
            const __m128d by = _mm_set1_pd(double(divisor));
            const __m128d dividend = _mm_cvtepi32_pd(deltaabs);
            quotient = _mm_cvttpd_epi32(_mm_div_pd(dividend, by));
            remainder = _mm_cvttpd_epi32(_mm_sub_pd(dividend, _mm_mul_pd(_mm_cvtepi32_pd(quotient), by)));
        }
        const __m128i count = _mm_set1_epi32(rows);
        set_lanes(term, w, _mm_srai_epi32(count, 1));
        set_lanes(whole, w, _mm_sub_epi32(_mm_xor_si128(quotient, negative), negative));
        set_lanes(rest, w, remainder);
        set_lanes(sign, w, direction);
        set_lanes(limit, w, count);
        set_lanes(reach, w, _mm_sub_epi32(count, _mm_set1_epi32(1)));
        set_lanes(position, w, from);
    }
    void step() {
        term = _mm_add_epi32(term, rest);
        position = _mm_add_epi32(position, whole);
        __m128i reached = _mm_cmpgt_epi32(term, reach);
        term = _mm_sub_epi32(term, _mm_and_si128(limit, reached));
        position = _mm_add_epi32(position, _mm_and_si128(sign, reached));
        drawy[0] += sgndeltay[0];
        drawy[1] += sgndeltay[1];
    }
    int32_t x(int w) const { return _mm_cvtsi128_si32(w == 0 ? position : _mm_shuffle_epi32(position, 2)); }
    int32_t z(int w) const {
        return _mm_cvtsi128_si32(w == 0 ? _mm_shuffle_epi32(position, 1) : _mm_shuffle_epi32(position, 3));
    }
};

// The top corner: the first of those on the least row.
inline int32_t top_corner(const pointtype<int16_t>* point, int16_t numpoints) {
    int32_t minpoint = 0;
    for (int32_t n = 1; n < numpoints; ++n)
        if (point[n].y < point[minpoint].y) minpoint = n;
    return minpoint;
}

// polygon3d with its colour from the given source, from the top corner
// minpoint (top_corner) when the caller has found it, else -1.
template <class Colour>
void fill(const pointtype<int16_t>* point, int16_t numpoints, Colour& colour, int32_t minpoint = -1) {
    bool done = false;
    if (numpoints < 3) return;
    if (minpoint < 0) minpoint = top_corner(point, numpoints);

    const pointtype<int16_t>& top = point[minpoint];
    walker_pair w;
    w.pointnum[0] = minpoint + 1 < numpoints ? minpoint + 1 : 0;
    w.put(0, top.x, top.y, top.z, point[w.pointnum[0]]);
    w.pointnum[1] = minpoint - 1;
    if (w.pointnum[1] < 0) w.pointnum[1] += numpoints;
    w.put(1, top.x, top.y, top.z, point[w.pointnum[1]]);

    // Both walkers' current edges end at the same screen point.
    auto meet = [&] { return (w.y2[0] == w.y2[1]) & (w.x2[0] == w.x2[1]); };
    while (!done) {
        // The span's row is walker A's; walker B gives its column and depth.
        // It takes their places as 16-bit values, as XZline does.
        auto row = static_cast<int16_t>(w.drawy[0]);
        if (row >= 0 && row < screen_height &&
            !span(static_cast<int16_t>(w.x(0)), static_cast<int16_t>(w.z(0)), static_cast<int16_t>(w.x(1)),
                  static_cast<int16_t>(w.z(1)), row, colour))
            return;
        // A walker on its end row moves on to its next edge, unless the two
        // have met. A's step touches nothing B's test reads, so both walkers
        // step after both tests.
        if (w.drawy[0] == w.y2[0]) {
            if (meet()) {
                done = true;
            } else {
                w.pointnum[0] = w.pointnum[0] + 1 == numpoints ? 0 : w.pointnum[0] + 1;
                w.put(0, w.x2[0], w.y2[0], w.z2[0], point[w.pointnum[0]]);
            }
        }
        if (w.drawy[1] == w.y2[1]) {
            if (meet()) {
                done = true;
            } else {
                w.pointnum[1] = w.pointnum[1] - 1;
                if (w.pointnum[1] < 0) w.pointnum[1] += numpoints;
                w.put(1, w.x2[1], w.y2[1], w.z2[1], point[w.pointnum[1]]);
            }
        }
        w.step();
    }
}

}  // namespace fast

}  // namespace quorvex
