#include <quorvex/render/fast/hidden.h>

#include <emmintrin.h>

#include <cstdio>
#include <cstdlib>
#include <quorvex/render/buffers.h>
#include <quorvex/render/fast/colour_source.h>
#include <quorvex/render/fast/edges.h>
#include <quorvex/render/fast/spans.h>

namespace quorvex {

namespace fast {

namespace {

// True when no stored depth of row y, columns left to right (on screen, at
// least one), is greater than limit (0 to 65535).
inline bool row_behind(int32_t y, int32_t left, int32_t right, int32_t limit) {
    const int32_t row = pixel_at(0, y);
    int32_t x = left;
    // Eight columns at a time while they lie on the row; lanes past right
    // are not looked at.
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    const __m128i most = _mm_set1_epi16(int16_t(limit ^ 0x8000));
    const __m128i numbers = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    // A span of at most eight columns that lie on the row, as most are: one
    // compare.
    if (right - left < lanes && left + lanes <= screen_width) {
        __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth1 + row + left));
        __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth2 + row + left));
        __m128i farther = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpacklo_epi8(low, high), bias), most);
        __m128i inside = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(right - left + 1)), numbers);
        return _mm_movemask_epi8(_mm_and_si128(farther, inside)) == 0;
    }
    for (; x <= right && x + lanes <= screen_width; x += lanes) {
        __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth1 + row + x));
        __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth2 + row + x));
        __m128i farther = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpacklo_epi8(low, high), bias), most);
        __m128i inside = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(right - x + 1)), numbers);
        if (_mm_movemask_epi8(_mm_and_si128(farther, inside)) != 0) return false;
    }
    for (; x <= right; ++x)
        if ((depth1[row + x] << 8 | depth2[row + x]) > limit) return false;
    return true;
}

// row_behind for every row from top to bottom (on screen, at least one).
bool box_behind(int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t limit) {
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
            int32_t at = pixel_at(left, y);
            __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth1 + at));
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth2 + at));
            __m128i farther0 = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpacklo_epi8(low, high), bias), most);
            __m128i farther1 = _mm_cmpgt_epi16(_mm_xor_si128(_mm_unpackhi_epi8(low, high), bias), most);
            __m128i any = _mm_or_si128(_mm_and_si128(farther0, inside0), _mm_and_si128(farther1, inside1));
            if (_mm_movemask_epi8(any) != 0) return false;
        }
        return true;
    }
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

}  // namespace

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

bool polygon_hidden(const pointtype<int16_t>* point, int16_t numpoints) {
    if (numpoints < 3) return true;
    polygon_bounds b{point[0].x, point[0].x, point[0].y, point[0].y, point[0].z, point[0].z};
    for (int32_t n = 1; n < numpoints; ++n) {
        b.minx = point[n].x < b.minx ? point[n].x : b.minx;
        b.maxx = point[n].x > b.maxx ? point[n].x : b.maxx;
        b.miny = point[n].y < b.miny ? point[n].y : b.miny;
        b.maxy = point[n].y > b.maxy ? point[n].y : b.maxy;
        b.minz = point[n].z < b.minz ? point[n].z : b.minz;
        b.maxz = point[n].z > b.maxz ? point[n].z : b.maxz;
    }
    return polygon_hidden(point, numpoints, b);
}

namespace {
bool hidden_verdict(const pointtype<int16_t>* point, int16_t numpoints, const polygon_bounds& bounds);
}  // namespace

bool polygon_hidden(const pointtype<int16_t>* point, int16_t numpoints, const polygon_bounds& bounds) {
    const bool hidden = hidden_verdict(point, numpoints, bounds);
    if (checking_culling && hidden) check_hidden(point, numpoints, "the hidden-plate test");
    return hidden;
}

bool polygon_would_draw(const pointtype<int16_t>* point, int16_t numpoints) {
    bool draws = false;
    // Asked only when a pixel wins; saying no leaves the polygon unwritten.
    auto note = [](const void* context, uint8_t&) {
        *static_cast<bool*>(const_cast<void*>(context)) = true;
        return false;
    };
    polygon3d_found(point, numpoints, note, &draws);
    return draws;
}

void check_hidden(const pointtype<int16_t>* point, int16_t numpoints, const char* test) {
    if (!polygon_would_draw(point, numpoints)) return;
    std::fprintf(stderr, "culling check: %s found hidden a polygon that draws, %d corners:", test, int(numpoints));
    for (int16_t n = 0; n < numpoints; ++n) std::fprintf(stderr, " (%d, %d, %d)", point[n].x, point[n].y, point[n].z);
    std::fprintf(stderr, "\n");
    std::abort();
}

namespace {
bool hidden_verdict(const pointtype<int16_t>* point, int16_t numpoints, const polygon_bounds& bounds) {
    if (numpoints < 3) return true;
    const int32_t minx = bounds.minx, maxx = bounds.maxx, miny = bounds.miny, maxy = bounds.maxy;
    const int32_t minz = bounds.minz, maxz = bounds.maxz;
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
    fill(point, numpoints, probe, bounds.top);
    return !probe.drawn;
}
}  // namespace

}  // namespace fast

}  // namespace quorvex
