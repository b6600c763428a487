#include "render/plate.h"

#include <array>
#include <functional>
#include <memory>
#include <new>
#include <vector>
#include "render/polygon.h"
#include "render/shade.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

vectortype<float> light_direction;
int16_t shading_range = 32;
uint16_t maxz = 1024;
int16_t centerx = 160;
int16_t centery = 100;

namespace {
// True when trunc(v) fits [lo, hi]; false for NaN and infinities.
bool truncates_into(double v, double lo, double hi) { return v > lo - 1.0 && v < hi + 1.0; }

// v truncated toward zero into out; false when that does not fit 16 bits
// (out is then of no use), NaN and infinities included.
inline bool truncate16(double v, int16_t& out) {
#ifdef __SSE2__
    // The conversion gives INT32_MIN for anything outside 32 bits.
    int32_t t = _mm_cvttsd_si32(_mm_set_sd(v));
    out = static_cast<int16_t>(t);
    return t >= INT16_MIN && t <= INT16_MAX;
#else
    bool fits = truncates_into(v, INT16_MIN, INT16_MAX);
    out = fits ? static_cast<int16_t>(v) : int16_t(0);
    return fits;
#endif
}

// A plate is drawn only when every value it turns into an integer fits its
// type: the spanning edges in 32 bits, each screen point and depth in 16
// bits. Corners that are not finite fail the same tests.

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

// Places corners on the screen with their own perspective about a position.
struct projection {
    pointtype<int16_t> position;
    double depth_range = maxz;
    // Dividing by a power of two is exact, and so is multiplying by its inverse.
    bool exact_inverse = maxz != 0 && (maxz & (maxz - 1)) == 0;
    double inverse = 1.0 / depth_range;

    // The screen point of corner c; false when it does not fit 16 bits (out
    // is then of no use).
    bool place(const pointtype<float>& c, pointtype<int16_t>& out) const {
        double numerator = depth_range - double(c.z) - double(position.z);
        float ratio = static_cast<float>(exact_inverse ? numerator * inverse : numerator / depth_range);
        double x = double(position.x) + double(c.x) * double(ratio);
        double y = double(position.y) + double(c.y) * double(ratio);
        double z = double(position.z) + double(c.z);
        int16_t px, py, pz;
        const int fits = int(truncate16(x, px)) & int(truncate16(y, py)) & int(truncate16(z, pz));  // no branch between them
        out.init(px, py, pz);
        return fits != 0;
    }
};

// Shade tables of the shading ranges met lately, each by colour and made
// when first needed; the oldest range gives way to a new one.
struct range_tables {
    int16_t range = 0;
    std::array<std::unique_ptr<shade_steps>, 256> by_colour;
};
constexpr size_t kept_ranges = 32;
std::vector<std::unique_ptr<range_tables>> ranges;
size_t oldest_range = 0;
range_tables* current_range = nullptr;

// The tables of the shading range; null when they cannot be had.
range_tables* tables_of(int16_t range) {
    for (auto& r : ranges)
        if (r->range == range) return r.get();
    try {
        auto fresh = std::make_unique<range_tables>();
        fresh->range = range;
        if (ranges.size() < kept_ranges) {
            ranges.push_back(std::move(fresh));
            return ranges.back().get();
        }
        ranges[oldest_range] = std::move(fresh);
        range_tables* made = ranges[oldest_range].get();
        oldest_range = (oldest_range + 1) % kept_ranges;
        return made;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The shade table of the current shading range and the colour; null for a
// range too wide for one or when it cannot be had.
const shade_steps* steps_for(int16_t k, uint8_t colour) {
    if (k > shade_steps::max_k || k < -shade_steps::max_k) return nullptr;
    if (!current_range || current_range->range != shading_range) current_range = tables_of(shading_range);
    if (!current_range) return nullptr;
    std::unique_ptr<shade_steps>& steps = current_range->by_colour[colour];
    if (!steps) {
        try {
            steps = std::make_unique<shade_steps>(k, colour);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return steps.get();
}

// The plate's colour from the angle between its normal and the light;
// false when its spanning edges do not fit 32 bits.
bool shade(const platetype& plate, uint8_t& colour) {
    int16_t c2, c3;
    if (plate.numcorners < 5) {
        c2 = 1;
        c3 = 2;
    } else {
        c2 = static_cast<int16_t>(plate.numcorners / 4);
        c3 = static_cast<int16_t>(plate.numcorners / 2);
    }
    vectortype<int32_t> v1, v2;
    if (!edge(*plate.corner[0], *plate.corner[c2], v1) || !edge(*plate.corner[0], *plate.corner[c3], v2)) return false;
    vectortype<int32_t> normal = v1 * v2;
    // Both faces of a plate shade alike. Scaling by -1 negates each component
    // exactly, with -2^31 wrapping onto itself as the 32-bit conversion does.
    auto negated = [](int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); };
    if (normal.deltaz < 0) normal.init(negated(normal.deltax), negated(normal.deltay), negated(normal.deltaz));

    // The light's length, kept while the light stays the same.
    static vectortype<float> measured;
    static float length = measured.length();
    if (light_direction.deltax != measured.deltax || light_direction.deltay != measured.deltay ||
        light_direction.deltaz != measured.deltaz) {
        measured = light_direction;
        length = measured.length();
    }
    float cosine = rel_cos(light_direction, length, normal);
    auto k = static_cast<int16_t>(shading_range - 1);
    // A cosine that is not a number (from a light too long for floats) takes
    // the arc cosine itself, as does a range without a table.
    const shade_steps* steps = cosine >= -1.0f && cosine <= 1.0f ? steps_for(k, plate.colour) : nullptr;
    colour = steps ? (*steps)(cosine) : static_cast<uint8_t>(shade_value(cosine, k, plate.colour));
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

std::vector<pointtype<int16_t>> drawpoint;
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
    polygon3d_found(drawpoint.data(), static_cast<int16_t>(plate.numcorners), shade_of, &plate);
}

void drawplates(pointtype<int16_t> position, const shapetype& shape) {
    // Corners are shared by several plates: each is placed once, and a plate
    // gathers its screen points from there. A corner that lies outside the
    // shape's array is placed on its own.
    struct placed_corner {
        pointtype<int16_t> point;
        bool fits;
    };
    static std::vector<placed_corner> placed;
    const auto corners = static_cast<size_t>(shape.numcorners > 0 ? shape.numcorners : 0);
    if (!reserve(placed, corners)) {
        for (int16_t m = 0; m < shape.numplates; ++m) drawplate(position, shape.plate[m]);
        return;
    }
    projection view{position};
    placed_corner* const table = placed.data();
    for (size_t n = 0; n < corners; ++n) table[n].fits = view.place(shape.corner[n], table[n].point);

    std::less<const pointtype<float>*> before;  // an order for any two pointers
    for (int16_t m = 0; m < shape.numplates; ++m) {
        const platetype& plate = shape.plate[m];
        if (plate.numcorners < 3 || !plate.corner) continue;
        if (drawpoint.size() < plate.numcorners && !reserve(drawpoint, plate.numcorners)) continue;
        pointtype<int16_t>* const point = drawpoint.data();
        bool all_fit = true;
        for (uint16_t n = 0; n < plate.numcorners && all_fit; ++n) {
            const pointtype<float>* c = plate.corner[n];
            if (!before(c, shape.corner) && before(c, shape.corner + corners)) {
                const placed_corner& p = table[c - shape.corner];
                point[n] = p.point;
                all_fit = p.fits;
            } else {
                all_fit = view.place(*c, point[n]);
            }
        }
        // A plate behind what is drawn already needs no shade; any other is
        // shaded when its first pixel is drawn.
        if (all_fit && !polygon_hidden(point, static_cast<int16_t>(plate.numcorners)))
            polygon3d_found(point, static_cast<int16_t>(plate.numcorners), shade_of, &plate);
    }
}
