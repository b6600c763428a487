#include "render/polygon.h"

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
// i steps it has therefore moved floor((N / 2 + i * D) / N) units and its
// term is the remainder. The code below works from that closed form: an edge
// walker moves D / N units a row, plus one when its term, advanced by D % N,
// reaches N; a span finds the depth of any of its pixels by one division,
// and takes eight pixels at a time.

namespace {

// Where the fill takes its colour from: one given, or one found when the
// first pixel wins its depth test (and none at all for a polygon that
// changes nothing). get() is false when the polygon is not to be drawn; it
// is then asked before anything is written. write_blind() tells the eight-
// lane spans to write without first asking whether any pixel wins: so for
// a found colour, once found, as most spans of a polygon that has drawn a
// pixel win too; a given colour keeps the test, which spares the stores of
// spans that lose.
struct given_colour {
    uint8_t value;
    static constexpr bool write_blind() { return false; }
    bool get(uint8_t& colour) const {
        colour = value;
        return true;
    }
};

struct found_colour {
    colour_finder find;
    const void* context;
    int state = 0;  // 0: not asked yet, 1: found, -1: not to be drawn
    uint8_t value = 0;
    bool write_blind() const { return state > 0; }
    bool get(uint8_t& colour) {
        if (state == 0) state = find(context, value) ? 1 : -1;
        colour = value;
        return state > 0;
    }
};

// The depth test and write of one pixel at a buffer offset; false when the
// colour source says the polygon is not to be drawn.
template <class Colour> inline bool plot(int32_t at, int32_t depth, Colour& source) {
    auto d = static_cast<uint16_t>(depth);
    auto stored = static_cast<uint16_t>(depth1[at] << 8 | depth2[at]);
    if (stored > d) {
        uint8_t colour;
        if (!source.get(colour)) return false;
        vmem[at] = colour;
        depth1[at] = static_cast<uint8_t>(d >> 8);
        depth2[at] = static_cast<uint8_t>(d);
    }
    return true;
}

// Where a span stands: its pixels are numbered 0, 1, ... from the state,
// whose term (below the limit) and depth are those of pixel 0. Pixel k lies
// in column `column + k * direction` and has the depth
// depth + sign * floor((term + k * step) / limit).
struct span_state {
    int32_t term, depth, step, limit, sign, column, direction;
};

constexpr int lanes = 8;  // pixels a span takes at once

// Pixels 0 to count - 1 (at most eight) one at a time.
template <class Colour> inline bool draw_pixels(int32_t row, const span_state& s, int32_t count, Colour& colour) {
    for (int32_t k = 0; k < count; ++k)
        if (!plot(row + s.column + k * s.direction, s.depth + s.sign * ((s.term + k * s.step) / s.limit), colour))
            return false;
    return true;
}

#ifdef __SSE2__
// The depth test and write of the eight columns from `left` on (left at
// most 312), given their depths with the top bit flipped, so that signed
// compares order them as unsigned numbers; only lanes in `present` count.
// False when the colour source says the polygon is not to be drawn.
template <class Colour>
inline bool write_lanes(int32_t row, int32_t left, __m128i depths, __m128i present, Colour& source) {
    uint8_t* colours = vmem + row + left;
    uint8_t* high = depth1 + row + left;
    uint8_t* low = depth2 + row + left;
    const __m128i old_high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high));
    const __m128i old_low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low));
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    const __m128i stored = _mm_xor_si128(_mm_unpacklo_epi8(old_low, old_high), flip);
    const __m128i win16 = _mm_and_si128(_mm_cmpgt_epi16(stored, depths), present);
    const __m128i win = _mm_packs_epi16(win16, win16);
    if (!source.write_blind()) {
        uint8_t colour;
        if (_mm_movemask_epi8(win) == 0) return true;  // nothing to write, nor to shade yet
        if (!source.get(colour)) return false;
    }
    const uint8_t colour = source.value;
    // The new depths where a pixel wins, the old ones elsewhere, split into the planes.
    const __m128i kept = _mm_xor_si128(_mm_or_si128(_mm_and_si128(win16, depths), _mm_andnot_si128(win16, stored)), flip);
    const __m128i byte = _mm_set1_epi16(0xFF);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(high), _mm_packus_epi16(_mm_srli_epi16(kept, 8), kept));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(low), _mm_packus_epi16(_mm_and_si128(kept, byte), kept));
    const __m128i old_colour = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colours));
    const __m128i fresh = _mm_set1_epi8(static_cast<char>(colour));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(colours),
                     _mm_or_si128(_mm_and_si128(win, fresh), _mm_andnot_si128(win, old_colour)));
    return true;
}

// Lane p of the eight columns from `left` on holds pixel offset[p].
alignas(16) constexpr float ascending[lanes] = {0, 1, 2, 3, 4, 5, 6, 7};
alignas(16) constexpr float descending[lanes] = {7, 6, 5, 4, 3, 2, 1, 0};

// Pixels 0 to count - 1 (at most eight) at once, in the eight columns from
// `left` on, all on the row.
//
// The quotients are taken in single precision: term + k * step stays below
// 2^20 and the limit below 2^16, so the quotient lies more than one rounding
// step away from the next whole number, and truncating it gives the floor.
template <class Colour>
inline bool draw_lanes(int32_t row, int32_t left, const span_state& s, int32_t count, Colour& source) {
    const float* offset = s.direction > 0 ? ascending : descending;
    const __m128 term = _mm_set1_ps(float(s.term)), step = _mm_set1_ps(float(s.step));
    const __m128 limit = _mm_set1_ps(float(s.limit));
    const __m128i depth = _mm_set1_epi32(s.depth);
    const __m128i negate = _mm_set1_epi32(s.sign < 0 ? -1 : 0);
    __m128i quarter[2];  // the depths of lanes 0 to 3 and 4 to 7, as 32-bit values
    for (int q = 0; q < 2; ++q) {
        __m128 k = _mm_load_ps(offset + 4 * q);
        __m128i units = _mm_cvttps_epi32(_mm_div_ps(_mm_add_ps(term, _mm_mul_ps(k, step)), limit));
        units = _mm_sub_epi32(_mm_xor_si128(units, negate), negate);  // times the sign (0 units when it is 0)
        __m128i d = _mm_add_epi32(depth, units);
        quarter[q] = _mm_srai_epi32(_mm_slli_epi32(d, 16), 16);  // the low 16 bits, so that packing keeps them
    }
    // The low 16 bits of each depth, top bit flipped; lanes whose pixel is
    // below count (pixel p rightward, 7 - p leftward).
    const __m128i depths = _mm_xor_si128(_mm_packs_epi32(quarter[0], quarter[1]), _mm_set1_epi16(int16_t(0x8000)));
    const __m128i numbers = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i pixel = s.direction > 0 ? numbers : _mm_sub_epi16(_mm_set1_epi16(lanes - 1), numbers);
    return write_lanes(row, left, depths, _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(count)), pixel), source);
}


// A span of at most eight pixels has a limit N of 0 to 7 (N = 0: one
// pixel, divided as by 1). Its depth difference D (below 2^16) splits into
// q = D / N and r = D % N; pixel k then lies sign * (k * q + carry) from the
// first, with carry = floor((N / 2 + k * r) / N). The quotient is the
// product with ceil(2^32 / N) shifted down 32 bits, exact since its error
// stays below 2^-16 < 1 / N; the carries, which depend only on the
// direction, N, r and the sign, come from a table, one lane per pixel.
constexpr uint64_t short_inverse[lanes] = {1ull << 32, 1ull << 32, 1ull << 31, 1431655766,
                                           1ull << 30, 858993460,  715827883,  613566757};

struct short_span_tables {
    // Lane p of the eight columns from the span's leftmost one: the number
    // k of its pixel (p rightward, N - p leftward), and whether it has one.
    int16_t pixel[2][lanes][lanes];
    int16_t present[lanes][lanes];
    // The carries, negated for a falling depth: [leftward][N][r][falling].
    int16_t carry[2][lanes][lanes][2][lanes];

    constexpr short_span_tables() : pixel{}, present{}, carry{} {
        for (int left = 0; left < 2; ++left)
            for (int n = 0; n < lanes; ++n)
                for (int p = 0; p < lanes; ++p) {
                    int k = left ? n - p : p;
                    pixel[left][n][p] = static_cast<int16_t>(k);
                    present[n][p] = p <= n ? -1 : 0;
                    for (int r = 0; r < lanes; ++r) {
                        int c = p <= n ? ((n >> 1) + k * r) / (n > 0 ? n : 1) : 0;
                        carry[left][n][r][0][p] = static_cast<int16_t>(c);
                        carry[left][n][r][1][p] = static_cast<int16_t>(-c);
                    }
                }
    }
};
alignas(16) constexpr short_span_tables short_span{};

// A span of at most eight pixels whose columns all lie in the eight from
// `left` on (left at most 312), the first pixel at (x1, z1). Depths are
// kept with their top bit flipped, so that signed compares order them as
// unsigned numbers.
template <class Colour>
inline bool draw_short(int32_t row, int32_t left, int32_t x1, int32_t z1, int32_t x2, int32_t deltaxabs,
                       int32_t deltaz, Colour& source) {
    const auto deltazabs = static_cast<uint32_t>(deltaz < 0 ? -deltaz : deltaz);
    const auto q = static_cast<int32_t>((uint64_t(deltazabs) * short_inverse[deltaxabs]) >> 32);
    const int32_t r = int32_t(deltazabs) - q * (deltaxabs > 0 ? deltaxabs : 1);
    const int leftward = x2 < x1, falling = deltaz < 0;
    auto lane_load = [](const int16_t* v) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v)); };
    const __m128i k = lane_load(short_span.pixel[leftward][deltaxabs]);
    const __m128i carry = lane_load(short_span.carry[leftward][deltaxabs][r][falling]);
    const __m128i step = _mm_set1_epi16(static_cast<int16_t>(falling ? -q : q));
    const __m128i first = _mm_set1_epi16(static_cast<int16_t>(z1 ^ 0x8000));
    const __m128i depths = _mm_add_epi16(_mm_add_epi16(first, carry), _mm_mullo_epi16(k, step));

    return write_lanes(row, left, depths, lane_load(short_span.present[deltaxabs]), source);
}

// A span of 9 to 64 pixels (limit N of 8 to 63) with both ends on the
// screen, eight pixels at a time in walking order. With q and r the
// quotient and remainder of D by N, pixel 8c + j lies sign * (j * q +
// floor((t + j * r) / N)) beyond pixel 8c, where t < N is the term there.
// Those dividends, and the term eight pixels on, stay below 9N, so their
// 16-bit high products with ceil(2^16 / N) err by less than 567 / 2^16 <
// 1 / N: exact floors.
constexpr int medium_limit = 64;
struct medium_divisors {
    uint64_t wide[medium_limit];    // ceil(2^32 / N), for the quotient of D
    uint16_t narrow[medium_limit];  // ceil(2^16 / N)
    constexpr medium_divisors() : wide{}, narrow{} {
        for (uint64_t n = lanes; n < medium_limit; ++n) {
            wide[n] = ((uint64_t(1) << 32) + n - 1) / n;
            narrow[n] = static_cast<uint16_t>(((uint64_t(1) << 16) + n - 1) / n);
        }
    }
};
constexpr medium_divisors medium{};

template <class Colour>
inline bool draw_medium(int32_t row, int32_t x1, int32_t z1, int32_t deltax, int32_t deltaz, Colour& source) {
    const int32_t limit = deltax < 0 ? -deltax : deltax, direction = deltax < 0 ? -1 : 1;
    const auto deltazabs = static_cast<uint32_t>(deltaz < 0 ? -deltaz : deltaz);
    const auto q = static_cast<int32_t>((uint64_t(deltazabs) * medium.wide[limit]) >> 32);
    const int32_t r = int32_t(deltazabs) - q * limit;
    const uint32_t inverse = medium.narrow[limit];
    const int32_t sign = sgn(deltaz);
    // Lane p of a window holds pixel j = p rightward, 7 - p leftward.
    const __m128i numbers = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i j = direction > 0 ? numbers : _mm_sub_epi16(_mm_set1_epi16(lanes - 1), numbers);
    const __m128i negate = _mm_set1_epi16(deltaz < 0 ? -1 : 0);
    const __m128i jq = _mm_mullo_epi16(j, _mm_set1_epi16(static_cast<int16_t>(q)));
    const __m128i jr = _mm_mullo_epi16(j, _mm_set1_epi16(static_cast<int16_t>(r)));
    const __m128i by = _mm_set1_epi16(static_cast<int16_t>(inverse));
    int32_t term = limit >> 1, depth = z1, column = x1;
    for (int32_t count = limit + 1;; count -= lanes) {
        const int32_t n = count < lanes ? count : lanes;
        const int32_t left = direction > 0 ? column : column - (lanes - 1);
        bool go_on;
        if (uint32_t(left) <= uint32_t(screen_width - lanes)) {
            const __m128i carry = _mm_mulhi_epu16(_mm_add_epi16(jr, _mm_set1_epi16(static_cast<int16_t>(term))), by);
            const __m128i units = _mm_sub_epi16(_mm_xor_si128(_mm_add_epi16(jq, carry), negate), negate);
            const __m128i depths = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(depth ^ 0x8000)), units);
            go_on = write_lanes(row, left, depths, _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<int16_t>(n)), j), source);
        } else {
            const span_state s{term, depth, int32_t(deltazabs), limit, sign, column, direction};
            go_on = draw_pixels(row, s, n, source);
        }
        if (!go_on) return false;
        if (count <= lanes) return true;
        term += lanes * r;
        const auto carried = static_cast<int32_t>((uint32_t(term) * inverse) >> 16);
        term -= carried * limit;
        depth += sign * (lanes * q + carried);
        column += lanes * direction;
    }
}
#endif

// The span of XZline on a row already known to be on screen; false when the
// colour source says the polygon is not to be drawn. Inlined into the
// polygon loop, which runs it once a row.
template <class Colour>
[[gnu::always_inline]] inline bool span(int32_t x1, int32_t z1, int32_t x2, int32_t z2, int32_t drawy,
                                        Colour& colour) {
    int32_t deltax = x2 - x1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
#ifdef __SSE2__
    // Short spans on the screen, but for the last seven columns, at once.
    int32_t left = x1 < x2 ? x1 : x2;
    if (deltaxabs < lanes && uint32_t(left) <= uint32_t(screen_width - lanes))
        return draw_short(drawy * screen_width, left, x1, z1, x2, deltaxabs, deltaz, colour);
    if (deltaxabs >= lanes && deltaxabs < medium_limit && uint32_t(x1) < uint32_t(screen_width) &&
        uint32_t(x2) < uint32_t(screen_width))
        return draw_medium(drawy * screen_width, x1, z1, deltax, deltaz, colour);
#endif
    int32_t deltazabs = deltaz < 0 ? -deltaz : deltaz;

    // Pixel i (0 to deltaxabs) lies in column x1 + i * direction; keep the
    // pixels whose columns are on screen (all of them when both ends are).
    int32_t direction = deltax < 0 ? -1 : 1;
    int32_t first = 0, last = deltaxabs;
    if (uint32_t(x1) >= uint32_t(screen_width) || uint32_t(x2) >= uint32_t(screen_width)) {
        first = direction > 0 ? -x1 : x1 - (screen_width - 1);
        last = direction > 0 ? screen_width - 1 - x1 : x1;
        first = first > 0 ? first : 0;
        last = last < deltaxabs ? last : deltaxabs;
        if (first > last) return true;
    }

    // Pixel i has the depth z1 + sign * floor((N / 2 + i * D) / N); a span of
    // one pixel (N = 0) has only pixel 0, at z1, which a limit of 1 gives.
    span_state s{deltaxabs >> 1, z1, deltazabs, deltaxabs > 0 ? deltaxabs : 1, sgn(deltaz),
                 x1 + first * direction, direction};
    if (first > 0) {
        int64_t sum = int64_t(s.term) + int64_t(first) * deltazabs;
        s.depth += static_cast<int32_t>(sum / s.limit) * s.sign;
        s.term = static_cast<int32_t>(sum % s.limit);
    }

    const int32_t row = drawy * screen_width;
    if (first == last) return plot(row + s.column, s.depth, colour);  // as on a polygon's top and bottom rows
    for (int32_t count = last - first + 1;; count -= lanes) {
        int32_t n = count < lanes ? count : lanes;
#ifdef __SSE2__
        // Eight columns at once where they all lie on the row.
        int32_t left = direction > 0 ? s.column : s.column - (lanes - 1);
        bool go_on = left >= 0 && left + lanes <= screen_width ? draw_lanes(row, left, s, n, colour)
                                                               : draw_pixels(row, s, n, colour);
#else
        bool go_on = draw_pixels(row, s, n, colour);
#endif
        if (!go_on) return false;
        if (count <= lanes) return true;
        // Eight pixels on; the quotient in single precision, as in the lanes.
        int32_t sum = s.term + lanes * s.step;
        auto units = static_cast<int32_t>(float(sum) / float(s.limit));
        s.depth += units * s.sign;
        s.term = sum - units * s.limit;
        s.column += lanes * direction;
    }
}

// The two sides of the outline, walked from corner to corner one row at a
// time: walker 0 (A) forward through the corner list, walker 1 (B)
// backward. Each has a stepper for its column and one for its depth, whose
// limit is its edge's row count.
#ifdef __SSE2__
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
    // on a horizontal edge, so that the whole move is one step) are taken in
    // double precision, exact for operands below 2^17.
    void put(int w, int32_t x1, int32_t y1, int32_t z1, const pointtype<int16_t>& end) {
        x2[w] = end.x; y2[w] = end.y; z2[w] = end.z;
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
        const __m128d divisor = _mm_set1_pd(double(rows > 0 ? rows : 1));
        const __m128d dividend = _mm_cvtepi32_pd(deltaabs);
        const __m128i quotient = _mm_cvttpd_epi32(_mm_div_pd(dividend, divisor));
        const __m128i remainder =
            _mm_cvttpd_epi32(_mm_sub_pd(dividend, _mm_mul_pd(_mm_cvtepi32_pd(quotient), divisor)));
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
#else
// An edge walker's stepper in that form. A limit of 0 (a horizontal edge)
// keeps the plain rule: the term loses 1 per unit until it is below 0.
struct stepper {
    int32_t term, limit, whole, rest, sign;

    void set(int32_t deltaabs, int32_t limit_, int32_t sign_) {
        term = limit_ >> 1;
        limit = limit_;
        sign = sign_;
        whole = limit > 0 ? deltaabs / limit * sign : 0;
        rest = limit > 0 ? deltaabs % limit : deltaabs;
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

// One side of the outline.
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

// Both sides, one walker each.
struct walker_pair {
    walker side[2];
    int32_t x2[2], y2[2], z2[2], drawy[2], pointnum[2];
    void put(int w, int32_t x1, int32_t y1, int32_t z1, const pointtype<int16_t>& end) {
        side[w].put(x1, y1, z1, end);
        x2[w] = end.x; y2[w] = end.y; z2[w] = end.z;
        drawy[w] = y1;
    }
    void step() {
        for (int w = 0; w < 2; ++w) {
            side[w].step();
            drawy[w] = side[w].drawy;
        }
    }
    int32_t x(int w) const { return side[w].drawx; }
    int32_t z(int w) const { return side[w].drawz; }
};
#endif

// polygon3d with its colour from the given source.
template <class Colour> void fill(const pointtype<int16_t>* point, int16_t numpoints, Colour& colour) {
    bool done = false;
    if (numpoints < 3) return;

    int32_t minpoint = 0;
    for (int32_t n = 1; n < numpoints; ++n)
        if (point[n].y < point[minpoint].y) minpoint = n;

    const pointtype<int16_t>& top = point[minpoint];
    walker_pair w;
    w.pointnum[0] = (minpoint + 1) % numpoints;
    w.put(0, top.x, top.y, top.z, point[w.pointnum[0]]);
    w.pointnum[1] = minpoint - 1;
    if (w.pointnum[1] < 0) w.pointnum[1] += numpoints;
    w.put(1, top.x, top.y, top.z, point[w.pointnum[1]]);

    // Both walkers' current edges end at the same screen point.
    auto meet = [&] { return w.y2[0] == w.y2[1] && w.x2[0] == w.x2[1]; };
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

// True when no stored depth of row y, columns left to right (on screen, at
// least one), is greater than limit (0 to 65535).
inline bool row_behind(int32_t y, int32_t left, int32_t right, int32_t limit) {
    const int32_t row = y * screen_width;
    int32_t x = left;
#ifdef __SSE2__
    // Eight columns at a time while they lie on the row; lanes past right
    // are not looked at.
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    const __m128i most = _mm_set1_epi16(int16_t(limit ^ 0x8000));
    const __m128i numbers = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (; x <= right && x + lanes <= screen_width; x += lanes) {
        __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth1 + row + x));
        __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth2 + row + x));
        __m128i farther = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpacklo_epi8(low, high), bias), most);
        __m128i inside = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(right - x + 1)), numbers);
        if (_mm_movemask_epi8(_mm_and_si128(farther, inside)) != 0) return false;
    }
#endif
    for (; x <= right; ++x)
        if ((depth1[row + x] << 8 | depth2[row + x]) > limit) return false;
    return true;
}

// row_behind for every row from top to bottom (on screen, at least one).
bool box_behind(int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t limit) {
#ifdef __SSE2__
    // A box of at most sixteen columns whose sixteen from left on lie on the
    // row, as the plates' boxes mostly are: one row at a time, with the lanes
    // inside the box found once.
    if (right - left < 16 && left + 16 <= screen_width) {
        const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
        const __m128i most = _mm_set1_epi16(int16_t(limit ^ 0x8000));
        const __m128i width = _mm_set1_epi16(int16_t(right - left + 1));
        const __m128i inside0 = _mm_cmpgt_epi16(width, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        const __m128i inside1 = _mm_cmpgt_epi16(width, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
        for (int32_t y = top; y <= bottom; ++y) {
            int32_t at = y * screen_width + left;
            __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth1 + at));
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth2 + at));
            __m128i farther0 = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpacklo_epi8(low, high), bias), most);
            __m128i farther1 = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpackhi_epi8(low, high), bias), most);
            __m128i any = _mm_or_si128(_mm_and_si128(farther0, inside0), _mm_and_si128(farther1, inside1));
            if (_mm_movemask_epi8(any) != 0) return false;
        }
        return true;
    }
#endif
    for (int32_t y = top; y <= bottom; ++y)
        if (!row_behind(y, left, right, limit)) return false;
    return true;
}

// The colour source of polygon_hidden's walk: asked only when a pixel would
// be drawn, which it notes; the fill then stops with nothing written.
struct probe_colour {
    bool drawn = false;
    bool get(uint8_t&) {
        drawn = true;
        return false;
    }
};

// The probe's span only compares: each of its pixels gets a depth between
// those of its ends, so none can be drawn where no stored depth is greater
// than the nearer end. Anything else counts as drawn. (The fill would stop
// at the first pixel it draws with any span; this one is only cheaper.)
template <>
bool span<probe_colour>(int32_t x1, int32_t z1, int32_t x2, int32_t z2, int32_t drawy, probe_colour& probe) {
    int32_t nearer = z1 < z2 ? z1 : z2;
    int32_t left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    left = left > 0 ? left : 0;
    right = right < screen_width - 1 ? right : screen_width - 1;
    if (left > right) return true;  // off screen
    if (nearer >= 0 && row_behind(drawy, left, right, nearer)) return true;
    uint8_t unused;
    return probe.get(unused);
}

}  // namespace

void XZline(int16_t x1, int16_t z1, int16_t x2, int16_t z2, int16_t drawy, uint8_t colour) {
    if (drawy < 0 || drawy > screen_height - 1) return;
    given_colour source{colour};
    span(x1, z1, x2, z2, drawy, source);
}

void polygon3d(const pointtype<int16_t>* point, int16_t numpoints, uint8_t colour) {
    given_colour source{colour};
    fill(point, numpoints, source);
}

void polygon3d_found(const pointtype<int16_t>* point, int16_t numpoints, colour_finder find, const void* context) {
    found_colour source{find, context};
    fill(point, numpoints, source);
}

bool polygon_hidden(const pointtype<int16_t>* point, int16_t numpoints) {
    if (numpoints < 3) return true;
    int32_t minx = point[0].x, maxx = minx, miny = point[0].y, maxy = miny, minz = point[0].z, maxz = minz;
    for (int32_t n = 1; n < numpoints; ++n) {
        minx = point[n].x < minx ? point[n].x : minx;
        maxx = point[n].x > maxx ? point[n].x : maxx;
        miny = point[n].y < miny ? point[n].y : miny;
        maxy = point[n].y > maxy ? point[n].y : maxy;
        minz = point[n].z < minz ? point[n].z : minz;
        maxz = point[n].z > maxz ? point[n].z : maxz;
    }
    // The walkers keep to the corners' rows, and to their columns and depths
    // but for one unit beyond a corner (a step along a horizontal edge); each
    // span lies between its walkers' columns and depths. With the corners well
    // inside 16 bits nothing wraps, so no pixel gets a depth below minz - 1.
    if (minx <= INT16_MIN || maxx >= INT16_MAX || minz < 1 || maxz > INT16_MAX - 1) return false;
    // A pixel amid the box that lies behind any depth the polygon could
    // write most likely shows that it is drawn: no closer look then.
    int32_t middlex = (minx + maxx) >> 1, middley = (miny + maxy) >> 1;
    if (middlex >= 0 && middlex < screen_width && middley >= 0 && middley < screen_height &&
        readdepth(int16_t(middlex), int16_t(middley)) > maxz + 1)
        return false;
    int32_t left = minx - 1 > 0 ? minx - 1 : 0, right = maxx + 1 < screen_width ? maxx + 1 : screen_width - 1;
    int32_t top = miny > 0 ? miny : 0, bottom = maxy < screen_height ? maxy : screen_height - 1;
    if (left > right || top > bottom) return true;  // off screen, where nothing is drawn
    if (box_behind(left, right, top, bottom, minz - 1)) return true;
    // The box is too coarse where a plate meets the outline of those drawn
    // before it along a shared edge: walk the polygon as the fill does, and
    // compare each span with the nearer of its ends. Only for polygons within
    // the screen's rows, so that a walk that finds a pixel to draw costs no
    // more than the rows the fill then walks.
    if (miny < 0 || maxy >= screen_height) return false;
    probe_colour probe;
    fill(point, numpoints, probe);
    return !probe.drawn;
}
