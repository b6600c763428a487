// Spans: the depth test and write of one row from column x1 to x2, eight
// columns at a time where they lie on the screen.
//
// An error-term stepper starts its term at half its limit N, adds D each
// step and, while the term reaches N, takes N off and moves one unit. After
// k steps it has therefore moved floor((N / 2 + k * D) / N) units and its
// term is the remainder. The spans work from that closed form: the depth of
// any pixel is one division away, so eight are found at once.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <quorvex/render/buffers.h>
#include <quorvex/render/fast/colour_source.h>

namespace quorvex {

namespace fast {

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
    const __m128i kept = _mm_xor_si128(_mm_or_si128(_mm_and_si128(win16, depths), _mm_andnot_si128(win16, stored)),
                                       flip);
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
alignas(16) inline constexpr float ascending[lanes] = {0, 1, 2, 3, 4, 5, 6, 7};
alignas(16) inline constexpr float descending[lanes] = {7, 6, 5, 4, 3, 2, 1, 0};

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
inline constexpr uint64_t short_inverse[lanes] = {1ull << 32, 1ull << 32, 1ull << 31, 1431655766,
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
alignas(16) inline constexpr short_span_tables short_span{};

// A span of at most eight pixels whose columns all lie in the eight from
// `left` on (left at most 312), the first pixel at (x1, z1). Depths are
// kept with their top bit flipped, so that signed compares order them as
// unsigned numbers.
template <class Colour>
inline bool draw_short(int32_t row, int32_t left, int32_t x1, int32_t z1, int32_t x2, int32_t deltaxabs, int32_t deltaz,
                       Colour& source) {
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
inline constexpr int medium_limit = 64;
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
inline constexpr medium_divisors medium{};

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

// The span of XZline on a row already known to be on screen; false when the
// colour source says the polygon is not to be drawn. Inlined into the
// polygon loop, which runs it once a row.
template <class Colour>
[[gnu::always_inline]] inline bool span(int32_t x1, int32_t z1, int32_t x2, int32_t z2, int32_t drawy, Colour& colour) {
    int32_t deltax = x2 - x1, deltaz = z2 - z1;
    int32_t deltaxabs = deltax < 0 ? -deltax : deltax;
    // A single pixel, as on most polygons' top and bottom rows, on its own.
    if (deltax == 0 && uint32_t(x1) < uint32_t(screen_width)) return plot(pixel_at(x1, drawy), z1, colour);
    // Short spans on the screen, but for the last seven columns, at once.
    const int32_t leftmost = x1 < x2 ? x1 : x2;
    if (deltaxabs < lanes && uint32_t(leftmost) <= uint32_t(screen_width - lanes))
        return draw_short(pixel_at(0, drawy), leftmost, x1, z1, x2, deltaxabs, deltaz, colour);
    if (deltaxabs >= lanes && deltaxabs < medium_limit && uint32_t(x1) < uint32_t(screen_width) &&
        uint32_t(x2) < uint32_t(screen_width))
        return draw_medium(pixel_at(0, drawy), x1, z1, deltax, deltaz, colour);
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
    span_state s{deltaxabs >> 1,         z1,       deltazabs, deltaxabs > 0 ? deltaxabs : 1, sgn(deltaz),
                 x1 + first * direction, direction};
    if (first > 0) {
        int64_t sum = int64_t(s.term) + int64_t(first) * deltazabs;
        s.depth += static_cast<int32_t>(sum / s.limit) * s.sign;
        s.term = static_cast<int32_t>(sum % s.limit);
    }

    const int32_t row = pixel_at(0, drawy);
    if (first == last) return plot(row + s.column, s.depth, colour);  // as on a polygon's top and bottom rows
    for (int32_t count = last - first + 1;; count -= lanes) {
        int32_t n = count < lanes ? count : lanes;
        // Eight columns at once where they all lie on the row.
        int32_t left = direction > 0 ? s.column : s.column - (lanes - 1);
        bool go_on = left >= 0 && left + lanes <= screen_width ? draw_lanes(row, left, s, n, colour)
                                                               : draw_pixels(row, s, n, colour);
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

}  // namespace fast

}  // namespace quorvex
