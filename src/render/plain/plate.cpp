// One plate on the screen, the plain way: its shade from the light, its
// corners seen in perspective, then the polygon filler.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>
#include <quorvex/render/observe.h>
#include <quorvex/render/plain/plain.h>
#include <quorvex/render/plain/plot.h>
#include <quorvex/render/perspective.h>
#include <quorvex/render/plate.h>
#include <quorvex/render/scene.h>

namespace quorvex {

namespace plain {

namespace {
constexpr double pi = 3.141592653589793;

// Edge vector between two corners: differences in double, truncated to 32 bits.
vectortype<int32_t> edge(const pointtype<float>& from, const pointtype<float>& to) {
    vectortype<int32_t> v;
    v.init(trunc_int32(double(to.x) - double(from.x)), trunc_int32(double(to.y) - double(from.y)),
           trunc_int32(double(to.z) - double(from.z)));
    return v;
}

// The perspective factor of a corner: 1 at depth 0, shrinking to 0 at the
// far depth limit, so that far corners crowd towards the position.
float ratio_of(const pointtype<float>& c, const pointtype<int16_t>& position) {
    const double far_depth = drawing_far_depth();
    return static_cast<float>((far_depth - double(c.z) - double(position.z)) / far_depth);
}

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
        float ratio = ratio_of(c, position);
        if (!truncates_into(double(position.x) + double(c.x) * double(ratio), INT16_MIN, INT16_MAX) ||
            !truncates_into(double(position.y) + double(c.y) * double(ratio), INT16_MIN, INT16_MAX) ||
            !truncates_into(double(position.z) + double(c.z), INT16_MIN, INT16_MAX))
            return false;
    }
    return true;
}
}  // namespace

void drawplate(pointtype<int16_t> position, platetype plate, polygon_filler fill) {
    observed_call seen(plate.colour, plate.numcorners >= 3 && plate.corner);
    if (plate.numcorners < 3 || !plate.corner) return;  // no area to fill

    // Screen corners; the storage outlives the call so no plate allocates.
    thread_local std::vector<pointtype<int16_t>> drawpoint;
    try {
        if (drawpoint.size() < plate.numcorners) drawpoint.resize(plate.numcorners);
    } catch (const std::bad_alloc&) {
        return;  // a plate without corner storage is left out
    }

    // The normal is the cross product of two edges from corner 0.
    const int16_t c1 = 0;
    const auto [c2, c3] = spanning_corners(plate.numcorners);
    if (!in_range(position, plate, c2, c3)) return;  // would leave its integer types
    vectortype<int32_t> v1 = edge(*plate.corner[c1], *plate.corner[c2]);
    vectortype<int32_t> v2 = edge(*plate.corner[c1], *plate.corner[c3]);
    vectortype<int32_t> normal = v1 * v2;
    if (normal.deltaz < 0) normal *= -1.0f;  // both faces of a plate shade alike

    // The angle to the light, 0 to pi, spread over the shading range above
    // the plate's own colour.
    double shade = double(rel_ang(drawing_light(), normal)) / pi * double(int16_t(shading_range - 1)) +
                   double(plate.colour);
    auto colour = static_cast<uint8_t>(trunc_int32(shade));

    for (uint16_t n = 0; n < plate.numcorners; ++n) {
        const pointtype<float>& c = *plate.corner[n];
        float ratio = ratio_of(c, position);
        drawpoint[n].init(trunc_int16(double(position.x) + double(c.x) * double(ratio)),
                          trunc_int16(double(position.y) + double(c.y) * double(ratio)),
                          trunc_int16(double(position.z) + double(c.z)));
    }
    if (frame_observer* record = seen.opened()) {
        record->set_colour(colour);
        record->set_screen_corners(drawpoint.data(), plate.numcorners);
    }
    fill(drawpoint.data(), static_cast<int16_t>(plate.numcorners), colour);
}

void drawplates(pointtype<int16_t> position, const shapetype& shape, polygon_filler fill) {
    if (frame_observer* seen = current_observer) {
        thread_local plate_numbers numbers;
        seen->numbers_of(shape, numbers);
        drawplates_numbered(position, shape, numbers, fill);
        return;
    }
    for (int16_t m = 0; m < shape.numplates; ++m) plain::drawplate(position, shape.plate[m], fill);
}

int32_t plate_number(const plate_numbers& numbers, pointtype<float>** corner) {
    auto known = std::lower_bound(numbers.begin(), numbers.end(), corner,
                                  [](const auto& entry, pointtype<float>** key) { return entry.first < key; });
    return known != numbers.end() && known->first == corner ? known->second : -1;
}

void drawplates_numbered(pointtype<int16_t> position, const shapetype& shape, const plate_numbers& numbers,
                         polygon_filler fill) {
    for (int16_t m = 0; m < shape.numplates; ++m) {
        if (current_observer) current_observer->number_next(plate_number(numbers, shape.plate[m].corner));
        plain::drawplate(position, shape.plate[m], fill);
    }
}

}  // namespace plain

}  // namespace quorvex
