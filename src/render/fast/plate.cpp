// The fast plate renderer: plates behind what is drawn already are left out
// unshaded, the others shaded from tables when their first pixel is drawn,
// and each corner of a shape placed on the screen once.
#include <emmintrin.h>

#include <cstdint>
#include <new>
#include <vector>
#include <quorvex/render/buffers.h>
#include <quorvex/render/fast/colour_source.h>
#include <quorvex/render/fast/fast.h>
#include <quorvex/render/fast/hidden.h>
#include <quorvex/render/fast/placing.h>
#include <quorvex/render/fast/shade.h>
#include <quorvex/render/perspective.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/scene.h>

namespace quorvex {

namespace fast {

namespace {
// A plate is drawn only when every value it turns into an integer fits its
// type: the spanning edges in 32 bits (here), each screen point and depth in
// 16 bits (when placed). Corners that are not finite fail the same tests.
//
// Edge vector between two corners: differences in double, truncated to 32
// bits; false when a difference does not fit (or is not finite).
inline bool edge(const pointtype<float>& from, const pointtype<float>& to, vectortype<int32_t>& v) {
    double dx = double(to.x) - double(from.x), dy = double(to.y) - double(from.y), dz = double(to.z) - double(from.z);
    if (!truncates_into(dx, INT32_MIN, INT32_MAX) || !truncates_into(dy, INT32_MIN, INT32_MAX) ||
        !truncates_into(dz, INT32_MIN, INT32_MAX))
        return false;
    // In range, the conversion truncates toward zero.
    v.init(static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dz));
    return true;
}

// The plate's colour from the angle between its normal and the light;
// false when its spanning edges do not fit 32 bits.
bool shade(const platetype& plate, uint8_t& colour) {
    const auto [c2, c3] = spanning_corners(plate.numcorners);
    vectortype<int32_t> v1, v2;
    if (!edge(*plate.corner[0], *plate.corner[c2], v1) || !edge(*plate.corner[0], *plate.corner[c3], v2)) return false;
    vectortype<int32_t> normal = v1 * v2;
    // Both faces of a plate shade alike. Scaling by -1 negates each component
    // exactly, with -2^31 wrapping onto itself as the 32-bit conversion does.
    auto negated = [](int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); };
    if (normal.deltaz < 0) normal.init(negated(normal.deltax), negated(normal.deltay), negated(normal.deltaz));

    // The light's length, kept while the light stays the same (a light of
    // no length has length 0).
    const vectortype<float>& light = drawing_light();
    constinit thread_local float measured_x = 0, measured_y = 0, measured_z = 0, length = 0;
    if (light.deltax != measured_x || light.deltay != measured_y || light.deltaz != measured_z) {
        measured_x = light.deltax;
        measured_y = light.deltay;
        measured_z = light.deltaz;
        length = light.length();
    }
    // (A light too long for floats gives a cosine that is not a number,
    // which plate_shade takes the arc cosine of.)
    colour = plate_shade(rel_cos(light, length, normal), shading_range, plate.colour);
    return true;
}

bool shade_of(const void* plate, uint8_t& colour) { return shade(*static_cast<const platetype*>(plate), colour); }

// Storage for projected corners that outlives the calls, so that no plate
// allocates; false when it cannot be had.
template <class T> bool reserve(std::vector<T>& storage, size_t size) {
    try {
        if (storage.size() < size) storage.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

thread_local std::vector<pointtype<int16_t>> drawpoint;
}  // namespace

void drawplate(pointtype<int16_t> position, platetype plate) {
    if (plate.numcorners < 3 || !plate.corner) return;  // no area to fill
    if (!reserve(drawpoint, plate.numcorners)) return;  // a plate without corner storage is left out

    projection view{position};
    for (uint16_t n = 0; n < plate.numcorners; ++n)
        if (!view.place(*plate.corner[n], drawpoint[n])) return;
    // A plate behind what is drawn already needs no shade; any other is
    // shaded when its first pixel is drawn.
    if (polygon_hidden(drawpoint.data(), static_cast<int16_t>(plate.numcorners))) return;
    if (drawn_area) note_drawn_polygon(drawpoint.data(), static_cast<int16_t>(plate.numcorners));
    polygon3d_found(drawpoint.data(), static_cast<int16_t>(plate.numcorners), shade_of, &plate);
}

void drawplates(pointtype<int16_t> position, const shapetype& shape) {
    // Corners are shared by several plates: each is placed once, and a plate
    // gathers its screen points from there, finding their bounds on the way.
    // A corner that lies outside the shape's array is placed on its own.
    thread_local std::vector<placed_corner> placed;
    const auto corners = static_cast<size_t>(shape.numcorners > 0 ? shape.numcorners : 0);
    if (!reserve(placed, corners)) {
        for (int16_t m = 0; m < shape.numplates; ++m) fast::drawplate(position, shape.plate[m]);
        return;
    }
    projection view{position};
    placed_corner* const table = placed.data();
    for (size_t n = 0; n < corners; ++n) view.place(shape.corner[n], table[n]);

    // Whether a corner lies in the array: one unsigned compare of the
    // addresses, which any two pointers have.
    const auto first_corner = reinterpret_cast<uintptr_t>(shape.corner);
    for (int16_t m = 0; m < shape.numplates; ++m) {
        const platetype& plate = shape.plate[m];
        if (plate.numcorners < 3 || !plate.corner) continue;
        if (drawpoint.size() < plate.numcorners && !reserve(drawpoint, plate.numcorners)) continue;
        pointtype<int16_t>* const point = drawpoint.data();
        // Lane by lane, the least and greatest column, row, depth and misfit.
        __m128i least = _mm_set1_epi16(INT16_MAX), greatest = _mm_set1_epi16(INT16_MIN);
        // And the top corner, the first on the least row, by selects rather
        // than a branch on each corner.
        int32_t top = 0, top_row = INT16_MAX + 1;
        for (uint16_t n = 0; n < plate.numcorners; ++n) {
            const pointtype<float>* c = plate.corner[n];
            const uintptr_t offset = reinterpret_cast<uintptr_t>(c) - first_corner;
            placed_corner own;
            const placed_corner* p = &own;
            if (offset < corners * sizeof(pointtype<float>)) {
                p = &table[offset / sizeof(pointtype<float>)];
            } else {
                view.place(*c, own);
            }
            const __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            least = _mm_min_epi16(least, lanes);
            greatest = _mm_max_epi16(greatest, lanes);
            point[n] = p->point;
            const int32_t row = p->point.y;
            const bool higher = row < top_row;
            top = higher ? int32_t(n) : top;
            top_row = higher ? row : top_row;
        }
        if (_mm_extract_epi16(least, 3) != 0) continue;  // a corner does not fit
        const polygon_bounds bounds{int16_t(_mm_extract_epi16(least, 0)),
                                    int16_t(_mm_extract_epi16(greatest, 0)),
                                    int16_t(_mm_extract_epi16(least, 1)),
                                    int16_t(_mm_extract_epi16(greatest, 1)),
                                    int16_t(_mm_extract_epi16(least, 2)),
                                    int16_t(_mm_extract_epi16(greatest, 2)),
                                    top};
        // A plate behind what is drawn already needs no shade; any other is
        // shaded when its first pixel is drawn.
        if (polygon_hidden(point, static_cast<int16_t>(plate.numcorners), bounds)) continue;
        // The walkers keep to the corners' rows, and within a column of their columns.
        if (drawn_area) note_drawn_box(bounds.minx - 1, bounds.maxx + 1, bounds.miny, bounds.maxy);
        polygon3d_found(point, static_cast<int16_t>(plate.numcorners), shade_of, &plate, top);
    }
}

}  // namespace fast

}  // namespace quorvex
